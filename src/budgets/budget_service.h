#pragma once
// Budgets of a book: an amount per category (expense limits, income targets),
// per family member or for the whole household, per month.  A budget set
// "every month" holds from its month on until it is changed; one set for a
// month only holds for that month.  With carry on, what a month leaves unspent
// moves into the next month's amount (savings of up to twelve months).  What
// was booked is summed exactly as the monthly reports sum it (every record of
// the kind in the month's date range, refunds and offsets of deleted bookings
// included).
//
// The window, the booking windows, the dashboard, the report, the phone page
// and account-tool all go through this one service.

#include "data/booking_kinds.h"
#include "data/data_services.h"
#include "data/money.h"
#include "data/refusal.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// "全部成员": the caption of the household, stored as the empty member.
QString householdCaption();
// The member as stored: "" for the household caption, else the name.
QString budgetMember(const QString& caption);
// The caption of a stored member.
QString budgetMemberCaption(const QString& member);
// "yyyy-mm" of the month of `day`.
QString budgetMonthText(QDate day);

// How a budget of one category, member and month stands.
struct BudgetLine {
    QString category;
    QString member;              // "" the household
    Money amount;                // set for the month (0: none), before what is carried in
    bool everyMonth = true;      // holds for the following months too
    bool carry = false;          // the month's remainder moves into the next
    bool setThisMonth = false;   // set at this very month, not carried on from an earlier one
    Money carried;               // moved in from the month before
    MoneyTotal actual;           // booked in the month
    // The governing row as read: a save compares it with the row then, so a
    // change another program made meanwhile is not overwritten.
    qint64 rowId = 0;

    MoneyTotal available() const { return MoneyTotal(amount) + MoneyTotal(carried); }
    bool hasBudget() const { return amount.cents() > 0; }
};

// One budget as the user set it in the window.
struct BudgetChange {
    QString category;
    QString amountText;          // as typed; empty or 0 is no budget
    bool everyMonth = true;
    bool carry = false;
    BudgetLine seen;             // the line as the window read it
};

// What a save of a booking means for its category's budgets.
struct BookingBudgetNote {
    QString status;              // "餐饮：本月已用 480.00 / 600.00（80%）"; empty without a budget
    QStringList messages;        // thresholds crossed for the first time this month
};

// One row of the budget report.
struct BudgetReportRow {
    QString month;               // "yyyy-mm"
    QString category;
    QString member;              // "" the household (a category's own row)
    MoneyTotal budget;           // with what was carried in
    MoneyTotal actual;
    MoneyTotal difference() const { return budget - actual; }
};

struct BudgetReport {
    EntryKind kind = EntryKind::Expense;
    QDate from;                  // first day of the first month
    int months = 1;
    // Per month, per category (GBK order), the household row then its
    // members' rows.  A category's household budget is the household's own,
    // or the sum of its members' budgets when the household has none.
    // Categories booked without a budget have rows of budget 0.
    std::vector<BudgetReportRow> rows;
    // Household rows only: a member's budget is part of its category's.
    MoneyTotal budgetTotal, actualTotal;
    // Per month: the household totals.
    std::vector<std::pair<QString, std::pair<MoneyTotal, MoneyTotal>>> monthTotals;
};

// The dashboard's block: a month's expense budgets.
struct BudgetGlance {
    MoneyTotal budget;           // every budgeted category's budget of the month
    MoneyTotal spent;            // booked in those categories
    MoneyTotal left() const { return budget - spent; }
    struct Item {
        QString category;
        MoneyTotal budget, spent;
    };
    std::vector<Item> nearest;   // highest share used first
    bool any() const { return budget > MoneyTotal(); }
};

// actual ÷ budget in whole per cent, rounded down (a warning at 80% comes at
// 80.00%, not at 79.5%); 0 without a budget.
int usedPercent(const MoneyTotal& actual, const MoneyTotal& budget);
// The share used with two decimals, "80.00%"; "" without a budget.
QString usedShareText(const MoneyTotal& actual, const MoneyTotal& budget);

class BudgetService {
public:
    explicit BudgetService(TfrmDM& dm);

    // The kinds that have budgets: expense and income.
    static bool hasBudgets(EntryKind kind);

    // Every enabled category of the kind, and those with a budget, with the
    // budget of `member` ("" household) in force in the month of `day`.
    std::vector<BudgetLine> lines(EntryKind kind, const QString& member, QDate day) const;

    // Stores the changed budgets of one month, all or none.  Refused (the
    // refusal's index names the change): an amount that is not money,
    // negative or over the limit (field Amount); a category deleted meanwhile
    // or a budget another program changed since it was read (field None).
    std::optional<Refusal> save(EntryKind kind, const QString& member, QDate day,
                                const std::vector<BudgetChange>& changes);

    // After a booking of `kind` in `category` by `member` dated `day` was
    // saved: the status-line text and the warnings (80%, 100%) not given
    // before in this month, which are remembered as given.
    BookingBudgetNote afterBooking(EntryKind kind, const QString& category, const QString& member, QDate day);

    // The budget against the bookings, month by month over `months` months
    // from the month of `from`.
    BudgetReport report(EntryKind kind, QDate from, int months) const;

    // The expense budgets of the month of `day`, the `nearest` categories
    // closest to their limit.
    BudgetGlance glance(QDate day, int nearest = 4) const;

private:
    TfrmDM& dm_;
    Database& db_;
};
