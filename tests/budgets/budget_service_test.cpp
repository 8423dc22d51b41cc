// Budgets on a real book (file or server): amounts that hold from their month
// on, bad input refused whole, a change by another program never lost, the
// figures against plain SQL sums, and each warning given once.

#include "budgets/budget_service.h"
#include "bookkeeping/entry_service.h"
#include "books/book_check_service.h"
#include "data/schema.h"
#include "masterdata/name_list_service.h"
#include "support/qstring_print.h"
#include "support/statement_log.h"
#include "support/test_database.h"

#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

QString S(const char* s) { return QString::fromUtf8(s); }

struct Budgets : ::testing::Test {
    TestDatabase t;
    BudgetService budgets{t.dm()};

    void SetUp() override
    {
        Transaction tx(t.db());
        for (const char* m : {"爸爸", "妈妈"})
            t.dm().NewFamily(S(m));
        t.dm().NewAccount(S("现金"), S("爸爸"));
        for (const char* c : {"餐饮", "交通", "购物", "Car"})
            t.dm().mySaveNew(NameList::Expense, S(c));
        t.dm().mySaveNew(NameList::Income, S("工资"));
        tx.commit();
    }

    void spend(const QString& date, const char* category, const QString& amount, const char* member = "爸爸")
    {
        ASSERT_FALSE(EntryService(t.dm(), EntryKind::Expense).add({date, S(category), amount, S("现金"), {}, S(member), {}}));
    }

    BudgetLine line(const char* category, QDate month, const QString& member = {}, EntryKind kind = EntryKind::Expense)
    {
        for (const BudgetLine& l : budgets.lines(kind, member, month))
            if (l.category == S(category))
                return l;
        ADD_FAILURE() << "no line " << category;
        return {};
    }

    // Sets one budget as the window does: from the line it read.
    std::optional<Refusal> set(const char* category, QDate month, const QString& amount, bool everyMonth = true,
                               bool carry = false, const QString& member = {}, EntryKind kind = EntryKind::Expense)
    {
        const BudgetLine seen = line(category, month, member, kind);
        return budgets.save(kind, member, month, {{S(category), amount, everyMonth, carry, seen}});
    }

    // The month's expense of a category, summed by plain SQL (all members, or one).
    qint64 naiveSpent(const char* category, QDate month, const char* member = nullptr)
    {
        const QString from = QDate(month.year(), month.month(), 1).toString(Qt::ISODate);
        const QString to = QDate(month.year(), month.month(), 1).addMonths(1).toString(Qt::ISODate);
        QString sql = QStringLiteral("SELECT coalesce(sum(OMoney), 0) FROM OutTable WHERE BName=? AND OName=? AND ODate>=? AND ODate<?");
        QVariantList params{t.state().CurrentBookName, S(category), from, to};
        if (member) {
            sql += QStringLiteral(" AND FName=?");
            params << S(member);
        }
        return t.db().scalar(sql, params).toLongLong();
    }
};

TEST_F(Budgets, AnAmountHoldsFromItsMonthOnUntilChangedAndAMonthOnlyOneForItsMonth)
{
    const QDate jan(2025, 1, 10), feb(2025, 2, 1), mar(2025, 3, 31), jun(2025, 6, 5);
    ASSERT_FALSE(set("餐饮", jan, QStringLiteral("600")));
    ASSERT_FALSE(set("交通", jan, QStringLiteral("800.5")));
    ASSERT_FALSE(set("餐饮", mar, QStringLiteral("450"), /*everyMonth*/ false));
    ASSERT_FALSE(set("交通", mar, QStringLiteral("900")));

    struct Case { const char* category; QDate month; qint64 cents; bool ownRow; };
    const Case cases[] = {
        {"餐饮", QDate(2024, 12, 1), 0, false}, {"餐饮", jan, 60000, true}, {"餐饮", feb, 60000, false},
        {"餐饮", mar, 45000, true},  // this month only
        {"餐饮", jun, 60000, false}, // back to the amount set for every month
        {"交通", feb, 80050, false}, {"交通", mar, 90000, true}, {"交通", jun, 90000, false},
        {"购物", jun, 0, false},
    };
    for (const Case& c : cases) {
        const BudgetLine l = line(c.category, c.month);
        EXPECT_EQ(l.amount.cents(), c.cents) << c.category << " " << c.month.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(l.setThisMonth, c.ownRow) << c.category << " " << c.month.toString(Qt::ISODate).toStdString();
    }
    // Stored as written: one row per change, cents, the month as yyyy-mm.
    EXPECT_EQ(joinedRows(t.db(), QStringLiteral("SELECT theType || ' ' || theMonth || ' ' || BMoney || ' ' || EveryMonth FROM Budget "
                                                "ORDER BY theMonth, ID")),
              S("餐饮 2025-01 60000 1,交通 2025-01 80050 1,餐饮 2025-03 45000 0,交通 2025-03 90000 1"));

    // 0 from a month on ends the budget there; 0 where nothing was set writes nothing.
    ASSERT_FALSE(set("餐饮", jun, QStringLiteral("0")));
    EXPECT_EQ(line("餐饮", jun).amount.cents(), 0);
    EXPECT_EQ(line("餐饮", QDate(2025, 9, 1)).amount.cents(), 0);
    EXPECT_EQ(line("餐饮", feb).amount.cents(), 60000);
    const QString before = t.dump();
    ASSERT_FALSE(set("购物", jun, QString()));
    ASSERT_FALSE(set("交通", jun, QStringLiteral("900.00")));   // the same amount as in force
    EXPECT_EQ(t.dump(), before);

    // Income categories are targets of their own kind; member budgets stand apart.
    ASSERT_FALSE(set("工资", jan, QStringLiteral("12000"), true, false, {}, EntryKind::Income));
    ASSERT_FALSE(set("餐饮", jan, QStringLiteral("200"), true, false, S("妈妈")));
    EXPECT_EQ(line("工资", feb, {}, EntryKind::Income).amount.cents(), 1200000);
    EXPECT_EQ(line("餐饮", feb, S("妈妈")).amount.cents(), 20000);
    EXPECT_EQ(line("餐饮", feb).amount.cents(), 60000);
    EXPECT_EQ(line("交通", feb, S("妈妈")).amount.cents(), 0);
}

TEST_F(Budgets, BadAmountsDeletedCategoriesAndOtherProgramsChangesWriteNothing)
{
    const QDate month(2025, 4, 1);
    ASSERT_FALSE(set("交通", month, QStringLiteral("300")));
    struct Case { const char* typed; const char* message; };
    const Case refused[] = {
        {"abc", "“餐饮”的预算金额格式错误！请重新录入！请只输入数字和小数点！"},
        {"1.234", "“餐饮”的预算金额格式错误！请重新录入！"},
        {"1234567890123", "“餐饮”的预算金额格式错误！请重新录入！"},   // 13 integer digits
        {"-5", "“餐饮”的预算金额 不能小于零！"},
    };
    const QString before = t.dump();
    for (const Case& c : refused) {
        // The good change in the same save is not written either.
        const auto r = budgets.save(EntryKind::Expense, {}, month,
                                    {{S("交通"), QStringLiteral("500"), true, false, line("交通", month)},
                                     {S("餐饮"), S(c.typed), true, false, line("餐饮", month)}});
        ASSERT_TRUE(r) << c.typed;
        EXPECT_EQ(r->message, S(c.message));
        EXPECT_EQ(r->index, 1);
        EXPECT_EQ(t.dump(), before) << c.typed;
    }
    // The largest amount a field takes is a budget.
    ASSERT_FALSE(set("购物", month, QStringLiteral("999999999999.99")));
    EXPECT_EQ(line("购物", month).amount.cents(), Money::kMaxCents);

    // A category deleted while the window showed it.
    const BudgetLine seen = line("餐饮", month);
    writeOnce(t.db(), QStringLiteral("DELETE FROM OutD WHERE OName=?"), {S("餐饮")});
    const QString withoutCategory = t.dump();
    const auto gone = budgets.save(EntryKind::Expense, {}, month, {{S("餐饮"), QStringLiteral("100"), true, false, seen}});
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->message, S("支出类别“餐饮”已被删除，预算没有保存。"));
    EXPECT_EQ(t.dump(), withoutCategory);

    // Another program changes the same budget after this one read it: its
    // change stays, this one is told.
    const BudgetLine read = line("交通", month);
    {
        Database other(t.path());
        ProgramState state = t.state();
        TfrmDM dm(other, state);
        BudgetService theirs(dm);
        BudgetLine theirSeen;
        for (const BudgetLine& l : theirs.lines(EntryKind::Expense, {}, month))
            if (l.category == S("交通"))
                theirSeen = l;
        ASSERT_FALSE(theirs.save(EntryKind::Expense, {}, month, {{S("交通"), QStringLiteral("350"), true, false, theirSeen}}));
    }
    const QString afterTheirs = t.dump();
    const auto told = budgets.save(EntryKind::Expense, {}, month, {{S("交通"), QStringLiteral("320"), true, false, read}});
    ASSERT_TRUE(told);
    EXPECT_EQ(told->message, S("“交通”的预算刚被其他程序改为 350.00，您的修改没有保存。请看过新的预算后再改。"));
    EXPECT_EQ(t.dump(), afterTheirs);
    EXPECT_EQ(line("交通", month).amount.cents(), 35000);
    // Read again, the change goes through.
    ASSERT_FALSE(set("交通", month, QStringLiteral("320")));
    EXPECT_EQ(line("交通", month).amount.cents(), 32000);
}

TEST_F(Budgets, TheStatusLineAndEachWarningOncePerThresholdAndMonth)
{
    const QDate may(2025, 5, 3);
    ASSERT_FALSE(set("餐饮", may, QStringLiteral("600")));
    ASSERT_FALSE(set("交通", may, QStringLiteral("100")));
    ASSERT_FALSE(set("购物", may, QStringLiteral("1000")));
    ASSERT_FALSE(set("餐饮", may, QStringLiteral("100"), true, false, S("妈妈")));

    struct Step { const char* date; const char* category; const char* amount; const char* member; const char* status; QStringList messages; };
    const Step steps[] = {
        {"2025-05-03", "餐饮", "300", "爸爸", "餐饮：本月已用 300.00 / 600.00（50%）", {}},
        // A booking of another month does not count for May.
        {"2025-04-30", "餐饮", "900", "爸爸", "", {}},
        {"2025-05-04", "餐饮", "180", "爸爸", "餐饮：本月已用 480.00 / 600.00（80%）",
         {S("餐饮：本月已用 480.00 / 600.00（80%），已用到预算的 80%。")}},
        {"2025-05-05", "餐饮", "10", "爸爸", "餐饮：本月已用 490.00 / 600.00（81%）", {}},
        // A refund lowers what was used, as in the monthly report.
        {"2025-05-06", "餐饮", "-40", "爸爸", "餐饮：本月已用 450.00 / 600.00（75%）", {}},
        {"2025-05-07", "餐饮", "200", "爸爸", "餐饮：本月已用 650.00 / 600.00（108%）",
         {S("餐饮：本月已用 650.00 / 600.00（108%），已超出本月预算！")}},
        {"2025-05-08", "餐饮", "5", "爸爸", "餐饮：本月已用 655.00 / 600.00（109%）", {}},
        // Past both thresholds at once: one message.
        {"2025-05-09", "交通", "100", "爸爸", "交通：本月已用 100.00 / 100.00（100%）", {S("交通：本月已用 100.00 / 100.00（100%），本月预算已用完！")}},
        // The member's own budget beside the household's.
        {"2025-05-10", "餐饮", "85", "妈妈", "餐饮：本月已用 740.00 / 600.00（123%）　餐饮（妈妈）：本月已用 85.00 / 100.00（85%）",
         {S("餐饮（妈妈）：本月已用 85.00 / 100.00（85%），已用到预算的 80%。")}},
        {"2025-05-11", "Car", "50", "爸爸", "", {}},
        // June starts afresh.
        {"2025-06-01", "餐饮", "500", "爸爸", "餐饮：本月已用 500.00 / 600.00（83%）", {S("餐饮：本月已用 500.00 / 600.00（83%），已用到预算的 80%。")}},
    };
    for (const Step& s : steps) {
        spend(S(s.date), s.category, S(s.amount), s.member);
        const QDate day = QDate::fromString(S(s.date), Qt::ISODate);
        const BookingBudgetNote note = budgets.afterBooking(EntryKind::Expense, S(s.category), S(s.member), day);
        EXPECT_EQ(note.status, S(s.status)) << s.date;
        EXPECT_EQ(note.messages, s.messages) << s.date;
        // The figure is the plain sum of the month.
        if (S(s.status).startsWith(S(s.category)) && S(s.member) == S("爸爸")) {
            EXPECT_TRUE(note.status.contains(Money::fromCents(naiveSpent(s.category, day)).toDisplay())) << s.date;
        }
    }
    // Below a threshold, the figure after a save is one statement.
    if (testServer().isEmpty()) {
        // Past a threshold told before as well.
        spend(QStringLiteral("2025-06-02"), "餐饮", QStringLiteral("1"));
        spend(QStringLiteral("2025-06-02"), "交通", QStringLiteral("10"));
        StatementLog log(t.db());
        EXPECT_EQ(budgets.afterBooking(EntryKind::Expense, S("餐饮"), S("爸爸"), QDate(2025, 6, 2)).status,
                  S("餐饮：本月已用 501.00 / 600.00（83%）"));
        EXPECT_EQ(budgets.afterBooking(EntryKind::Expense, S("交通"), S("爸爸"), QDate(2025, 6, 2)).status,
                  S("交通：本月已用 10.00 / 100.00（10%）"));
        EXPECT_EQ(log.statements.size(), 2) << log.statements.join(u'\n').toStdString();
    }
    // Asked again (another program's booking, a second window): nothing new to tell.
    EXPECT_TRUE(budgets.afterBooking(EntryKind::Expense, S("餐饮"), S("爸爸"), QDate(2025, 5, 12)).messages.isEmpty());
    // Income targets never warn.
    ASSERT_FALSE(set("工资", may, QStringLiteral("10"), true, false, {}, EntryKind::Income));
    const BookingBudgetNote income = budgets.afterBooking(EntryKind::Income, S("工资"), S("爸爸"), may);
    EXPECT_TRUE(income.status.isEmpty());
    EXPECT_TRUE(income.messages.isEmpty());
}

TEST_F(Budgets, WhatIsLeftMovesIntoTheNextMonthWhenCarried)
{
    ASSERT_FALSE(set("餐饮", QDate(2025, 1, 1), QStringLiteral("600"), true, /*carry*/ true));
    spend(QStringLiteral("2025-01-15"), "餐饮", QStringLiteral("400"));   // 200 left
    spend(QStringLiteral("2025-02-15"), "餐饮", QStringLiteral("900"));   // 800 available, overspent
    spend(QStringLiteral("2025-03-15"), "餐饮", QStringLiteral("100"));   // nothing carried in
    EXPECT_EQ(line("餐饮", QDate(2025, 1, 1)).carried.cents(), 0);
    EXPECT_EQ(line("餐饮", QDate(2025, 2, 1)).carried.cents(), 20000);
    EXPECT_EQ(line("餐饮", QDate(2025, 2, 1)).available(), MoneyTotal(Money::fromCents(80000)));
    EXPECT_EQ(line("餐饮", QDate(2025, 3, 1)).carried.cents(), 0);
    EXPECT_EQ(line("餐饮", QDate(2025, 4, 1)).carried.cents(), 50000);
    // The status line after a save counts what was carried in.
    EXPECT_EQ(budgets.afterBooking(EntryKind::Expense, S("餐饮"), S("爸爸"), QDate(2025, 2, 15)).status,
              S("餐饮：本月已用 900.00 / 800.00（112%）"));
    // Carry switched off from April: nothing moves into May.
    ASSERT_FALSE(set("餐饮", QDate(2025, 4, 1), QStringLiteral("600"), true, false));
    EXPECT_EQ(line("餐饮", QDate(2025, 5, 1)).carried.cents(), 0);
    EXPECT_EQ(line("餐饮", QDate(2025, 4, 1)).carried.cents(), 50000);
}

// Every row of a year's report against plain SQL sums of its month,
// category and member, and the totals against the rows and the year's sum.
void expectSumsAsPlainSql(Budgets& b, const BudgetReport& r)
{
    ASSERT_EQ(r.monthTotals.size(), 12u);
    MoneyTotal actual;
    for (const BudgetReportRow& row : r.rows) {
        const QDate month = QDate::fromString(row.month + QStringLiteral("-01"), Qt::ISODate);
        const QByteArray category = row.category.toUtf8();
        const QByteArray member = row.member.toUtf8();
        EXPECT_EQ(row.actual, MoneyTotal(Money::fromCents(b.naiveSpent(category.constData(), month, row.member.isEmpty() ? nullptr : member.constData()))))
            << (row.month + u' ' + row.category + u' ' + row.member).toStdString();
        if (row.member.isEmpty())
            actual += row.actual;
    }
    EXPECT_EQ(r.actualTotal, actual);
    const qint64 yearSum = b.t.db().scalar(QStringLiteral("SELECT sum(OMoney) FROM OutTable WHERE ODate>='2025-01-01' AND ODate<'2026-01-01'")).toLongLong();
    EXPECT_EQ(r.actualTotal, MoneyTotal(Money::fromCents(yearSum)));
}

TEST_F(Budgets, TheReportSumsAsPlainSqlDoes)
{
    ASSERT_FALSE(set("餐饮", QDate(2024, 11, 1), QStringLiteral("600")));
    ASSERT_FALSE(set("交通", QDate(2025, 2, 1), QStringLiteral("300")));
    int n = 0;
    for (int month = 1; month <= 12; ++month)
        for (const char* c : {"餐饮", "交通", "购物", "Car"}) {
            const QString day = QDate(2025, month, 1 + (n * 7) % 28).toString(Qt::ISODate);
            spend(day, c, QString::number(37 + (n * 53) % 400) + QStringLiteral(".25"), n % 3 ? "爸爸" : "妈妈");
            ++n;
        }
    // Several on one day and category, on the first and the last day of a month.
    for (const char* day : {"2025-04-01", "2025-04-01", "2025-04-30", "2025-04-30", "2025-05-01"})
        spend(S(day), "餐饮", QStringLiteral("10.01"), "妈妈");
    spend(QStringLiteral("2025-03-31"), "餐饮", QStringLiteral("-12.5"));   // a refund
    spend(QStringLiteral("2024-12-31"), "餐饮", QStringLiteral("99"));      // the year before
    spend(QStringLiteral("2026-01-01"), "餐饮", QStringLiteral("99"));      // the year after
    // Household budgets only, then members' too: both ways of summing.
    expectSumsAsPlainSql(*this, budgets.report(EntryKind::Expense, QDate(2025, 1, 1), 12));
    ASSERT_FALSE(set("购物", QDate(2025, 1, 1), QStringLiteral("100"), true, false, S("妈妈")));
    ASSERT_FALSE(set("购物", QDate(2025, 1, 1), QStringLiteral("50"), true, false, S("爸爸")));

    const BudgetReport r = budgets.report(EntryKind::Expense, QDate(2025, 1, 1), 12);
    expectSumsAsPlainSql(*this, r);
    // Budgets: 600 a month for 餐饮, 300 from February for 交通, and for 购物
    // the sum of its members' (no household amount): 150.
    EXPECT_EQ(r.budgetTotal, MoneyTotal(Money::fromCents(12 * 60000 + 11 * 30000 + 12 * 15000)));
    for (const BudgetReportRow& row : r.rows) {
        if (row.month == QStringLiteral("2025-01") && row.category == S("交通")) {
            EXPECT_TRUE(row.budget.isZero());
        }
    }
    // account-tool prints the same figures (CSV: number, month, category,
    // member, budget, actual, difference, share).
    QProcess tool;
    tool.start(QStringLiteral(ACCOUNT_PROGRAM_DIR "/account-tool"),
               {QStringLiteral("report"), QStringLiteral("budget"), t.path(), QStringLiteral("--book"), t.state().CurrentBookName,
                QStringLiteral("--from"), QStringLiteral("2025-01-01"), QStringLiteral("--to"), QStringLiteral("2025-12-31"),
                QStringLiteral("--csv")});
    ASSERT_TRUE(tool.waitForFinished(60000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    int checked = 0;
    for (const QString& line : QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n')) {
        const QStringList cells = line.split(u',');
        if (cells.size() < 7 || !QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}$")).match(cells[1]).hasMatch())
            continue;
        const QDate month = QDate::fromString(cells[1] + QStringLiteral("-01"), Qt::ISODate);
        const QByteArray category = cells[2].toUtf8(), member = cells[3].toUtf8();
        const bool household = cells[3] == householdCaption();
        EXPECT_EQ(Money::parse(cells[5])->cents(), naiveSpent(category.constData(), month, household ? nullptr : member.constData()))
            << line.toStdString();
        ++checked;
    }
    EXPECT_EQ(checked, int(r.rows.size()));

    // The dashboard's glance of March: the budgeted categories only.
    const BudgetGlance g = budgets.glance(QDate(2025, 3, 20));
    EXPECT_EQ(g.budget, MoneyTotal(Money::fromCents(60000 + 30000 + 15000)));
    EXPECT_EQ(g.spent, MoneyTotal(Money::fromCents(naiveSpent("餐饮", QDate(2025, 3, 1)) + naiveSpent("交通", QDate(2025, 3, 1)) +
                                                   naiveSpent("购物", QDate(2025, 3, 1)))));
    ASSERT_EQ(g.nearest.size(), 3u);
    for (size_t i = 1; i < g.nearest.size(); ++i)
        EXPECT_GE(g.nearest[i - 1].spent.toDouble() / g.nearest[i - 1].budget.toDouble(),
                  g.nearest[i].spent.toDouble() / g.nearest[i].budget.toDouble());
}

TEST_F(Budgets, RenamesCarryBudgetsAndDeletesAskAndRemoveThem)
{
    ASSERT_FALSE(set("餐饮", QDate(2025, 1, 1), QStringLiteral("600")));
    ASSERT_FALSE(set("餐饮", QDate(2025, 1, 1), QStringLiteral("100"), true, false, S("妈妈")));
    spend(QStringLiteral("2025-01-02"), "餐饮", QStringLiteral("90"), "妈妈");
    ASSERT_EQ(budgets.afterBooking(EntryKind::Expense, S("餐饮"), S("妈妈"), QDate(2025, 1, 2)).messages.size(), 1);

    NameListService expense(t.dm(), NameKind::Expense), family(t.dm(), NameKind::Family);
    const qint64 id = t.db().scalar(QStringLiteral("SELECT ID FROM OutD WHERE OName=?"), {S("餐饮")}).toLongLong();
    NameRow row{id, S("吃饭"), {}, {}, {}, {}};
    ASSERT_FALSE(expense.update(S("餐饮"), row));
    EXPECT_EQ(line("吃饭", QDate(2025, 3, 1)).amount.cents(), 60000);
    EXPECT_EQ(line("吃饭", QDate(2025, 3, 1), S("妈妈")).amount.cents(), 10000);
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT count(*) FROM BudgetNotice WHERE theType=?"), {S("吃饭")}).toInt(), 1);
    EXPECT_EQ(expense.budgetCount(S("吃饭")), 2);
    EXPECT_EQ(family.budgetCount(S("妈妈")), 1);

    // A member renamed keeps the budget, deleted takes it along; records keep their names.
    const qint64 mum = t.db().scalar(QStringLiteral("SELECT ID FROM SFamily WHERE FName=?"), {S("妈妈")}).toLongLong();
    family.remove(mum);
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT count(*) FROM Budget WHERE FName<>''")).toInt(), 0);
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT count(*) FROM BudgetNotice")).toInt(), 0);
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT count(*) FROM OutTable WHERE FName=?"), {S("妈妈")}).toInt(), 1);
    expense.remove(id);
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT count(*) FROM Budget")).toInt(), 0);
    EXPECT_EQ(BookCheckService(t.db()).check().filter(S("预算")), QStringList());
}

TEST_F(Budgets, TheBookCheckFindsBudgetsOfMissingNamesAndBeyondTheLimit)
{
    writeOnce(t.db(), QStringLiteral("INSERT INTO Budget(BName, theT, theType, FName, theMonth, BMoney, EveryMonth) VALUES(?,?,?,?,?,?,1)"),
              {t.state().CurrentBookName, QStringLiteral("OutD"), S("无此类别"), QString(), QStringLiteral("2025-01"), 100});
    writeOnce(t.db(), QStringLiteral("INSERT INTO Budget(BName, theT, theType, FName, theMonth, BMoney, EveryMonth) VALUES(?,?,?,?,?,?,1)"),
              {t.state().CurrentBookName, QStringLiteral("InD"), S("工资"), S("外人"), QStringLiteral("2025-01"), Money::kMaxCents + 1});
    const QStringList found = BookCheckService(t.db()).check();
    EXPECT_TRUE(found.contains(S("账簿“家庭账簿”：1 条预算使用的支出类别“无此类别”不在支出类别列表中"))) << found.join(u'\n').toStdString();
    EXPECT_TRUE(found.contains(S("账簿“家庭账簿”：1 条预算使用的家庭成员“外人”不在家庭成员列表中"))) << found.join(u'\n').toStdString();
    EXPECT_EQ(found.filter(S("预算的金额")).size(), 1) << found.join(u'\n').toStdString();
    // Only these: an income budget of 工资 is not a missing expense category.
    EXPECT_EQ(found.filter(S("预算")).size(), 3) << found.join(u'\n').toStdString();
}

TEST(BudgetTables, OlderFilesGainThemWithTheirIndexesOnOpen)
{
    if (!testServer().isEmpty())
        GTEST_SKIP() << "server databases are made whole by this version";
    TestDatabase t(QString{});
    const QString older = t.folder() + QStringLiteral("/older.hlx");
    Database::create(older);
    {
        Database db(older);
        db.execScript(QStringLiteral("DROP TABLE BudgetNotice; DROP TABLE Budget"));
        EXPECT_TRUE(db.check().isEmpty()) << db.check().join(QStringLiteral("\n")).toStdString();
    }
    Database db(older);
    db.addMissingTables();
    db.addMissingIndexes();
    const QString schema = QStringLiteral("SELECT group_concat(sql, ';') FROM (SELECT sql FROM sqlite_master WHERE tbl_name IN "
                                          "('Budget','BudgetNotice') ORDER BY name)");
    EXPECT_EQ(db.scalar(schema).toString(), t.db().scalar(schema).toString());
    EXPECT_TRUE(db.scalar(schema).toString().contains(QStringLiteral("CREATE UNIQUE INDEX Budget_Key")));
}

} // namespace
