/*
 * Exercises the report layer against a per-test database that ReportTest seeds with income and
 * expense rows given in cents. Each test inserts rows, calls a report function (period,
 * statistics, analysis, debts, accounts, cross tables, dashboard), and compares the returned
 * figures or the ReportSheets layout flattened by sheetRows with hand-worked numbers. Further
 * tests cover the share and percentage text, pie slices, balances on a past day together with the
 * query plans behind them, totals past 64 bits, and the account-tool program's text, CSV and XLSX
 * output. Sheet text shows cents as yuan with trailing zeros dropped, so 2550 cents reads "25.5".
 */
#include "reports/dashboard.h"
#include "data/gbk.h"
#include "bookkeeping/entry_service.h"
#include "datagen/sample_book.h"
#include "reports/report_service.h"
#include "reports/report_sheets.h"
#include "reports/sheet_xlsx_contents.h"
#include "output/sheet_xlsx_writer.h"
#include "support/qstring_print.h"
#include "support/statement_log.h"
#include "support/test_database.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <array>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <map>

namespace {

// The book every helper writes to by default; rows written under another book name check that
// reports keep to one book.
const QString kBook = QStringLiteral("家庭账簿");

// gtest builds a new fixture for each TEST_F, so every test starts from its own TestDatabase with
// no rows from another test.
class ReportTest : public ::testing::Test {
protected:
    TestDatabase t;
    Database& db() { return t.db(); }

    // Inserts one InTable row, binding the values in the order of the column list; the amount is
    // in cents, and the defaults match what most tests need.
    void income(const QString& date, qint64 cents, const QString& category = QStringLiteral("工资"),
                const QString& account = QStringLiteral("现金"), const QString& member = QStringLiteral("爸爸"),
                const QString& book = kBook)
    {
        writeOnce(db(), QStringLiteral("INSERT INTO InTable(BName,IDate,IName,IMoney,AName,FName) VALUES(?,?,?,?,?,?)"),
                 {book, date, category, cents, account, member});
    }
    // The OutTable counterpart of income, with the same defaults except the category.
    void expense(const QString& date, qint64 cents, const QString& category = QStringLiteral("餐饮"),
                 const QString& account = QStringLiteral("现金"), const QString& member = QStringLiteral("爸爸"),
                 const QString& book = kBook)
    {
        writeOnce(db(), QStringLiteral("INSERT INTO OutTable(BName,ODate,OName,OMoney,AName,FName) VALUES(?,?,?,?,?,?)"),
                 {book, date, category, cents, account, member});
    }
};

// Parses ISO dates only; any other text gives an invalid QDate.
QDate day(const char* text)
{
    return QDate::fromString(QLatin1String(text), QStringLiteral("yyyy-MM-dd"));
}

// ---- Monthly and yearly reports -------------------------------------------

TEST(PeriodArithmetic, PeriodCountsAndDefaultRanges)
{
    // Each case gives the expected number of periods for an inclusive day range; from after to
    // yields 0.
    struct Case {
        PeriodKind kind;
        const char *from, *to;
        int periods;
    } cases[] = {
        {PeriodKind::Month, "2025-01-31", "2025-03-01", 1},   // 29 days: January only
        {PeriodKind::Month, "2024-01-31", "2024-03-01", 1},   // 30 days in a leap year
        {PeriodKind::Month, "2025-01-01", "2025-12-31", 12},  // 364 / 30.4375 = 11.96
        {PeriodKind::Month, "2024-01-01", "2024-12-31", 12},  // 365 / 30.4375 = 11.99
        {PeriodKind::Month, "2025-06-15", "2025-06-15", 1},
        {PeriodKind::Month, "2025-01-01", "2025-01-31", 1},
        {PeriodKind::Month, "2025-01-01", "2025-03-02", 2},   // 60 days
        {PeriodKind::Year, "2024-01-01", "2025-12-31", 2},
        {PeriodKind::Year, "2024-01-01", "2024-12-31", 1},
        {PeriodKind::Month, "2025-02-01", "2025-01-31", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(periodCount(c.kind, day(c.from), day(c.to)), c.periods) << c.from << " " << c.to;

    // A month report defaults to the twelve months that end with the given day's month: 2026-03-31
    // runs from 2025-04-01.
    EXPECT_EQ(defaultPeriodFrom(PeriodKind::Month, day("2026-12-12")), day("2026-01-01"));
    EXPECT_EQ(defaultPeriodTo(PeriodKind::Month, day("2026-12-12")), day("2026-12-31"));
    EXPECT_EQ(defaultPeriodFrom(PeriodKind::Month, day("2026-03-31")), day("2025-04-01"));
    EXPECT_EQ(defaultPeriodTo(PeriodKind::Month, day("2026-03-31")), day("2026-03-31"));
    // A year report defaults to the previous year plus the current one, two whole years.
    EXPECT_EQ(defaultPeriodFrom(PeriodKind::Year, day("2026-12-12")), day("2025-01-01"));
    EXPECT_EQ(defaultPeriodTo(PeriodKind::Year, day("2026-12-12")), day("2026-12-31"));
}

TEST_F(ReportTest, PeriodReportLines)
{
    // January has two incomes (the second in 银行卡 by 妈妈) and one expense; March has two expenses
    // and no income; April and the other book fall outside every case.
    income(QStringLiteral("2025-01-05"), 100000);
    income(QStringLiteral("2025-01-31"), 50000, QStringLiteral("奖金"), QStringLiteral("银行卡"), QStringLiteral("妈妈"));
    expense(QStringLiteral("2025-01-10"), 25000);
    expense(QStringLiteral("2025-03-01"), 7000);                 // March: expenses without income
    expense(QStringLiteral("2025-03-31"), 3000, QStringLiteral("交通"), QStringLiteral("银行卡"));
    income(QStringLiteral("2025-04-01"), 999999);                // outside every range below
    income(QStringLiteral("2025-01-07"), 123, QStringLiteral("工资"), QStringLiteral("现金"), QStringLiteral("爸爸"),
           QStringLiteral("别的账簿"));

    // Rows hold the expected period label, income and its count, expense and its count, and the
    // ratio of expense to income, which is 0 when there is no income.
    struct Case {
        const char* name;
        PeriodKind kind;
        const char *from, *to;
        ReportFilter filter;
        // period, income, count, expense, count, ratio
        std::vector<std::tuple<QString, qint64, qint64, qint64, qint64, double>> rows;
    };
    // Assigning an account or member switches that filter on; unpicked assigns an empty string,
    // which then matches only rows whose account is empty, and none here is.
    ReportFilter bank;
    bank.account = QStringLiteral("银行卡");
    ReportFilter unpicked;
    unpicked.account = QString();
    ReportFilter mum;
    mum.member = QStringLiteral("妈妈");
    // The first case starts mid-January and ends mid-March yet counts the 01-05 income and the
    // 03-31 expense, so each period covers whole months: March shows 7000+3000 = 10000 in two
    // entries. In the year case 2025 collects 100000+50000+999999 = 1149999 of income.
    const Case cases[] = {
        {"three months, an empty one and one without income", PeriodKind::Month, "2025-01-15", "2025-03-20", {},
         {{"2025-01", 150000, 2, 25000, 1, 25000.0 / 150000.0},
          {"2025-02", 0, 0, 0, 0, 0},
          {"2025-03", 0, 0, 10000, 2, 0}}},
        {"31 January to 1 March is January alone, whole month", PeriodKind::Month, "2025-01-31", "2025-03-01", {},
         {{"2025-01", 150000, 2, 25000, 1, 25000.0 / 150000.0}}},
        {"an account", PeriodKind::Month, "2025-01-01", "2025-03-31", bank,
         {{"2025-01", 50000, 1, 0, 0, 0}, {"2025-02", 0, 0, 0, 0, 0}, {"2025-03", 0, 0, 3000, 1, 0}}},
        {"a member", PeriodKind::Month, "2025-01-01", "2025-01-31", mum, {{"2025-01", 50000, 1, 0, 0, 0}}},
        {"ticked account without a pick compares with the empty text", PeriodKind::Month, "2025-01-01", "2025-02-28",
         unpicked, {{"2025-01", 0, 0, 0, 0, 0}, {"2025-02", 0, 0, 0, 0, 0}}},
        {"years: 366 days make two", PeriodKind::Year, "2024-06-01", "2025-06-02", {},
         {{"2024", 0, 0, 0, 0, 0}, {"2025", 1149999, 3, 35000, 3, 35000.0 / 1149999.0}}},
        {"from after to gives nothing", PeriodKind::Month, "2025-02-01", "2025-01-01", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PeriodReport r = periodReport(db(), kBook, c.kind, day(c.from), day(c.to), c.filter);
        // ASSERT here ends the whole test on the first case whose row count differs, since the row
        // loop below would index past the end.
        ASSERT_EQ(r.rows.size(), c.rows.size());
        qint64 in = 0, out = 0;
        for (size_t i = 0; i < c.rows.size(); ++i) {
            const auto& [period, inc, inCount, exp, expCount, ratio] = c.rows[i];
            const PeriodRow& row = r.rows[i];
            EXPECT_EQ(row.period, period);
            EXPECT_EQ(row.income.saturated().cents(), inc);
            EXPECT_EQ(row.incomeCount, inCount);
            EXPECT_EQ(row.expense.saturated().cents(), exp);
            EXPECT_EQ(row.expenseCount, expCount);
            // Each row's balance must equal income minus expense; the expected totals are summed
            // from the case rows.
            EXPECT_EQ(row.balance().saturated().cents(), inc - exp);
            EXPECT_DOUBLE_EQ(row.ratio(), ratio);
            in += inc;
            out += exp;
        }
        EXPECT_EQ(r.incomeTotal.saturated().cents(), in);
        EXPECT_EQ(r.expenseTotal.saturated().cents(), out);
        EXPECT_EQ(r.balanceTotal().saturated().cents(), in - out);
    }
}

TEST_F(ReportTest, PeriodSheetHasTheLinesAndTotals)
{
    income(QStringLiteral("2025-01-05"), 100000);
    expense(QStringLiteral("2025-02-10"), 2550);
    const PeriodReport r = periodReport(db(), kBook, PeriodKind::Month, day("2025-01-01"), day("2025-02-28"));
    const SheetDoc doc = ReportSheets::periodSheet(kBook, r);
    const QList<QStringList> rows = ReportSheets::sheetRows(doc);
    // Title, header, one row per month and a total row make 5 rows.
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0].value(0), QStringLiteral("家庭账簿-收支月报表"));
    EXPECT_EQ(rows[1], (QStringList{"序号", "月份", "收入金额", "收入笔数", "支出金额", "支出笔数", "结余金额", "支出占收入"}));
    EXPECT_EQ(rows[2], (QStringList{"1", "2025-01", "1000", "1", "0", "0", "1000", "0"}));
    EXPECT_EQ(rows[3], (QStringList{"2", "2025-02", "0", "0", "25.5", "1", "-25.5", "0"}));
    // The total row has no ratio cell; 100000 cents less 2550 cents shows as 974.5.
    EXPECT_EQ(rows[4], (QStringList{"合计", "", "1000", "1", "25.5", "1", "974.5"}));
    EXPECT_EQ(doc.cell(3, 2)->kind, SheetDoc::Cell::Kind::Text);   // a month stays text
}

// ---- Statistics ----------------------------------------------------------------

TEST_F(ReportTest, StatisticsGroupingsAndSorts)
{
    // Inside the filter range the incomes total 300+100+100+50 = 550 in 4 entries; the 2024-12-31
    // row is excluded while 2025-02-01 counts, so both ends are inclusive.
    income(QStringLiteral("2025-01-05"), 300, QStringLiteral("工资"));
    income(QStringLiteral("2025-01-06"), 100, QStringLiteral("奖金"));
    income(QStringLiteral("2025-01-07"), 100, QStringLiteral("奖金"));
    income(QStringLiteral("2025-02-01"), 50, QStringLiteral("利息"), QStringLiteral("银行卡"));
    income(QStringLiteral("2024-12-31"), 7, QStringLiteral("利息"));   // before the range
    expense(QStringLiteral("2025-01-05"), 40);

    ReportFilter f;
    f.from = day("2025-01-01");
    f.to = day("2025-02-01");
    using Rows = std::vector<std::tuple<QString, qint64, qint64>>;
    struct Case {
        int grouping;
        StatisticsSort sort;
        Rows income;
    } cases[] = {
        {0, StatisticsSort::AmountDesc, {{"工资", 1, 300}, {"奖金", 2, 200}, {"利息", 1, 50}}},
        {0, StatisticsSort::AmountAsc, {{"利息", 1, 50}, {"奖金", 2, 200}, {"工资", 1, 300}}},
        {0, StatisticsSort::CountDesc, {{"奖金", 2, 200}, {"工资", 1, 300}, {"利息", 1, 50}}},
        {0, StatisticsSort::NameAsc, {{"工资", 1, 300}, {"奖金", 2, 200}, {"利息", 1, 50}}},   // pinyin order
        {0, StatisticsSort::NameDesc, {{"利息", 1, 50}, {"奖金", 2, 200}, {"工资", 1, 300}}},
        {1, StatisticsSort::AmountDesc, {{"现金", 3, 500}, {"银行卡", 1, 50}}},
        {3, StatisticsSort::None, {{"2025-01-05", 1, 300}, {"2025-01-06", 1, 100}, {"2025-01-07", 1, 100}, {"2025-02-01", 1, 50}}},
        {4, StatisticsSort::NameDesc, {{"2025-02", 1, 50}, {"2025-01", 3, 500}}},
        {5, StatisticsSort::None, {{"2025", 4, 550}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "grouping " << c.grouping << " sort " << int(c.sort));
        const StatisticsReport r = statisticsReport(db(), kBook, c.grouping, c.sort, f);
        ASSERT_EQ(r.income.rows.size(), c.income.size());
        for (size_t i = 0; i < c.income.size(); ++i) {
            EXPECT_EQ(r.income.rows[i].key, std::get<0>(c.income[i]));
            EXPECT_EQ(r.income.rows[i].count, std::get<1>(c.income[i]));
            EXPECT_EQ(r.income.rows[i].amount.saturated().cents(), std::get<2>(c.income[i]));
        }
        // Count and totals cover every row in range whatever the grouping or order, and the
        // expense side holds the single 40-cent row.
        EXPECT_EQ(r.income.count, 4);
        EXPECT_EQ(r.income.total->saturated().cents(), 550);
        EXPECT_EQ(r.expense.total->saturated().cents(), 40);
    }

    ReportFilter none = f;
    none.from = day("2030-01-01");
    none.to = day("2030-02-01");
    const StatisticsReport empty = statisticsReport(db(), kBook, 0, StatisticsSort::AmountDesc, none);
    EXPECT_TRUE(empty.income.rows.empty());
    EXPECT_EQ(empty.income.count, 0);
    // When nothing matches, the total is absent rather than a zero amount.
    EXPECT_FALSE(empty.income.total.has_value());
}

// Groups without a chosen order come as a data file groups them (months in
// order, names by their letters with ASCII case ignored), on either engine;
// totals beyond 64 bits sort by their value.
TEST_F(ReportTest, StatisticsOrderWithoutASortAndBeyond64Bits)
{
    // Thirty months booked newest first: the grouping, not the writing, orders them.
    QStringList months;
    // m runs from 29 down to 0, so rows are written newest first, while prepend builds the
    // expected months oldest first.
    for (int m = 29; m >= 0; --m) {
        const QDate d = QDate(2023, 1, 15).addMonths(m);
        // Odd months book "b奖金" and even months "A工资", so both keys occur over the whole span.
        income(d.toString(QStringLiteral("yyyy-MM-dd")), 100 + m, m % 2 ? QStringLiteral("b奖金") : QStringLiteral("A工资"));
        months.prepend(d.toString(QStringLiteral("yyyy-MM")));
    }
    income(QStringLiteral("2023-02-01"), 5, QStringLiteral("利息"));
    // With statistics, as a book in use has them, a server groups by hashing.
    db().execScript(QStringLiteral("ANALYZE"));
    // The income groups of a grouping in the order the report lists them.
    auto groups = [&](int grouping, StatisticsSort sort, const ReportFilter& f) {
        QStringList keys;
        for (const GroupRow& r : statisticsReport(db(), kBook, grouping, sort, f).income.rows)
            keys << r.key;
        return keys;
    };
    EXPECT_EQ(groups(4, StatisticsSort::None, {}), months);
    EXPECT_EQ(groups(0, StatisticsSort::None, {}), (QStringList{QStringLiteral("A工资"), QStringLiteral("b奖金"), QStringLiteral("利息")}));

    // 11 and 2 amounts of 91,000,000,000,000,000.00: both totals are beyond
    // 64 bits, and the larger one has more digits.
    const qint64 huge = 9'100'000'000'000'000'000;
    for (int i = 0; i < 11; ++i)
        income(QStringLiteral("2030-01-01"), huge, QStringLiteral("大"));
    for (int i = 0; i < 2; ++i)
        income(QStringLiteral("2030-01-01"), huge, QStringLiteral("中"));
    income(QStringLiteral("2030-01-01"), 7, QStringLiteral("小"));
    ReportFilter later;
    later.from = day("2030-01-01");
    later.to = day("2030-01-31");
    // Each sort is checked in both directions so that a correct result cannot come from the order
    // the rows happen to be read in.
    for (const auto& [sort, order] : {std::pair{StatisticsSort::AmountDesc, QStringLiteral("大,中,小")},
                                      std::pair{StatisticsSort::AmountAsc, QStringLiteral("小,中,大")}})
        EXPECT_EQ(groups(0, sort, later).join(u','), order);
}

TEST_F(ReportTest, StatisticsSheetBlocks)
{
    // Accounts: one moved after the end date, one opened after it.
    writeOnce(db(), QStringLiteral("INSERT INTO SAccount(AName,BName,AMoney,theType,FName,theState) VALUES(?,?,?,?,?,?)"),
             {QStringLiteral("钱包"), kBook, 9000, QStringLiteral("现金"), QStringLiteral("爸爸"), QStringLiteral("启用")});
    // The disabled account still gets a balance row, which shows that the balance list does not
    // skip 停用 accounts.
    writeOnce(db(), QStringLiteral("INSERT INTO SAccount(AName,BName,AMoney,theType,FName,theState) VALUES(?,?,?,?,?,?)"),
             {QStringLiteral("工资卡"), kBook, 100, QStringLiteral("银行卡"), QStringLiteral("妈妈"), QStringLiteral("停用")});
    // Each journal row carries the amount moved and the account's running balance after it; 钱包
    // reaches 3000, 6000 and then 9000 on 03-01, after the end date.
    const QString journal = QStringLiteral("INSERT INTO UList(theDate,AName,theIn,AMoney,BName) VALUES(?,?,?,?,?)");
    writeOnce(db(), journal, {QStringLiteral("2025-01-02"), QStringLiteral("钱包"), 3000, 3000, kBook});
    writeOnce(db(), journal, {QStringLiteral("2025-01-20"), QStringLiteral("钱包"), 3000, 6000, kBook});
    writeOnce(db(), journal, {QStringLiteral("2025-03-01"), QStringLiteral("钱包"), 3000, 9000, kBook});
    writeOnce(db(), journal, {QStringLiteral("2025-02-10"), QStringLiteral("工资卡"), 100, 100, kBook});
    writeOnce(db(), journal, {QStringLiteral("2025-01-01"), QStringLiteral("钱包"), 1, 1, QStringLiteral("别的账簿")});
    // Zero-cent expenses give a zero total, which checks that shares over a zero whole come out as
    // 0.00%.
    expense(QStringLiteral("2025-01-05"), 0, QStringLiteral("餐饮"));
    expense(QStringLiteral("2025-01-06"), 0, QStringLiteral("交通"));

    ReportFilter f;
    f.from = day("2025-01-01");
    f.to = day("2025-01-31");
    const StatisticsReport r = statisticsReport(db(), kBook, 0, StatisticsSort::AmountDesc, f);
    const auto accounts = accountBalancesAt(db(), kBook, *f.to);
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[0].account, QStringLiteral("钱包"));
    // On 01-31 钱包 stands at 6000 (its 03-01 movement is later) and 工资卡 at 0, since it was first
    // moved on 02-10.
    EXPECT_EQ(accounts[0].balance.cents(), 6000);
    EXPECT_EQ(accounts[1].balance.cents(), 0);

    const QList<QStringList> rows = ReportSheets::sheetRows(ReportSheets::statisticsSheet(kBook, r, 0, *f.from, *f.to, accounts));
    // With no income rows the income total row holds only the count 0 and no amount, while the
    // expense total shows 0. Account rows join type and name with two spaces.
    const QList<QStringList> expected = {
        {"家庭账簿-收支统计表（2025-01-01至2025-01-31）"},
        {"收入"},
        {"序号", "收入名称", "笔数", "金额", "所占比例"},
        {"合计", "", "0"},
        {},
        {"支出"},
        {"序号", "支出名称", "笔数", "金额", "所占比例"},
        {"1", "餐饮", "1", "0", "0.00%"},    // a total of 0: every share 0.00%
        {"2", "交通", "1", "0", "0.00%"},
        {"合计", "", "2", "0"},
        {},
        {"结余"},
        {"", "", "", "收入减支出", "支出占收入"},
        {"", "", "", "0", "0"},              // no income: the share is 0
        {},
        {"账户"},
        {"序号", "账户名称", "家庭成员", "账户余额", "所占比例"},
        {"1", "现金  钱包", "爸爸", "60", "100.00%"},
        {"2", "银行卡  工资卡", "妈妈", "0", "0.00%"},
        {"合计", "", "", "60"},
    };
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(shareText(Money::fromCents(1), Money::fromCents(3)), QStringLiteral("33.33%"));
    // 1234567/1000 is 1234.567, which becomes 123,456.70% with a thousands separator.
    EXPECT_EQ(shareText(Money::fromCents(1234567), Money::fromCents(1000)), QStringLiteral("123,456.70%"));
}

TEST(ShareText, ExactPercentagesWithTwoDecimals)
{
    // part, whole, shown: halves of the exact quotient round up, as a person would.
    const struct { qint64 part, whole; const char* shown; } cases[] = {
        {1, 3, "33.33%"},          {2, 3, "66.67%"},           {12845, 100000, "12.85%"},
        {1234567, 1000, "123,456.70%"}, {5, 0, "0.00%"},       {0, 7, "0.00%"},
        {-1, 200, "-0.50%"},       {-3000, 1000, "-300.00%"},  {100, 100, "100.00%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shareText(c.part, c.whole), QString::fromUtf8(c.shown)) << c.part << "/" << c.whole;
    EXPECT_EQ(percentText(0.12845), QStringLiteral("12.85%"));
    EXPECT_EQ(percentText(0.0321428571428571), QStringLiteral("3.21%"));
    EXPECT_EQ(percentText(0), QStringLiteral("0.00%"));
}

TEST(PieSlices, SmallGroupsBecomeOneSliceLabelledWithTheirShare)
{
    // Positive amounts total 10000 cents, so the shares are 60%, 37%, 2% and 1%; the negative row
    // takes no part in the whole and gets no slice.
    GroupedRows g;
    auto add = [&](const char* key, qint64 cents) { g.rows.push_back({QString::fromUtf8(key), 1, Money::fromCents(cents)}); };
    add("餐饮", 6000);
    add("交通", 3700);
    add("话费", 200);
    add("报刊", 100);
    add("退款", -500);   // nothing to draw
    const std::vector<PieSlice> slices = pieSlices(g);
    ASSERT_EQ(slices.size(), 3u);
    EXPECT_EQ(slices[0].label, QStringLiteral("餐饮 60.00%"));
    EXPECT_EQ(slices[1].label, QStringLiteral("交通 37.00%"));
    // The two small groups, 2% and 1%, are drawn as one slice named 其他 with their summed share of
    // 3.00%.
    EXPECT_EQ(slices[2].label, QStringLiteral("其他 3.00%"));
    EXPECT_DOUBLE_EQ(slices[2].value, 3.0);

    // One small group alone keeps its name.
    g.rows.erase(g.rows.begin() + 3);
    const std::vector<PieSlice> three = pieSlices(g);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[2].name, QStringLiteral("话费"));
    EXPECT_TRUE(pieSlices(GroupedRows{}).empty());
}

TEST_F(ReportTest, BalanceAtADayIsTheSumOfTheMovementsDatedUpToItWithBackDatedBookings)
{
    // Two accounts booked through the program, the receipts of earlier days
    // typed in later; a third with no movement at all.
    for (const char* name : {"钱包", "工资卡", "零钱"})
        writeOnce(db(), QStringLiteral("INSERT INTO SAccount(AName,BName,AMoney,theType,FName,theState) VALUES(?,?,0,?,?,?)"),
                 {QString::fromUtf8(name), kBook, QStringLiteral("现金"), QStringLiteral("爸爸"), QStringLiteral("启用")});
    // Entries are listed out of date order to mimic back-dated typing; a positive amount books an
    // income and a negative one an expense of the absolute value.
    const struct { const char* date; qint64 cents; const char* account; } entered[] = {
        {"2025-01-02", 10000, "钱包"},  {"2025-02-01", -3000, "钱包"},  {"2025-01-10", 2500, "钱包"},
        {"2025-03-01", -400, "钱包"},   {"2024-12-31", 700, "钱包"},    {"2025-02-01", 50, "钱包"},
        {"2025-01-05", 900000, "工资卡"}, {"2025-01-31", -1, "工资卡"},  {"2025-01-04", -20000, "工资卡"},
    };
    for (const auto& e : entered) {
        const EntryKind kind = e.cents > 0 ? EntryKind::Income : EntryKind::Expense;
        const QString category = e.cents > 0 ? QStringLiteral("工资") : QStringLiteral("餐饮");
        ASSERT_FALSE(EntryService(t.dm(), kind)
                         .add({QString::fromUtf8(e.date), category, Money::fromCents(std::llabs(e.cents)).toPlain(),
                               QString::fromUtf8(e.account), QString(), QStringLiteral("爸爸"), QString()})
                         .has_value());
    }
    // Another book's journal does not count.
    writeOnce(db(), QStringLiteral("INSERT INTO UList(theDate,AName,theIn,AMoney,BName) VALUES(?,?,?,?,?)"),
             {QStringLiteral("2025-01-01"), QStringLiteral("钱包"), 5, 5, QStringLiteral("别的账簿")});
    // Checked days include ones before any movement, ones equal to a movement's date, and one past
    // them all. On 2025-01-04, for example, 钱包 holds 700+10000 = 10700 and 工资卡 -20000.
    for (const char* d : {"2024-12-30", "2024-12-31", "2025-01-04", "2025-01-05", "2025-01-09", "2025-01-10", "2025-01-31",
                          "2025-02-01", "2025-02-28", "2025-03-01", "2026-01-01"}) {
        // What a careful person adds up: every movement dated up to the day.
        std::map<QString, qint64> naive;
        // ISO date strings sort in date order, so the text comparison selects every movement dated
        // up to and including the day; 零钱 reads 0 through the map's default.
        for (const auto& e : entered)
            if (QString::fromUtf8(e.date) <= QLatin1String(d))
                naive[QString::fromUtf8(e.account)] += e.cents;
        QStringList statements;
        {
            // StatementLog records the SQL that the database runs while it exists, so this block
            // collects only the statements behind accountBalancesAt.
            StatementLog log(db());
            const auto rows = accountBalancesAt(db(), kBook, day(d));
            ASSERT_EQ(rows.size(), 3u);
            for (const AccountBalanceRow& r : rows)
                EXPECT_EQ(r.balance.cents(), naive[r.account]) << d << " " << qPrintable(r.account);
            statements = log.statements;
        }
        // The rows after the day are found through an index, never by sorting or scanning the journal.
        for (const QString& sql : statements) {
            if (!sql.contains(QLatin1String("FROM UList"), Qt::CaseInsensitive))
                continue;
            QSqlQuery plan(db().connection());
            // Each ? or :N placeholder is replaced by the literal '' so the statement can be
            // planned without bound values.
            ASSERT_TRUE(plan.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + QString(sql).replace(QRegularExpression(QStringLiteral(R"(\?|:\d+)")), QStringLiteral("''"))))
                << qPrintable(sql);
            while (plan.next()) {
                // Column 3 of SQLite's EXPLAIN QUERY PLAN is the step's detail text; a TEMP B-TREE
                // there means a sort, and each step on UList (alias u) must search with a theDate>
                // range.
                const QString step = plan.value(3).toString();
                EXPECT_FALSE(step.contains(QLatin1String("TEMP B-TREE"))) << qPrintable(sql);
                if (step.contains(QLatin1String(" u ")) || step.contains(QLatin1String("UList")))
                    EXPECT_TRUE(step.contains(QLatin1String("theDate>"))) << qPrintable(step);
            }
        }
    }
}

TEST_F(ReportTest, DebtsSideBySide)
{
    const QString debt = QStringLiteral("INSERT INTO Borrow(BName,BDate,BPro,BMoney) VALUES(?,?,?,?)");
    const QString claim = QStringLiteral("INSERT INTO Debt(BName,DDate,DPro,DMoney) VALUES(?,?,?,?)");
    // Borrow rows fill the creditor side and Debt rows the debtor side; the 0 row still adds to
    // 张三's count of 2.
    writeOnce(db(), debt, {kBook, QStringLiteral("2025-01-02"), QStringLiteral("张三"), 1000});
    writeOnce(db(), debt, {kBook, QStringLiteral("2025-01-03"), QStringLiteral("张三"), 0});   // settled
    writeOnce(db(), debt, {kBook, QStringLiteral("2025-01-04"), QStringLiteral("李四"), 5000});
    writeOnce(db(), debt, {kBook, QStringLiteral("2025-01-05"), QStringLiteral("王五"), 200});
    writeOnce(db(), claim, {kBook, QStringLiteral("2025-01-02"), QStringLiteral("赵六"), 700});
    ReportFilter f;
    f.from = day("2025-01-01");
    f.to = day("2025-01-31");
    const DebtsReport r = debtsReport(db(), kBook, f);
    const QList<QStringList> rows = ReportSheets::sheetRows(ReportSheets::debtsSheet(kBook, r, *f.from, *f.to));
    // Creditors are listed by unpaid amount, largest first (50, 10, 2); the shorter debtor side
    // leaves its cells out, and each total row gives the number of people, then of entries, then
    // the amount.
    const QList<QStringList> expected = {
        {"家庭账簿-债务债权统计表（2025-01-01至2025-01-31）"},
        {"序号", "债权人", "笔数", "未还金额", "序号", "债务人", "笔数", "未收金额"},
        {"1", "李四", "1", "50", "1", "赵六", "1", "7"},
        {"2", "张三", "2", "10"},
        {"3", "王五", "1", "2"},
        {"合计", "3", "4", "62", "", "1", "1", "7"},
    };
    EXPECT_EQ(rows, expected);
}

// ---- Analysis and account query ------------------------------------------

TEST_F(ReportTest, AnalysisGroups)
{
    income(QStringLiteral("2025-01-05"), 300, QStringLiteral("工资"));
    income(QStringLiteral("2025-01-05"), 100, QStringLiteral("奖金"));
    income(QStringLiteral("2025-03-09"), 50, QStringLiteral("奖金"), QStringLiteral("银行卡"));
    ReportFilter all;
    // Grouping 0 gives one point per day: the two 01-05 incomes merge into 400, and all days
    // together make 450.
    GroupedRows days = analysisReport(db(), kBook, EntryKind::Income, 0, all);
    ASSERT_EQ(days.rows.size(), 2u);   // one point per day with income
    EXPECT_EQ(days.rows[0].key, QStringLiteral("2025-01-05"));
    EXPECT_EQ(days.rows[0].amount.saturated().cents(), 400);
    EXPECT_EQ(days.total->saturated().cents(), 450);

    ReportFilter bonus;
    bonus.category = QStringLiteral("奖金");
    // Grouping 5 with the category filter splits the two 奖金 incomes, booked in different accounts,
    // into two rows totalling 150.
    const GroupedRows accounts = analysisReport(db(), kBook, EntryKind::Income, 5, bonus);
    ASSERT_EQ(accounts.rows.size(), 2u);
    EXPECT_EQ(accounts.total->saturated().cents(), 150);

    const GroupedRows none = analysisReport(db(), kBook, EntryKind::Expense, kDefaultAnalysisGrouping, all);
    EXPECT_TRUE(none.rows.empty());
    EXPECT_FALSE(none.total.has_value());
    const QList<QStringList> rows = ReportSheets::sheetRows(ReportSheets::analysisSheet(kBook, EntryKind::Expense, none));
    // Even with no rows and no total, the sheet keeps its title, header and a total row showing 0.
    EXPECT_EQ(rows, (QList<QStringList>{{"家庭账簿-支出分析表"}, {"序号", "统计的项", "金额"}, {"合计", "0"}}));
}

TEST_F(ReportTest, AccountQuery)
{
    const QString sql = QStringLiteral("INSERT INTO SAccount(AName,BName,AMoney,theType,FName,theState,Remark) VALUES(?,?,?,?,?,?,?)");
    writeOnce(db(), sql, {QStringLiteral("钱包"), kBook, 10000, QStringLiteral("现金"), QStringLiteral("爸爸"), QStringLiteral("启用"), QString()});
    writeOnce(db(), sql, {QStringLiteral("信用卡A"), kBook, -3000, QStringLiteral("信用卡"), QStringLiteral("妈妈"), QStringLiteral("启用"), QStringLiteral("100%还款")});
    writeOnce(db(), sql, {QStringLiteral("旧卡"), kBook, 5000, QStringLiteral("银行卡"), QStringLiteral("爸爸"), QStringLiteral("停用"), QString()});
    writeOnce(db(), sql, {QStringLiteral("工资卡"), kBook, 2000, QStringLiteral("银行卡"), QStringLiteral("爸爸"), QStringLiteral("启用"), QStringLiteral("100元")});

    // The disabled 旧卡 is left out, so the total is 10000 - 3000 + 2000 = 9000.
    const AccountQueryResult all = accountQuery(db(), kBook, {});
    QStringList names;
    for (const auto& r : all.rows)
        names << r.account;
    EXPECT_EQ(names, (QStringList{"钱包", "信用卡A", "工资卡"}));   // by type in name order; disabled never
    EXPECT_EQ(all.total.saturated().cents(), 9000);

    AccountQueryFilter card;
    card.type = QStringLiteral("信用卡");
    EXPECT_EQ(accountQuery(db(), kBook, card).total.saturated().cents(), -3000);
    AccountQueryFilter percent;
    // "100%还款" contains "0%" but "100元" does not; read as a LIKE wildcard, "0%" would match both
    // remarks.
    percent.remark = QStringLiteral("0%");   // the percent sign is a character, not a wildcard
    const AccountQueryResult p = accountQuery(db(), kBook, percent);
    ASSERT_EQ(p.rows.size(), 1u);
    EXPECT_EQ(p.rows[0].account, QStringLiteral("信用卡A"));
    AccountQueryFilter unknown;
    unknown.type = QStringLiteral("不存在");
    EXPECT_TRUE(accountQuery(db(), kBook, unknown).rows.empty());
}

// ---- Cross tables -----------------------------------------------------------

TEST(CrossTable, EqualsThePerCellDefinitionOnAGeneratedBook)
{
    // The generated book has 3000 records over 4 years, enough to cover at least 40 months in
    // every table.
    TestDatabase t{QString()};
    SampleBookOptions options;
    options.book = kBook;
    options.records = 3000;
    options.years = 4;
    fillSampleBook(t.db(), options);
    // Another book's records never count.
    writeOnce(t.db(), QStringLiteral("INSERT INTO OutTable(BName,ODate,OName,OMoney,AName,FName) VALUES('别的账簿','2025-01-01','餐饮',5,'现金','爸爸')"));

    // What each table reads, as the schema names it.
    const std::map<QString, std::array<const char*, 4>> reads{
        {QStringLiteral("N41"), {"InTable", "IDate", "IMoney", "IName"}},
        {QStringLiteral("N45"), {"InTable", "IDate", "IMoney", "AName"}},
        {QStringLiteral("N42"), {"InTable", "IDate", "IMoney", "FName"}},
        {QStringLiteral("N46"), {"OutTable", "ODate", "OMoney", "OName"}},
        {QStringLiteral("N47"), {"OutTable", "ODate", "OMoney", "AName"}},
        {QStringLiteral("N48"), {"OutTable", "ODate", "OMoney", "FName"}},
    };
    ASSERT_EQ(crossTables().size(), reads.size());
    for (const CrossTableInfo& info : crossTables()) {
        SCOPED_TRACE(info.name.toStdString());
        const CrossTableReport r = crossTableReport(t.db(), kBook, info);
        ASSERT_TRUE(reads.count(info.handler));
        const auto& c = reads.at(info.handler);
        const QString table = QLatin1String(c[0]), d = QLatin1String(c[1]), m = QLatin1String(c[2]), g = QLatin1String(c[3]);
        QStringList months, groups;
        // Months are compared in order, from a sorted DISTINCT on the first 7 characters of the
        // date (the yyyy-MM part).
        QSqlQuery& qm = t.db().run(QStringLiteral("SELECT DISTINCT substr(%1,1,7) FROM %2 WHERE BName=? ORDER BY 1").arg(d, table), {kBook});
        while (qm.next())
            months << qm.value(0).toString();
        QSqlQuery& qg = t.db().run(QStringLiteral("SELECT DISTINCT %1 FROM %2 WHERE BName=?").arg(g, table), {kBook});
        while (qg.next())
            groups << qg.value(0).toString();
        EXPECT_EQ(r.months, months);
        EXPECT_GE(months.size(), 40);
        // Groups are first compared as sets, then checked for GBK order between neighbours, since
        // a plain sort would order them differently.
        QStringList sortedGroups = r.groups;
        sortedGroups.sort();
        groups.sort();
        EXPECT_EQ(sortedGroups, groups);
        for (qsizetype i = 1; i < r.groups.size(); ++i)
            EXPECT_LE(compareGbk(r.groups[i - 1], r.groups[i]), 0);

        // Sums the amount column in SQL for one book with extra conditions, which is how each cell
        // is defined.
        auto sum = [&](const QString& where, const QVariantList& params) {
            return MoneyTotal::fromSql(t.db().scalar(QStringLiteral("SELECT SUM(%1) FROM %2 WHERE BName=?%3").arg(m, table, where),
                                                     QVariantList{kBook} + params));
        };
        for (qsizetype mi = 0; mi < r.months.size(); ++mi) {
            // ASSERT stops at the first wrong cell instead of reporting thousands of them.
            for (qsizetype gi = 0; gi < r.groups.size(); ++gi)
                ASSERT_EQ(r.cells[size_t(mi)][size_t(gi)],
                          sum(QStringLiteral(" AND substr(%1,1,7)=? AND %2=?").arg(d, g), {r.months[mi], r.groups[gi]}))
                    << r.months[mi].toStdString() << " " << r.groups[gi].toStdString();
            EXPECT_EQ(r.monthTotals[size_t(mi)], sum(QStringLiteral(" AND substr(%1,1,7)=?").arg(d), {r.months[mi]}));
        }
        for (qsizetype gi = 0; gi < r.groups.size(); ++gi)
            EXPECT_EQ(r.groupTotals[size_t(gi)], sum(QStringLiteral(" AND %1=?").arg(g), {r.groups[gi]}));
        EXPECT_EQ(r.grandTotal, sum(QString(), {}));
    }
}

TEST_F(ReportTest, CrossTableSheetEmptyAndBeyondColumnZ)
{
    // Entry 3 of crossTables() is the expense-by-category table, going by the title its sheet
    // carries.
    const CrossTableInfo& byCategory = crossTables()[3];
    const CrossTableReport empty = crossTableReport(db(), kBook, byCategory);
    EXPECT_EQ(ReportSheets::sheetRows(ReportSheets::crossTableSheet(kBook, byCategory, empty)),
              (QList<QStringList>{{"家庭账簿-支出月报表-按支出类别"}, {"序号", "月份", "合计"}, {"", "合计", "0"}}));

    // Even i goes to January and odd i to February; amounts are 100+i cents under categories 类别00
    // to 类别23.
    for (int i = 0; i < 24; ++i)
        expense(QStringLiteral("2025-0%1-01").arg(1 + i % 2), 100 + i, QStringLiteral("类别%1").arg(i, 2, 10, QLatin1Char('0')));
    const CrossTableReport r = crossTableReport(db(), kBook, byCategory);
    ASSERT_EQ(r.groups.size(), 24);
    // Columns A and B hold the number and month, C to Z the 24 categories, so the total column is
    // AA, the first past Z.
    const SheetDoc doc = ReportSheets::crossTableSheet(kBook, byCategory, r);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cross.xlsx"));
    ASSERT_EQ(SheetXlsxWriter::write(doc, path), QString());
    const auto sheet = inspectXlsx(path);
    ASSERT_TRUE(sheet.has_value());
    EXPECT_EQ(sheet->text(QStringLiteral("AA2")), QStringLiteral("合计"));
    EXPECT_EQ(sheet->text(QStringLiteral("C2")), QStringLiteral("类别00"));
    // Row 3 is January, where 类别00 has 100 cents, shown as 1; row 5 is the total row, under title,
    // header and two months.
    EXPECT_EQ(sheet->text(QStringLiteral("C3")), QStringLiteral("1"));     // 1.00 in January
    EXPECT_EQ(sheet->text(QStringLiteral("D3")), QStringLiteral("0"));     // 类别01 is February's
    // The grand total is the sum of 100+i for i from 0 to 23: 2400 + 276 = 2676 cents, shown as
    // 26.76.
    EXPECT_EQ(sheet->text(QStringLiteral("AA5")), QString::number((100 * 24 + 276) / 100.0));
    EXPECT_TRUE(sheet->merges.contains(QStringLiteral("A1:AA1")));
    EXPECT_TRUE(sheet->style(QStringLiteral("AA5")).thinBorderAllSides);
    EXPECT_TRUE(sheet->style(QStringLiteral("Z2")).thinBorderAllSides);
}

// ---- Totals beyond 64 bits ----------------------------------------------------

// The exact decimal text of a cent amount, two decimals, no grouping.
QString exactText(__int128 cents)
{
    // Negating in unsigned arithmetic also covers the most negative value, whose magnitude does
    // not fit in a signed __int128.
    const bool negative = cents < 0;
    unsigned __int128 v = negative ? -static_cast<unsigned __int128>(cents) : static_cast<unsigned __int128>(cents);
    QString digits;
    do {
        digits.prepend(QChar(u'0' + int(v % 10)));
        v /= 10;
    } while (v != 0);
    // At least three digits ensure a whole part before the point: 5 cents becomes "005" and then
    // "0.05".
    while (digits.size() < 3)
        digits.prepend(u'0');
    return (negative ? QStringLiteral("-") : QString()) + digits.chopped(2) + u'.' + digits.right(2);
}

TEST_F(ReportTest, TotalsPastSixtyFourBitsAreExactInEveryReport)
{
    // 92,234 expenses of 999,999,999,999.99 in one month, over three accounts,
    // two categories and two members: the month passes 2^63 cents.
    const qint64 big = Money::kMaxCents;
    const QString accounts[] = {QStringLiteral("现金"), QStringLiteral("银行卡"), QStringLiteral("支付宝")};
    {
        // All inserts go into one transaction and become visible together at commit.
        Transaction tx(db());
        for (int i = 0; i < 92234; ++i)
            db().run(QStringLiteral("INSERT INTO OutTable(BName,ODate,OName,OMoney,AName,FName) VALUES(?,?,?,?,?,?)"),
                     {kBook, QStringLiteral("2025-03-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0')),
                      i % 2 ? QStringLiteral("房租") : QStringLiteral("餐饮"), big - i % 3, accounts[i % 3],
                      i % 5 ? QStringLiteral("爸爸") : QStringLiteral("妈妈")});
        db().run(QStringLiteral("INSERT INTO InTable(BName,IDate,IName,IMoney,AName,FName) VALUES(?,?,?,?,?,?)"),
                 {kBook, QStringLiteral("2025-03-01"), QStringLiteral("工资"), big, accounts[0], QStringLiteral("爸爸")});
        tx.commit();
    }
    // The naive exact sums, read row by row.
    __int128 all = 0, rent = 0;
    QSqlQuery& q = db().run(QStringLiteral("SELECT OMoney, OName FROM OutTable"));
    while (q.next()) {
        all += q.value(0).toLongLong();
        if (q.value(1).toString() == QStringLiteral("房租"))
            rent += q.value(0).toLongLong();
    }
    // The query is finished so its statement is released before the report functions run their own
    // queries.
    q.finish();
    // Guards the premise: if the sum did not pass 2^63, the exact-text checks below would prove
    // nothing.
    ASSERT_TRUE(all > static_cast<__int128>(std::numeric_limits<qint64>::max()));
    const QString total = exactText(all), rentTotal = exactText(rent);
    const ReportFilter march{day("2025-03-01"), day("2025-03-31"), {}, {}, {}};

    const PeriodReport months = periodReport(db(), kBook, PeriodKind::Month, day("2025-03-01"), day("2025-03-31"));
    ASSERT_EQ(months.rows.size(), 1u);
    EXPECT_EQ(months.rows[0].expense.toFixed(), total);
    EXPECT_EQ(months.expenseTotal.toFixed(), total);
    EXPECT_EQ(months.balanceTotal().toFixed(), exactText(big - all));
    // The ratio is a double, so it is compared with a relative tolerance of one part in a million.
    EXPECT_NEAR(months.rows[0].ratio(), double(all) / double(big), 1e-6 * double(all) / double(big));
    EXPECT_EQ(periodReport(db(), kBook, PeriodKind::Year, day("2025-01-01"), day("2025-12-31")).expenseTotal.toFixed(), total);

    const StatisticsReport stats = statisticsReport(db(), kBook, 0, StatisticsSort::AmountDesc, march);
    ASSERT_TRUE(stats.expense.total.has_value());
    EXPECT_EQ(stats.expense.total->toFixed(), total);
    ASSERT_EQ(stats.expense.rows.size(), 2u);
    EXPECT_EQ((stats.expense.rows[0].amount + stats.expense.rows[1].amount).toFixed(), total);
    const GroupedRows analysis = analysisReport(db(), kBook, EntryKind::Expense, 1, march);
    ASSERT_TRUE(analysis.total.has_value());
    EXPECT_EQ(analysis.total->toFixed(), total);
    // Grouping 1 puts all of March in one row here, so that row alone must carry the full total.
    EXPECT_EQ(analysis.rows.at(0).amount.toFixed(), total);

    const CrossTableInfo& byCategory = crossTables()[3];
    const CrossTableReport cross = crossTableReport(db(), kBook, byCategory);
    EXPECT_EQ(cross.grandTotal.toFixed(), total);
    EXPECT_EQ(cross.monthTotals.at(0).toFixed(), total);
    const qsizetype rentColumn = cross.groups.indexOf(QStringLiteral("房租"));
    ASSERT_GE(rentColumn, 0);
    EXPECT_EQ(cross.groupTotals.at(size_t(rentColumn)).toFixed(), rentTotal);
    // There is only one month, so month totals and cells have a single row at index 0.
    EXPECT_EQ(cross.cells.at(0).at(size_t(rentColumn)).toFixed(), rentTotal);

    const DashboardFigures dash = computeDashboard(db(), kBook);
    EXPECT_EQ(dash.expense.toFixed(), total);
    EXPECT_EQ(dash.surplus().toFixed(), exactText(big - all));

    // The sheets and the printed text carry the same exact figures, never a wrapped or negative one.
    auto plain = [](QString fixed) {
        if (fixed.endsWith(QLatin1String(".00")))
            fixed.chop(3);
        else if (fixed.endsWith(u'0'))
            fixed.chop(1);
        return fixed;
    };
    const QList<QStringList> monthRows = ReportSheets::sheetRows(ReportSheets::periodSheet(kBook, months));
    // Row 2, column 4 is the first month's expense amount in the month sheet.
    EXPECT_EQ(monthRows.value(2).value(4), plain(total));
    const QList<QStringList> crossRows = ReportSheets::sheetRows(ReportSheets::crossTableSheet(kBook, byCategory, cross));
    EXPECT_EQ(crossRows.last().last(), plain(total));
}

// ---- account-tool report ----------------------------------------------------

TEST(ToolCommandLine, HelpAndMistakes)
{
    // ACCOUNT_PROGRAM_DIR is supplied by the build as the directory of the built tool.
    const QString tool = QStringLiteral(ACCOUNT_PROGRAM_DIR "/account-tool");
    // Asking for help exits 0 with usage on stdout; no command or an unknown one exits 2 with
    // usage on stderr.
    const struct { QStringList args; int exit; bool usageOut, usageErr; } runs[] = {
        {{QStringLiteral("--help")}, 0, true, false},
        {{QStringLiteral("-h")}, 0, true, false},
        {{}, 2, false, true},
        {{QStringLiteral("nosuch")}, 2, false, true},
    };
    for (const auto& r : runs) {
        QProcess p;
        p.start(tool, r.args);
        ASSERT_TRUE(p.waitForFinished(30000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), r.exit) << r.args.join(' ').toStdString();
        EXPECT_EQ(out.startsWith(QStringLiteral("usage:")) && out.contains(QStringLiteral("account-tool report KIND")),
                  r.usageOut) << out.toStdString();
        EXPECT_EQ(err.contains(QStringLiteral("usage:")), r.usageErr) << err.toStdString();
    }
}

TEST_F(ReportTest, ToolPrintsAndWritesTheSameReport)
{
    income(QStringLiteral("2025-01-05"), 100000);
    expense(QStringLiteral("2025-02-10"), 2550);
    const QString tool = QStringLiteral(ACCOUNT_PROGRAM_DIR "/account-tool");
    QProcess p;
    p.start(tool, {QStringLiteral("report"), QStringLiteral("monthly"), t.path(), QStringLiteral("--book"), kBook,
                   QStringLiteral("--from"), QStringLiteral("2025-01-01"), QStringLiteral("--to"), QStringLiteral("2025-02-28"),
                   QStringLiteral("--csv")});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Starts with a UTF-8 byte-order mark, so spreadsheet programs read the Chinese.
    const QByteArray csv = p.readAllStandardOutput();
    EXPECT_TRUE(csv.startsWith("\xEF\xBB\xBF")) << csv.left(40).toStdString();
    const QStringList lines = QString::fromUtf8(csv).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.value(2), QStringLiteral("1,2025-01,1000,1,0,0,1000,0"));
    EXPECT_EQ(lines.value(4), QStringLiteral("合计,,1000,1,25.5,1,974.5"));

    QTemporaryDir dir;
    const QString xlsx = dir.filePath(QStringLiteral("out.xlsx"));
    p.start(tool, {QStringLiteral("report"), QStringLiteral("expense-by-category"), t.path(), QStringLiteral("--book"),
                   kBook, QStringLiteral("--xlsx"), xlsx});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const auto sheet = inspectXlsx(xlsx);
    ASSERT_TRUE(sheet.has_value());
    // The cross table's months come from the expense table only, so row 3 is February with its
    // 2550 cents in 餐饮, column C.
    EXPECT_EQ(sheet->text(QStringLiteral("C2")), QStringLiteral("餐饮"));
    EXPECT_EQ(sheet->text(QStringLiteral("C3")), QStringLiteral("25.5"));

    // Each of these exits 2: an unknown kind, a missing --book, and a cross-table kind given a
    // date range.
    for (const QStringList& bad : {QStringList{"report", "nosuch", t.path(), "--book", kBook},
                                   QStringList{"report", "monthly", t.path()},
                                   QStringList{"report", "income-by-member", t.path(), "--book", kBook, "--from", "2025-01-01", "--to", "2025-01-02"}}) {
        p.start(tool, bad);
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 2) << bad.join(' ').toStdString();
    }
    p.start(tool, {QStringLiteral("report"), QStringLiteral("monthly"), t.path(), QStringLiteral("--book"), QStringLiteral("无此账簿")});
    ASSERT_TRUE(p.waitForFinished(30000));
    // An unknown book exits 1 and not 2: the arguments are well formed, but the run fails.
    EXPECT_EQ(p.exitCode(), 1);

    // The text shows the share as a percentage; the CSV keeps the ratio.
    expense(QStringLiteral("2025-01-20"), 3214);
    auto monthly = [&](const QStringList& extra) {
        p.start(tool, QStringList{QStringLiteral("report"), QStringLiteral("monthly"), t.path(), QStringLiteral("--book"), kBook,
                                  QStringLiteral("--from"), QStringLiteral("2025-01-01"), QStringLiteral("--to"),
                                  QStringLiteral("2025-01-31")} + extra);
        EXPECT_TRUE(p.waitForFinished(30000));
        return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(2);
    };
    // 3214 cents of expense against 100000 of income is 0.03214; the tab-separated text shows
    // 3.21%, while the CSV keeps the raw ratio.
    EXPECT_EQ(monthly({}), QStringLiteral("1\t2025-01\t1000\t1\t32.14\t1\t967.86\t3.21%"));
    EXPECT_EQ(monthly({QStringLiteral("--csv")}), QStringLiteral("1,2025-01,1000,1,32.14,1,967.86,0.03214"));
}

// Reads CSV as a spreadsheet program does: quoted fields, doubled quotes, line breaks inside quotes.
QList<QStringList> readCsv(const QString& text)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    // A state machine over characters: inside quotes a doubled quote yields one quote, and commas
    // and newlines are kept as text.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row << field;
            field.clear();
        } else if (c == u'\n') {
            // A row is stored only at a newline, so a last line that has no newline after it is
            // not returned.
            rows << (row << field);
            row.clear();
            field.clear();
        } else {
            field += c;
        }
    }
    return rows;
}

TEST_F(ReportTest, ToolCsvStartsNoFormulaAndKeepsNumbers)
{
    // Each name begins with a character that a spreadsheet could take as the start of a formula
    // (=, @, +, -, tab or carriage return).
    const QStringList hostile = {QStringLiteral("=1+1"), QStringLiteral("=HYPERLINK(\"http://x.example\",\"看\")"),
                                 QStringLiteral("@SUM(A1)"), QStringLiteral("+1+2"), QStringLiteral("-3+4"),
                                 QStringLiteral("\t制表"), QStringLiteral("\r回车")};
    for (const QString& name : hostile)
        expense(QStringLiteral("2025-02-10"), -500, name, name);
    expense(QStringLiteral("2025-03-10"), 2550, QStringLiteral("餐饮"));
    const QString tool = QStringLiteral(ACCOUNT_PROGRAM_DIR "/account-tool");
    const QRegularExpression number(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?%?$"));
    for (const char* kind : {"expense-by-category", "expense-by-account", "statistics"}) {
        QProcess p;
        QStringList args{QStringLiteral("report"), QLatin1String(kind), t.path(), QStringLiteral("--book"), kBook, QStringLiteral("--csv")};
        // Statistics is given a date range; the cross-table kinds are run without one, as the
        // earlier test shows they must be.
        if (qstrcmp(kind, "statistics") == 0)
            args << QStringLiteral("--from") << QStringLiteral("2025-01-01") << QStringLiteral("--to") << QStringLiteral("2025-12-31");
        p.start(tool, args);
        ASSERT_TRUE(p.waitForFinished(30000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        const QList<QStringList> rows = readCsv(QString::fromUtf8(p.readAllStandardOutput()));
        QStringList cells;
        for (const QStringList& row : rows)
            cells += row;
        // Any cell that starts with one of those characters has to be a plain number, such as "-5"
        // or "-3.21%".
        for (const QString& cell : cells)
            if (!cell.isEmpty() && QStringLiteral("=+-@\t\r").contains(cell.front()))
                EXPECT_TRUE(number.match(cell).hasMatch()) << kind << ": a formula cell " << cell.toStdString();
        for (const QString& name : hostile)
            EXPECT_TRUE(cells.contains(u'\'' + name)) << kind << ": " << name.toStdString();
        // A name's -500 cents reads -5; seven of them together read -35, depending on how the
        // report adds the rows.
        EXPECT_TRUE(cells.contains(QStringLiteral("-5")) || cells.contains(QStringLiteral("-35"))) << kind << " keeps negative amounts as numbers";
    }
}

} // namespace
