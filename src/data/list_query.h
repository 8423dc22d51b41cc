#pragma once
// A list as its parts, handed from a service to the grid model and to every
// reader of the same rows (count, totals, print, export): the output columns,
// the table, the condition with its bound values, and the order.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

// Extra conditions of a list: "" or " AND ..." with its "?" values.
struct ListCondition {
    QString sql;
    QVariantList params;
    void add(const QString& fragment, const QVariantList& values)
    {
        sql += fragment;
        params += values;
    }
};

// One term of a list's order: an expression of the statement (a column or an
// output title), its collation ("" for the column's own) and its direction.
struct ListOrderTerm {
    QString expression;
    QString collation;
    bool descending = false;
    bool operator==(const ListOrderTerm&) const = default;
};

struct ListQuery {
    QStringList columns;  // output expressions: "ID", "IDate AS 日期", ...
    QString from;         // "InTable"
    QString condition;    // "BName=? AND IDate>=?"; empty for every row
    QVariantList params;
    QList<ListOrderTerm> order;   // ends on ID, so every row has one place

    // "SELECT <columns> FROM <from> [WHERE <condition>] ORDER BY <order>".
    QString statement() const;
};

// "IDate COLLATE GBK DESC, ID DESC".
QString orderSql(const QList<ListOrderTerm>& order);
// The order that ends on ID: `order` with "ID" appended (ascending, or as the
// last term runs) unless it already ends there.
QList<ListOrderTerm> endingOnId(QList<ListOrderTerm> order);
