/*
 * Computes the figures behind the dashboard: account balances per account type, outstanding
 * claims, debts and investments, the book's income and expense, and a budget glance. It also
 * formats the status line and the date line. Each query is bound to the book, and an empty book
 * name returns default figures without querying.
 */
#include "reports/dashboard.h"

#include "data/lunar_date.h"
#include "data/booking_kinds.h"
#include "data/data_services.h"
#include "data/database.h"
#include "data/program_state.h"
#include "data/account_types.h"

#include <QDate>
#include <cmath>

namespace {

MoneyTotal sumOf(const QVariant& v)
{
    // A NULL value reads as a default total.
    return v.isNull() ? MoneyTotal() : MoneyTotal::fromSql(v);
}

// The book's total of a kind as a sub-select: what is still outstanding when
// the kind is settled by parts, else every amount booked.
QString totalSelect(EntryKind kind)
{
    const EntryKindInfo& k = entryKindInfo(kind);
    // Kinds settled by parts are summed over their outstanding column, the others over their
    // amount column. The book stays a placeholder, so each use needs its own book parameter.
    const QString column = k.settlement ? QString::fromLatin1(k.settlement->outstandingColumn) : k.column(EntryRole::Amount);
    return QStringLiteral("(SELECT MONEYSUM(%1) FROM %2 WHERE BName=?)").arg(column, QString::fromLatin1(k.table));
}

} // namespace

// Expense as hundredths of a percent of income: 250.00 on 1000.00 gives 2500, shown as 25.00%.
// Only a positive surplus with both sides non-zero yields a computed ratio; equal income and
// expense give 10000, even when both are zero.
qint64 DashboardFigures::ratioHundredths() const
{
    qint64 ratio = 0;
    if (!income.isZero() && !expense.isZero() && surplus().sign() > 0)
        ratio = std::llround(expense.toDouble() * 10000.0 / income.toDouble());
    if (income == expense)
        ratio = 10000;
    return ratio;
}

DashboardFigures computeDashboard(Database& db, const QString& book, QDate today)
{
    DashboardFigures f;
    if (book.isEmpty())
        return f;

    QSqlQuery& accounts = db.run(QStringLiteral("SELECT theType, MONEYSUM(AMoney) FROM SAccount WHERE BName=? GROUP BY theType"),
                                 {book});
    while (accounts.next()) {
        const QString type = accounts.value(0).toString();
        const MoneyTotal sum = sumOf(accounts.value(1));
        // Types matching none of the five words are ignored.
        if (type == accountTypeWord(AccountType::Cash))
            f.cash = sum;
        else if (type == accountTypeWord(AccountType::BankCard))
            f.bankCards = sum;
        else if (type == accountTypeWord(AccountType::Electronic))
            f.electronic = sum;
        else if (type == accountTypeWord(AccountType::Other))
            f.other = sum;
        else if (type == accountTypeWord(AccountType::CreditCard))
            f.creditCards = sum;
    }
    // finish() ends this query before the next one is run.
    accounts.finish();

    QSqlQuery& totals = db.run(QStringLiteral("SELECT %1, %2, %3")
                                   .arg(totalSelect(EntryKind::Claim), totalSelect(EntryKind::Debt),
                                        totalSelect(EntryKind::Investment)),
                               {book, book, book});
    if (totals.next()) {
        f.claims = sumOf(totals.value(0));
        // The debt total is stored with its sign flipped, so an outstanding 500.00 becomes
        // -500.00.
        f.debts = -sumOf(totals.value(1));
        f.investments = sumOf(totals.value(2));
    }
    totals.finish();

    const BookingTotals bookings = computeBookingTotals(db, book);
    f.income = bookings.income;
    f.expense = bookings.expense;

    // A local ProgramState carrying only the book lets BudgetService work on this book while the
    // program's own state is left alone.
    ProgramState state;
    state.CurrentBookName = book;
    TfrmDM dm(db, state);
    try {
        f.budget = BudgetService(dm).glance(today.isValid() ? today : QDate::currentDate(), 3);
    } catch (const DbError&) {
        // A backup opened to be looked at may predate budgets: the block stays empty.
    }
    return f;
}

BookingTotals computeBookingTotals(Database& db, const QString& book)
{
    BookingTotals t;
    if (book.isEmpty())
        return t;
    // Both sums are read from the (book, amount) indexes alone.
    QSqlQuery& q = db.run(QStringLiteral("SELECT %1, %2").arg(totalSelect(EntryKind::Income), totalSelect(EntryKind::Expense)),
                          {book, book});
    if (q.next()) {
        t.income = sumOf(q.value(0));
        t.expense = sumOf(q.value(1));
    }
    q.finish();
    return t;
}

QString dashboardStatusText(const DashboardFigures& f)
{
    // The ratio's hundredths go through Money::fromCents, so 2500 is formatted like an amount of
    // 25.00.
    return QStringLiteral("收入：%1 支出：%2 结余：%3 支出占收入：%4%")
        .arg(f.income.toDisplay(), f.expense.toDisplay(), f.surplus().toDisplay(),
             Money::fromCents(f.ratioHundredths()).toDisplay());
}

QString dateLineText(const QDate& day)
{
    // QDate::dayOfWeek is 1 for Monday through 7 for Sunday, hence the index minus one.
    static const char* const weekdays[] = {"  星期一", "  星期二", "  星期三", "  星期四",
                                           "  星期五", "  星期六", "  星期日"};
    return QStringLiteral("公历%1年%2月%3日 ")
               .arg(day.year(), 4, 10, QLatin1Char('0'))
               .arg(day.month(), 2, 10, QLatin1Char('0'))
               .arg(day.day(), 2, 10, QLatin1Char('0'))
        + LunarDateText(day) + QString::fromUtf8(weekdays[day.dayOfWeek() - 1]);
}
