/*
 * Builds the SQL pieces the reports share. It covers filter clauses with their bound parameters,
 * grouping expressions with their ordering and the grouped SELECT text. readGroups runs such a
 * statement and sums its count and amount columns. The condition text is appended after "BName=?",
 * so each piece starts with " AND" and its parameters follow the book.
 */
#include "reports/report_service.h"
#include "reports/report_sql.h"

#include "data/database.h"

#include <QSqlQuery>

namespace reportsql {

QString l1(const char* s) { return QString::fromLatin1(s); }

QString dayText(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

Conditions conditions(const ReportFilter& f, const EntryKindInfo& k)
{
    Conditions out;
    // BETWEEN is inclusive at both ends. A range with only one end set adds no date clause.
    if (f.from && f.to) {
        out.sql += QStringLiteral(" AND %1 BETWEEN ? AND ?").arg(k.column(EntryRole::Date));
        out.params << dayText(*f.from) << dayText(*f.to);
    }
    const std::pair<EntryRole, const std::optional<QString>*> names[] = {
        {EntryRole::Category, &f.category}, {EntryRole::Account, &f.account}, {EntryRole::Member, &f.member}};
    // The clauses and parameters are appended in the same order (category, account, member), which
    // keeps them bound correctly.
    for (const auto& [role, value] : names) {
        if (*value) {
            out.sql += QStringLiteral(" AND %1=?").arg(k.column(role));
            out.params << **value;
        }
    }
    return out;
}

// Grouped rows from a statement whose columns are key, count, sum.
GroupedRows readGroups(Database& db, const QString& sql, const QVariantList& params)
{
    GroupedRows out;
    QSqlQuery& q = db.run(sql, params);
    MoneyTotal total;
    while (q.next()) {
        GroupRow r;
        r.key = q.value(0).toString();
        r.count = q.value(1).toLongLong();
        r.amount = MoneyTotal::fromSql(q.value(2));
        out.count += r.count;
        total += r.amount;
        out.rows.push_back(std::move(r));
    }
    // total stays unset when no group came back. That separates "nothing matched" from a sum of
    // zero.
    if (!out.rows.empty())
        out.total = total;
    return out;
}

// The order of a grouping: names in the program's name order.
QString orderExpr(EntryKind kind, GroupBy by)
{
    const QString expr = groupExpression(kind, by);
    const EntryField* f = entryKindInfo(kind).field(by.role);
    // Only whole name fields get the GBK collation. Date prefixes and other fields sort as plain
    // text.
    return by.prefix == 0 && f && f->names ? expr + QStringLiteral(" COLLATE GBK") : expr;
}

// Text equality of name columns ignores the case of ASCII letters.
QByteArray foldAscii(const char* bytes, int size)
{
    QByteArray out(bytes, size);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

QString groupedSql(EntryKind kind, GroupBy by, const QString& where, const QString& order)
{
    const EntryKindInfo& c = entryKindInfo(kind);
    // where must start with " AND" or be empty. order is appended after GROUP BY, so it must carry
    // its own " ORDER BY".
    return QStringLiteral("SELECT %1, count(*), MONEYSUM(%2) FROM %3 WHERE BName=?%4 GROUP BY %1%5")
        .arg(groupExpression(kind, by), c.column(EntryRole::Amount), l1(c.table), where, order);
}

} // namespace reportsql

QString groupExpression(EntryKind kind, GroupBy by)
{
    const QString column = entryKindInfo(kind).column(by.role);
    // A prefix of 7 on a "yyyy-MM-dd" date gives "yyyy-MM", and a prefix of 4 gives "yyyy".
    return by.prefix > 0 ? QStringLiteral("substr(%1,1,%2)").arg(column).arg(by.prefix) : column;
}
