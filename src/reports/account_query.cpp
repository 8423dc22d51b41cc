/*
 * Builds and runs the account query. It starts from a select of the book's accounts whose state is
 * 启用 and adds a condition for each filter field that is set, binding each value as a parameter in
 * the order its placeholder is appended. Rows come back ordered by type, member and name under the
 * GBK collation. Their balances are summed into the result's total as they are read.
 */
#include "reports/report_service.h"
#include "reports/report_sql.h"

#include "data/account_types.h"
#include "data/database.h"

#include <QSqlQuery>

using namespace reportsql;

// ---- Account query ---------------------------------------------------------

AccountQueryResult accountQuery(Database& db, const QString& book, const AccountQueryFilter& f)
{
    QString sql = QStringLiteral("SELECT theType, FName, AName, AMoney, Remark FROM SAccount "
                                 "WHERE BName=? AND theState='启用'");
    // The book is always the first parameter, for the BName placeholder. Each later condition
    // appends its value right after its own placeholder, so the SQL and the parameter list stay in
    // step.
    QVariantList params{book};
    if (f.type) {
        sql += QStringLiteral(" AND theType=?");
        params << *f.type;
    }
    if (f.member) {
        sql += QStringLiteral(" AND FName=?");
        params << *f.member;
    }
    if (f.account) {
        sql += QStringLiteral(" AND AName=?");
        params << *f.account;
    }
    if (f.remark) {
        // The typed text is found as it is: % and _ are no wildcards.
        QString t = *f.remark;
        // Backslash is doubled first, so the backslashes added for % and _ are not doubled again:
        // "5%_a" becomes "5\%\_a", and the bound pattern "%5\%\_a%" finds it anywhere in Remark.
        t.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('%'), QStringLiteral("\\%"))
            .replace(QLatin1Char('_'), QStringLiteral("\\_"));
        sql += QStringLiteral(" AND Remark LIKE ? ESCAPE '\\'");
        params << QStringLiteral("%") + t + QStringLiteral("%");
    }
    sql += QStringLiteral(" ORDER BY theType COLLATE GBK, FName COLLATE GBK, AName COLLATE GBK");
    AccountQueryResult out;
    QSqlQuery& q = db.run(sql, params);
    while (q.next()) {
        // The fields follow the select list's order; AMoney is read as whole cents.
        AccountQueryRow r{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                          Money::fromCents(q.value(3).toLongLong()), q.value(4).toString()};
        out.total += r.balance;
        out.rows.push_back(std::move(r));
    }
    return out;
}
