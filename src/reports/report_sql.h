#pragma once
// The statements the report families share: the filter as conditions,
// grouped sums and their order.  Only the report files include this.

#include "reports/report_service.h"

#include <QString>
#include <QVariantList>

class Database;

namespace reportsql {

QString l1(const char* s);
QString dayText(const QDate& d);

// The filter as " AND ..." fragments with their bound values, in the order
// date, category, account, member.
struct Conditions {
    QString sql;
    QVariantList params;
};
Conditions conditions(const ReportFilter& f, const EntryKindInfo& k);

// Grouped rows from a statement whose columns are key, count, sum.
GroupedRows readGroups(Database& db, const QString& sql, const QVariantList& params);
// Key, count and sum of a kind's records of the book per group.
QString groupedSql(EntryKind kind, GroupBy by, const QString& where, const QString& order);
// The order of a grouping: names in the program's name order.
QString orderExpr(EntryKind kind, GroupBy by);
// Text equality of name columns ignores the case of ASCII letters.
QByteArray foldAscii(const char* bytes, int size);

} // namespace reportsql
