/*
 * Builds the monthly and yearly income/expense reports. It supplies each kind's fixed captions and
 * print file, the default ranges and the period count. periodReport first creates one empty row
 * per period, keyed by its "yyyy-MM" or "yyyy" text. It then runs one grouped statement per side
 * over the whole range and fills the matching rows and the totals. Only the filter's account and
 * member are applied; the dates always come from the from/to arguments.
 */
#include "reports/report_service.h"
#include "reports/report_sql.h"

#include "data/database.h"

#include <QSqlQuery>
#include <cmath>
#include <limits>

using namespace reportsql;

// ---- Monthly and yearly reports -------------------------------------------

double PeriodRow::ratio() const
{
    // This test keeps a zero income out of the division.
    if (income.isZero() || expense.isZero())
        return 0;
    return expense.toDouble() / income.toDouble();
}

const PeriodReportInfo& periodReportInfo(PeriodKind kind)
{
    // Function-local statics are built once on first use, so the returned reference stays valid
    // for the whole program.
    static const PeriodReportInfo month{PeriodKind::Month, QStringLiteral("TfrmSZ_M"), QStringLiteral("收支月报表"), QStringLiteral("月份"),
                                        QStringLiteral("-收支月报表"), QStringLiteral("收支月统计表"),
                                        QStringLiteral("Print/theSZ_M.rf3")};
    static const PeriodReportInfo year{PeriodKind::Year, QStringLiteral("TfrmSZ_Y"), QStringLiteral("收支年报表"), QStringLiteral("年份"),
                                       QStringLiteral("-收支年报表"), QStringLiteral("收支年统计表"),
                                       QStringLiteral("Print/theSZ_Y.rf3")};
    return kind == PeriodKind::Month ? month : year;
}

int periodCount(PeriodKind kind, const QDate& from, const QDate& to)
{
    if (!from.isValid() || !to.isValid() || from > to)
        return 0;
    const double days = double(from.daysTo(to));
    const double divisor = kind == PeriodKind::Month ? 30.4375 : 365.25;
    // The default month range is 364 days, and floor(364 / 30.4375) + 1 = floor(11.96) + 1 = 12
    // periods. Two whole years of 730 days give floor(1.998) + 1 = 2.
    return int(std::floor(days / divisor)) + 1;
}

QDate defaultPeriodFrom(PeriodKind kind, const QDate& today)
{
    if (kind == PeriodKind::Month) {
        // For a today of 15 March, the range starts on 1 April of the previous year.
        // defaultPeriodTo adds 12 months and takes off a day, giving 31 March of this year.
        const QDate d = today.addMonths(-11);
        return QDate(d.year(), d.month(), 1);
    }
    // The year range always covers the previous and the current calendar year.
    return QDate(today.addMonths(-12).year(), 1, 1);
}

QDate defaultPeriodTo(PeriodKind kind, const QDate& today)
{
    if (kind == PeriodKind::Month)
        return defaultPeriodFrom(kind, today).addMonths(12).addDays(-1);
    return QDate(today.year(), 12, 31);
}

QString periodRangeError()
{
    return QStringLiteral("日期选择错误，请重新选择！");
}

QString ratioText(double ratio)
{
    return QString::number(ratio, 'g', 15);
}

QString expenseShareText(const PeriodRow& row)
{
    return shareText(row.expense, row.income);
}

PeriodReport periodReport(Database& db, const QString& book, PeriodKind kind, const QDate& from, const QDate& to,
                          const ReportFilter& filter)
{
    PeriodReport out;
    out.kind = kind;
    const int n = periodCount(kind, from, to);
    if (n <= 0)
        return out;
    const bool monthly = kind == PeriodKind::Month;
    // The width is the length of the "yyyy-MM" or "yyyy" text, so substr of a "yyyy-MM-dd" date
    // yields exactly the keys that index holds.
    const int width = monthly ? 7 : 4;
    const QString format = monthly ? QStringLiteral("yyyy-MM") : QStringLiteral("yyyy");

    QHash<QString, int> index;
    for (int k = 0; k < n; ++k) {
        const QDate d = monthly ? from.addMonths(k) : from.addYears(k);
        PeriodRow row;
        row.period = d.toString(format);
        index.insert(row.period, k);
        out.rows.push_back(row);
    }
    // Whole periods: from the first day of the first one to the day after the last one.
    const QDate last = monthly ? from.addMonths(n - 1) : from.addYears(n - 1);
    const QDate begin = monthly ? QDate(from.year(), from.month(), 1) : QDate(from.year(), 1, 1);
    // The range is half-open: it runs from the first day of the first period up to the first day
    // after the last one. A range ending mid-month still counts that whole month.
    const QDate end = monthly ? QDate(last.year(), last.month(), 1).addMonths(1) : QDate(last.year() + 1, 1, 1);

    // Only the account and member are copied. With no from/to set, conditions() adds no date
    // clause, so the >= and < bounds here are the only date limits.
    ReportFilter people;
    people.account = filter.account;
    people.member = filter.member;
    for (EntryKind side : {EntryKind::Income, EntryKind::Expense}) {
        const EntryKindInfo& c = entryKindInfo(side);
        const Conditions cond = conditions(people, c);
        const QString sql = QStringLiteral("SELECT substr(%1,1,%2), count(*), MONEYSUM(%3) FROM %4 "
                                           "WHERE BName=? AND %1>=? AND %1<?%5 GROUP BY 1")
                                .arg(c.column(EntryRole::Date)).arg(width).arg(c.column(EntryRole::Amount))
                                .arg(l1(c.table), cond.sql);
        QSqlQuery& q = db.run(sql, QVariantList{book, dayText(begin), dayText(end)} + cond.params);
        while (q.next()) {
            const auto it = index.constFind(q.value(0).toString());
            // A group key outside the generated periods is skipped, so it adds to neither a row
            // nor the totals.
            if (it == index.constEnd())
                continue;
            // A period with no records on a side keeps its zero amount and count.
            PeriodRow& row = out.rows[size_t(*it)];
            const qint64 count = q.value(1).toLongLong();
            const MoneyTotal amount = MoneyTotal::fromSql(q.value(2));
            if (side == EntryKind::Income) {
                row.incomeCount = count;
                row.income = amount;
                out.incomeCount += count;
                out.incomeTotal += amount;
            } else {
                row.expenseCount = count;
                row.expense = amount;
                out.expenseCount += count;
                out.expenseTotal += amount;
            }
        }
    }
    return out;
}
