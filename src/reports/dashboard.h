#pragma once
// The figures of the main window's dashboard and status line, over the open
// book only; every figure is 0 when no book is open.

#include "budgets/budget_service.h"
#include "data/money.h"

#include <QDate>
#include <QString>

class Database;

struct DashboardFigures {
    // Account balances by type (disabled accounts included).  Every figure is
    // an exact total: a book's sums may pass 64 bits.
    MoneyTotal cash, bankCards, electronic, other, creditCards;
    MoneyTotal claims;        // outstanding claims (Debt)
    MoneyTotal debts;         // outstanding debts (Borrow), negative
    MoneyTotal investments;   // TTable
    // All bookings of the book, whatever their date.
    MoneyTotal income, expense;

    MoneyTotal funds() const { return cash + bankCards + claims + investments + electronic + other; }
    MoneyTotal liabilities() const { return debts + creditCards; }
    MoneyTotal net() const { return funds() + liabilities(); }
    MoneyTotal surplus() const { return income - expense; }
    // Expense as a percentage of income, in hundredths of a percent.
    qint64 ratioHundredths() const;
    // The expense budgets of the month (本月预算).
    BudgetGlance budget;
};

// `today` picks the month of the budget block (the current date when invalid).
DashboardFigures computeDashboard(Database& db, const QString& book, QDate today = {});

// The status line's income and expense totals of a book (0 without one),
// summed from the (book, amount) indexes of both tables.
struct BookingTotals {
    MoneyTotal income, expense;
};
BookingTotals computeBookingTotals(Database& db, const QString& book);

// "收入：1,000.00 支出：250.00 结余：750.00 支出占收入：25.00%"
QString dashboardStatusText(const DashboardFigures& f);

// The date line of the status bar: "公历2024年02月10日 农历二零二四年一月初一  星期六".
QString dateLineText(const QDate& day);
