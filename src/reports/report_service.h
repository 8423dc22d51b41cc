#pragma once
// The report engine: monthly and yearly reports, the statistics tables, the
// analysis groups, the account query and the monthly category cross tables of
// a book.  Every figure comes from grouped statements (one pass per report),
// never from one statement per period or cell.  The windows, their exports
// and account-tool share it.  Amounts are cents.

#include "data/booking_kinds.h"
#include "data/money.h"
#include "data/share_text.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class Database;

// Called now and then during long work: done out of total steps.
using ReportProgress = std::function<void(qint64 done, qint64 total)>;

// The conditions of a report; an unset one is unticked.  A ticked condition
// with an empty text compares with the empty text (and matches nothing).
struct ReportFilter {
    std::optional<QDate> from;   // the date range, used when both ends are set
    std::optional<QDate> to;
    std::optional<QString> category;
    std::optional<QString> account;
    std::optional<QString> member;
};

// What records are grouped by: a field of their kind, or the first `prefix`
// characters of its date (7: the month, 4: the year).
struct GroupBy {
    EntryRole role;
    int prefix = 0;
};
// The statement expression of a grouping over a kind's table.
QString groupExpression(EntryKind kind, GroupBy by);

// ---- Monthly and yearly reports -------------------------------------------

enum class PeriodKind { Month, Year };

struct PeriodRow {
    QString period;          // "yyyy-mm" or "yyyy"
    MoneyTotal income;
    qint64 incomeCount = 0;
    MoneyTotal expense;
    qint64 expenseCount = 0;
    MoneyTotal balance() const { return income - expense; }
    // expense ÷ income, 0 when either is 0.
    double ratio() const;
};

struct PeriodReport {
    PeriodKind kind = PeriodKind::Month;
    std::vector<PeriodRow> rows;   // earliest first, one per period, empty periods included
    MoneyTotal incomeTotal, expenseTotal;
    qint64 incomeCount = 0, expenseCount = 0;
    MoneyTotal balanceTotal() const { return incomeTotal - expenseTotal; }
};

struct PeriodReportInfo {
    PeriodKind kind;
    QString window;         // "TfrmSZ_M"
    QString caption;        // "收支月报表"
    QString periodTitle;    // "月份"
    QString exportWord;     // "-收支月报表"
    QString printTitle;     // "收支月统计表"
    QString printFile;      // "Print/theSZ_M.rf3"
};
const PeriodReportInfo& periodReportInfo(PeriodKind kind);

// The number of periods from..to: the whole months (days ÷ 30.4375) or
// years (days ÷ 365.25) between them, plus one.  0 when from is after to.
int periodCount(PeriodKind kind, const QDate& from, const QDate& to);
// The range a window opens with for `today`.
QDate defaultPeriodFrom(PeriodKind kind, const QDate& today);
QDate defaultPeriodTo(PeriodKind kind, const QDate& today);
// "日期选择错误，请重新选择！"
QString periodRangeError();
// The ratio as the sheet keeps it: shortest decimal form.
QString ratioText(double ratio);
// The expense's share of the income as the window shows it: "12.85%", "0.00%"
// when either total is 0.
QString expenseShareText(const PeriodRow& row);

// Uses the account and member of the filter; the dates are from and to.
PeriodReport periodReport(Database& db, const QString& book, PeriodKind kind, const QDate& from, const QDate& to,
                          const ReportFilter& filter = {});

// ---- Grouped rows -----------------------------------------------------------

struct GroupRow {
    QString key;
    qint64 count = 0;
    MoneyTotal amount;
};

struct GroupedRows {
    std::vector<GroupRow> rows;
    qint64 count = 0;          // records in all
    std::optional<MoneyTotal> total; // unset when no record matched
};

// ---- Statistics tables -----------------------------------------------------

// The grouping items of the income-and-expense statistics.
struct StatisticsGrouping {
    QString item;           // "收支类别"
    QString incomeTitle;    // "收入名称"
    QString expenseTitle;   // "支出名称"
    GroupBy by;
};
const std::vector<StatisticsGrouping>& statisticsGroupings();

enum class StatisticsSort { None, AmountDesc, AmountAsc, CountDesc, CountAsc, NameDesc, NameAsc };
struct StatisticsSortItem {
    QString item;           // "金额降序"
    StatisticsSort sort;
};
const std::vector<StatisticsSortItem>& statisticsSorts();

struct StatisticsReport {
    GroupedRows income, expense;
};

// Groups both sides by the grouping item (an index of statisticsGroupings());
// the filter's date range, account and member apply.
StatisticsReport statisticsReport(Database& db, const QString& book, int grouping, StatisticsSort sort,
                                  const ReportFilter& filter);

// An account of the book with its balance at the end of a day: the sum of its
// movements dated up to the day (the current balance less the journal's
// movements dated after it).
struct AccountBalanceRow {
    QString account, type, member;
    Money balance;
};
// All accounts of the book, in use or not, largest current balance first.
std::vector<AccountBalanceRow> accountBalancesAt(Database& db, const QString& book, const QDate& day);

// A ratio (0.25) as a percentage with two decimals, grouped: "25.00%".
QString percentText(double ratio);

// Debts by creditor and claims by debtor, largest outstanding amount first.
struct DebtsReport {
    GroupedRows debts, claims;
};
DebtsReport debtsReport(Database& db, const QString& book, const ReportFilter& filter);

// ---- Analysis --------------------------------------------------------------

struct AnalysisGrouping {
    QString incomeItem;     // "月收入"
    QString expenseItem;    // "月支出"
    GroupBy by;
};
const std::vector<AnalysisGrouping>& analysisGroupings();
// The item that the windows start at ("月收入" / "月支出").
inline constexpr int kDefaultAnalysisGrouping = 1;

// Totals per group of one side, ascending by the group; the filter's date
// range, category, account and member apply.
GroupedRows analysisReport(Database& db, const QString& book, EntryKind side, int grouping, const ReportFilter& filter);

// A slice of the analysis pie: its label reads name and share ("餐饮 12.34%").
struct PieSlice {
    QString name;
    QString label;
    double value = 0;   // the amount in yuan, for drawing
};
// The groups with an amount above zero, in their order; groups below
// `minorShare` percent of the whole are drawn together as one slice "其他"
// at the end (when there are at least two of them: one alone keeps its name).
std::vector<PieSlice> pieSlices(const GroupedRows& rows, double minorShare = 3.0);

// ---- Account query ---------------------------------------------------------

struct AccountQueryFilter {
    std::optional<QString> type, member, account, remark;  // remark: contained anywhere
};
struct AccountQueryRow {
    QString type, member, account;
    Money balance;
    QString remark;
};
struct AccountQueryResult {
    std::vector<AccountQueryRow> rows;   // by type, member, name
    MoneyTotal total;
};
// Accounts in use only.
AccountQueryResult accountQuery(Database& db, const QString& book, const AccountQueryFilter& filter);

// ---- Monthly category cross tables -------------------------------------------

struct CrossTableInfo {
    QString name;            // "收入月报表-按收入类别"
    QString handler;         // the menu item: "N41"
    EntryKind kind;          // income or expense
    EntryRole group;         // the column of the groups
};
const std::vector<CrossTableInfo>& crossTables();

struct CrossTableReport {
    QStringList months;                     // every month with records, ascending
    QStringList groups;                     // every value used, in name order
    std::vector<std::vector<MoneyTotal>> cells; // cells[month][group]
    std::vector<MoneyTotal> monthTotals, groupTotals;
    MoneyTotal grandTotal;
};
// All records of the book, whatever their date.
CrossTableReport crossTableReport(Database& db, const QString& book, const CrossTableInfo& info,
                                  const ReportProgress& progress = {});
