// Plans on a real data file: the occurrence dates of every repetition, the
// checks of a new plan, a save that stores all its rows or none, deletes, and
// executions that write record, balance and journal together.

#include "plans/plan_service.h"
#include "support/qstring_print.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

// Makes every insert into `table` whose new row meets `condition` fail inside
// the engine, on either engine.
void failInsertsWhen(Database& db, const QString& name, const QString& table, const QString& condition)
{
    // On a server, a PL/pgSQL function that raises an error is created or replaced, and the named
    // trigger calls it for rows meeting the condition. On a local file, a temporary trigger aborts
    // those inserts. The condition is SQL over NEW and is pasted in unquoted.
    if (db.onServer())
        db.execScript(QStringLiteral("CREATE OR REPLACE FUNCTION forced_failure() RETURNS trigger LANGUAGE plpgsql AS"
                                     " $f$BEGIN RAISE EXCEPTION 'forced failure'; END$f$;"
                                     " CREATE TRIGGER %1 BEFORE INSERT ON %2 FOR EACH ROW WHEN (%3) EXECUTE FUNCTION forced_failure();")
                          .arg(name, table, condition));
    else
        db.execScript(QStringLiteral("CREATE TEMP TRIGGER %1 BEFORE INSERT ON %2 WHEN %3 BEGIN SELECT RAISE(ABORT, 'forced failure'); END;")
                          .arg(name, table, condition));
}

// Parses yyyy-MM-dd text. Any other form gives an invalid date.
QDate d(const char* text) { return QDate::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd")); }

QStringList texts(const QList<QDate>& dates)
{
    QStringList out;
    for (const QDate& x : dates)
        out << x.toString(QStringLiteral("yyyy-MM-dd"));
    return out;
}

struct DatesCase {
    const char* what;
    PlanRule rule;
    const char* start;
    const char* end;
    QStringList expected;
};

QStringList L(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* s : items)
        out << QString::fromLatin1(s);
    return out;
}

// Steps through months by a single month index. For example, months(2024, 2, 13, 20) starts at
// index 2024*12+1, which is 2024-02-20, and its thirteenth entry is 2025-02-20. The day is not
// clamped, so callers only pass days that every month has.
QStringList months(int fromYear, int fromMonth, int count, int day, int step = 1)
{
    QStringList out;
    for (int i = 0; i < count; ++i) {
        const int m = fromYear * 12 + fromMonth - 1 + i * step;
        out << QStringLiteral("%1-%2-%3").arg(m / 12).arg(m % 12 + 1, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0'));
    }
    return out;
}

TEST(PlanDates, EveryRepetition)
{
    using R = PlanRepeat;
    // Whole lists are compared, so each case pins its first and last date as well as every date
    // between them. For example, every 7 days from 01-10 starts at 01-17 and ends at 02-14, past
    // the 02-10 end.
    const DatesCase cases[] = {
        {"every day", {R::Daily}, "2024-01-10", "2024-01-14", L({"2024-01-10", "2024-01-11", "2024-01-12", "2024-01-13", "2024-01-14"})},
        {"every 7 days, the last after the end", {R::EveryNDays, 7}, "2024-01-10", "2024-02-10",
         L({"2024-01-17", "2024-01-24", "2024-01-31", "2024-02-07", "2024-02-14"})},
        {"every month on the 20th for a year", {R::Monthly, 7, 20}, "2024-01-10", "2025-01-10", months(2024, 2, 13, 20)},
        {"every month on the 5th", {R::Monthly, 7, 5}, "2024-01-10", "2024-04-10", L({"2024-02-05", "2024-03-05", "2024-04-05"})},
        {"every year on 01-20", {R::Yearly, 7, 20, 1}, "2024-01-10", "2029-01-10",
         L({"2025-01-20", "2026-01-20", "2027-01-20", "2028-01-20", "2029-01-20", "2030-01-20"})},
        {"every 3 months on the 20th", {R::EveryKMonths, 7, 20, 1, 3}, "2024-01-10", "2025-01-10",
         L({"2024-04-20", "2024-07-20", "2024-10-20", "2025-01-20"})},
        {"every day through a leap February", {R::Daily}, "2024-02-27", "2024-03-01",
         L({"2024-02-27", "2024-02-28", "2024-02-29", "2024-03-01"})},
        {"every day through a plain February", {R::Daily}, "2023-02-27", "2023-03-01", L({"2023-02-27", "2023-02-28", "2023-03-01"})},
        {"the 28th through February", {R::Monthly, 7, 28}, "2024-01-10", "2024-03-10", L({"2024-02-28", "2024-03-28"})},
        {"the 28th from a month end over the year end", {R::Monthly, 7, 28}, "2024-12-31", "2025-02-28",
         L({"2025-01-28", "2025-02-28"})},
        {"February 28th yearly over a leap year", {R::Yearly, 7, 28, 2}, "2023-03-01", "2025-03-01",
         L({"2024-02-28", "2025-02-28", "2026-02-28"})},
        {"every 12 months, just short of a year", {R::EveryKMonths, 7, 20, 1, 12}, "2024-01-10", "2024-12-31", L({"2025-01-20"})},
        {"every 31 days over a leap day", {R::EveryNDays, 31}, "2024-01-31", "2024-03-01", L({"2024-03-02"})},
        {"one day, every 7 days", {R::EveryNDays, 7}, "2024-01-10", "2024-01-11", L({"2024-01-17"})},
        {"one day, monthly", {R::Monthly, 7, 1}, "2024-01-31", "2024-02-01", L({"2024-02-01"})},
    };
    // The case description is attached to any mismatch, so a failure names its case.
    for (const DatesCase& c : cases)
        EXPECT_EQ(texts(planDates(c.rule, d(c.start), d(c.end))), c.expected) << c.what;
}

// Each test gets its own database, seeded with one member, two accounts and one name in each list
// the plans draw on.
struct Plans : ::testing::Test {
    TestDatabase t;
    PlanService plans{t.dm()};

    // All the seed names commit in one transaction before any test code runs.
    void SetUp() override
    {
        Transaction tx(t.db());
        t.dm().NewFamily(QStringLiteral("爸爸"));
        for (const char* a : {"现金", "银行卡"})
            t.dm().NewAccount(QString::fromUtf8(a), QStringLiteral("爸爸"));
        t.dm().mySaveNew(NameList::Income, QStringLiteral("工资"));
        t.dm().mySaveNew(NameList::Expense, QStringLiteral("水电"));
        t.dm().mySaveNew(NameList::Contact, QStringLiteral("老王"));
        t.dm().mySaveNew(NameList::Investment, QStringLiteral("股票"));
        tx.commit();
    }

    // Returns a plan that passes every check: three days, from 2024-01-10 to 2024-01-12. The
    // remark holds quotes to show that it is stored literally.
    PlanFields fields(EntryKind kind, const QString& name, const QString& amount = QStringLiteral("100"))
    {
        PlanFields f;
        f.kind = kind;
        f.name = name;
        f.amount = amount;
        f.account = QStringLiteral("现金");
        f.member = QStringLiteral("爸爸");
        f.remark = QStringLiteral("房租'按月'");
        f.start = d("2024-01-10");
        f.end = d("2024-01-12");
        return f;
    }

    qint64 count(const QString& sql, const QVariantList& params = {}) { return t.db().scalar(sql, params).toLongLong(); }

    // A waiting plan inserted as the new-plan dialog stores it.
    qint64 waiting(const QString& type, const QString& date, const QString& name, qint64 cents, const QString& book = {},
                   const QString& account = QStringLiteral("现金"), const QString& remark = {})
    {
        Transaction tx(t.db());
        t.db().run(QStringLiteral("INSERT INTO UPlan(BName,PType,PDate,PName,PMoney,AName,FName,PState,Remark) "
                                  "VALUES(?,?,?,?,?,?,'爸爸','否',?)"),
                   {book.isEmpty() ? t.state().CurrentBookName : book, type, date, name, cents, account, remark});
        const qint64 id = t.db().lastInsertId();
        tx.commit();
        return id;
    }

    // Every account's balance equals its opening amount plus its journal.
    void expectBalancesMatchJournal()
    {
        // COALESCE gives 0 for an account with no journal rows, so such an account must hold 0.
        QSqlQuery& q = t.db().run(QStringLiteral(
            "SELECT a.AName, a.AMoney, COALESCE((SELECT sum(theIn - theOut) FROM UList u WHERE u.BName=a.BName AND u.AName=a.AName), 0) "
            "FROM SAccount a WHERE a.BName=?"),
            {t.state().CurrentBookName});
        while (q.next())
            EXPECT_EQ(q.value(1).toLongLong(), q.value(2).toLongLong()) << q.value(0).toString().toStdString();
        // Releases the shared query before the next statement on this connection.
        q.finish();
    }
};

// Each case breaks one field, or two to show which check comes first. The refusal must carry the
// expected message and the field to focus.
TEST_F(Plans, ChecksInOrderAndNothingWritten)
{
    struct Case { const char* what; std::function<void(PlanFields&)> change; const char* message; InputField field; };
    const Case cases[] = {
        {"no income category", [](PlanFields& f) { f.name.clear(); }, "请选择 收入类别！", InputField::Category},
        {"no investment category", [](PlanFields& f) { f.kind = EntryKind::Investment; f.name.clear(); }, "请选择 投资类别！", InputField::Category},
        {"no creditor", [](PlanFields& f) { f.kind = EntryKind::Debt; f.name.clear(); }, "请选择 债权人！", InputField::Category},
        {"zero amount is none", [](PlanFields& f) { f.amount = QStringLiteral("0."); }, "金额不能为空！请重新录入！", InputField::Amount},
        {"empty amount before no account", [](PlanFields& f) { f.amount.clear(); f.account.clear(); }, "金额不能为空！请重新录入！", InputField::Amount},
        {"no amount", [](PlanFields& f) { f.amount = QStringLiteral("1..2"); }, "金额格式错误！请重新录入！", InputField::Amount},
        {"three decimals", [](PlanFields& f) { f.amount = QStringLiteral("1.234"); }, "金额格式错误！请重新录入！", InputField::Amount},
        {"no account", [](PlanFields& f) { f.account.clear(); }, "请选择 账户名称！", InputField::Account},
        {"no member", [](PlanFields& f) { f.member.clear(); }, "请选择 家庭成员！", InputField::Member},
        {"end on the start", [](PlanFields& f) { f.end = f.start; }, "结束日期 不能小于或等于 开始日期，请重新选择日期！", InputField::Date},
    };
    for (const Case& c : cases) {
        PlanFields f = fields(EntryKind::Income, QStringLiteral("工资"));
        c.change(f);
        const auto refusal = plans.create(f);
        ASSERT_TRUE(refusal) << c.what;
        EXPECT_EQ(refusal->message, QString::fromUtf8(c.message)) << c.what;
        EXPECT_EQ(refusal->field, c.field) << c.what;
    }
    // No refused plan has written a single row.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM UPlan")), 0);
}

TEST_F(Plans, SaveStoresEveryOccurrenceOrNone)
{
    int stored = 0;
    // Success returns an empty refusal. The count of stored rows comes back through the pointer.
    ASSERT_FALSE(plans.create(fields(EntryKind::Claim, QStringLiteral("老王"), QStringLiteral("12.5")), &stored));
    EXPECT_EQ(stored, 3);
    // 12.5 is stored as 1250 cents on each of the three dates, with the remark quotes kept.
    QSqlQuery& q = t.db().run(QStringLiteral("SELECT BName, PType, PDate, PName, PMoney, AName, FName, PState, Remark FROM UPlan ORDER BY ID"));
    QStringList rows;
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < 9; ++i)
            cells << q.value(i).toString();
        rows << cells.join(u'|');
    }
    q.finish();
    EXPECT_EQ(rows, QStringList({QStringLiteral("家庭账簿|债权|2024-01-10|老王|1250|现金|爸爸|否|房租'按月'"),
                                 QStringLiteral("家庭账簿|债权|2024-01-11|老王|1250|现金|爸爸|否|房租'按月'"),
                                 QStringLiteral("家庭账簿|债权|2024-01-12|老王|1250|现金|爸爸|否|房租'按月'")}));

    // The third row fails inside the engine: the save leaves nothing behind.
    const QString before = t.dump();
    // The first two rows insert, and the third fails inside the engine.
    failInsertsWhen(t.db(), QStringLiteral("fail_plan"), QStringLiteral("UPlan"), QStringLiteral("NEW.PDate='2024-01-12'"));
    EXPECT_THROW(plans.create(fields(EntryKind::Income, QStringLiteral("工资"))), DbError);
    // The failure escapes as DbError, and the dump is unchanged, so the two earlier rows were
    // rolled back too.
    EXPECT_EQ(t.dump(), before);
}

TEST_F(Plans, ListsAndDeletes)
{
    const QString today = t.state().TodayText;
    // This book's waiting expenses are 1000 on 01-01 and, added below, 300 on 03-01. The 02-01
    // plan is marked executed, and the 700 plan belongs to another book.
    waiting(QStringLiteral("支出"), QStringLiteral("2024-01-01"), QStringLiteral("水电"), 1000);
    const qint64 second = waiting(QStringLiteral("支出"), QStringLiteral("2024-02-01"), QStringLiteral("水电"), 2050);
    waiting(QStringLiteral("收入"), QStringLiteral("2024-01-01"), QStringLiteral("工资"), 500);
    waiting(QStringLiteral("支出"), QStringLiteral("2024-01-01"), QStringLiteral("水电"), 700, QStringLiteral("别的账簿"));
    {
        Transaction tx(t.db());
        t.db().run(QStringLiteral("UPDATE UPlan SET PState='是' WHERE ID=?"), {second});
        tx.commit();
    }
    waiting(QStringLiteral("支出"), QStringLiteral("2024-03-01"), QStringLiteral("水电"), 300);

    PlanFilter f;
    f.kind = EntryKind::Expense;
    const ListCondition expenses = plans.condition(f);
    const PlanService::Summary s = plans.summary(expenses);
    EXPECT_EQ(s.count, 2);
    // 1000 + 300 = 1300 cents, which reads "13".
    EXPECT_EQ(s.total.toPlain(), QStringLiteral("13"));

    // Of the waiting expenses, only the 03-01 plan falls within 02-15 to 03-31.
    f.dates = std::pair{d("2024-02-15"), d("2024-03-31")};
    EXPECT_EQ(plans.summary(plans.condition(f)).count, 1);

    // Delete-all by kind: only the waiting expense plans of this book.
    EXPECT_EQ(plans.removeAll(expenses), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM UPlan WHERE PType='支出'")), 2);   // executed + other book
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM UPlan WHERE PType='收入'")), 1);
    EXPECT_EQ(plans.summary(expenses).count, 0);
    // Only the 2024 income plan is still waiting and due by today.
    EXPECT_EQ(plans.summary(plans.dueBy(today)).count, 1);
}

TEST_F(Plans, ExecutesDueOnesEachWhole)
{
    const QString yesterday = QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
    const QString tomorrow = QDate::currentDate().addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
    // Three plans due yesterday and one due tomorrow. The trigger below fails the 22200 expense.
    waiting(QStringLiteral("收入"), yesterday, QStringLiteral("工资"), 10000);
    waiting(QStringLiteral("支出"), yesterday, QStringLiteral("水电"), 22200);   // fails below
    waiting(QStringLiteral("支出"), yesterday, QStringLiteral("水电"), 3000);
    const qint64 later = waiting(QStringLiteral("收入"), tomorrow, QStringLiteral("工资"), 5000);
    failInsertsWhen(t.db(), QStringLiteral("fail_out"), QStringLiteral("OutTable"), QStringLiteral("NEW.OMoney=22200"));

    QList<int> steps;
    // An empty condition lists all four plans, tomorrow's included.
    const QList<PlanRow> listed = plans.rows(ListCondition{});
    // Progress is reported once for each listed row, 1 to 4, whether the row ran, failed or was
    // not yet due.
    const PlanRunResult r = plans.execute(listed, t.state().TodayText, [&](int n) { steps << n; });

    EXPECT_EQ(r.executed, 2);
    EXPECT_EQ(r.leftWaiting, 1);
    ASSERT_EQ(r.failures.size(), 1);
    EXPECT_TRUE(r.failures[0].contains(QStringLiteral("水电"))) << r.failures[0].toStdString();
    // The failure text names the category and shows 22200 cents as 222.00.
    EXPECT_TRUE(r.failures[0].contains(QStringLiteral("222.00"))) << r.failures[0].toStdString();
    EXPECT_EQ(steps, QList<int>({1, 2, 3, 4}));

    // The failed plan and tomorrow's wait; the others are records with their journal.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM UPlan WHERE PState='否'")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM UPlan WHERE PState='否' AND PMoney=22200")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM UPlan WHERE PState='否' AND ID=?"), {later}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM InTable WHERE IDate=? AND IName='工资' AND IMoney=10000"), {yesterday}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM OutTable")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM UList WHERE theE='新增' AND theDate=?"), {yesterday}), 2);
    // Cash gets the 100 income and loses the 30 expense that ran: 10000 − 3000.
    EXPECT_EQ(t.dm().RetAMoney(QStringLiteral("现金")).cents(), 10000 - 3000);
    expectBalancesMatchJournal();

    // Executed plans are never executed again.
    const PlanRunResult again = plans.execute(listed, t.state().TodayText);
    EXPECT_EQ(again.executed, 0);
    EXPECT_EQ(t.dm().RetAMoney(QStringLiteral("现金")).cents(), 7000);
}

TEST_F(Plans, ExecutesEveryKindAsItsRecord)
{
    // What each kind of plan becomes: its table and columns, the journal kind
    // (empty: the plan's name) and whether the money comes in.
    struct Kind { const char* type; const char* table; const char* date; const char* name; const char* money; const char* word; int sign; };
    const Kind kinds[] = {
        {"收入", "InTable", "IDate", "IName", "IMoney", "", +1},
        {"支出", "OutTable", "ODate", "OName", "OMoney", "", -1},
        {"债务", "Borrow", "BDate", "BPro", "BMoney", "债务", +1},
        {"债权", "Debt", "DDate", "DPro", "DMoney", "债权", -1},
        {"投资", "TTable", "TDate", "TName", "TMoney", "", -1},
    };
    struct Plan { const char* type; const char* date; const char* name; qint64 cents; const char* account; const char* remark; };
    // Seven dated plans over two accounts. The 99900 claim fails below and stays waiting.
    const Plan due[] = {
        {"收入", "2024-03-01", "工资", 500000, "银行卡", "三月工资"},
        {"支出", "2024-03-02", "水电", 12345, "现金", ""},
        {"债务", "2024-03-03", "老王", 200000, "银行卡", "借'周转'"},
        {"债权", "2024-03-04", "老王", 30000, "现金", "借给老王"},
        {"债权", "2024-03-04", "老王", 99900, "现金", "失败的一笔"},   // fails below and waits
        {"投资", "2024-03-05", "股票", 150000, "银行卡", "买入"},
        {"债务", "2024-03-06", "老王", 4200, "现金", ""},
    };
    for (const Plan& p : due)
        waiting(QString::fromUtf8(p.type), QString::fromLatin1(p.date), QString::fromUtf8(p.name), p.cents, {},
                QString::fromUtf8(p.account), QString::fromUtf8(p.remark));
    {
        Transaction tx(t.db());
        // Every use count is set to a known value, so the end of the test can show that execution
        // raised none of them.
        t.db().run(QStringLiteral("UPDATE SAccount SET theCount=3"));
        for (const char* list : {"InD", "OutD", "TD", "PD"})
            t.db().run(QStringLiteral("UPDATE %1 SET theCount=7").arg(QLatin1String(list)));
        tx.commit();
    }
    // Collects every theCount column of the account and name lists, in ID order.
    auto useCounts = [&] {
        QStringList out;
        for (const char* list : {"SAccount", "InD", "OutD", "TD", "PD"})
            out << joinedRows(t.db(), QStringLiteral("SELECT theCount FROM %1 ORDER BY ID").arg(QLatin1String(list)));
        return out;
    };
    const QStringList countsBefore = useCounts();
    failInsertsWhen(t.db(), QStringLiteral("fail_claim"), QStringLiteral("Debt"), QStringLiteral("NEW.DMoney=99900"));

    const PlanRunResult r = plans.execute(plans.rows(plans.dueBy(t.state().TodayText)), t.state().TodayText);
    // Six plans run and one fails, and the failure shows 99900 cents as 999.00.
    EXPECT_EQ(r.executed, 6);
    ASSERT_EQ(r.failures.size(), 1);
    EXPECT_TRUE(r.failures[0].contains(QStringLiteral("999.00"))) << r.failures[0].toStdString();

    // Each executed plan: its record, one journal row on its account, its state 是.
    std::map<QString, qint64> balance;
    for (const Plan& p : due) {
        // Every plan type has a row in kinds, so the dereference always finds one.
        const Kind& k = *std::find_if(std::begin(kinds), std::end(kinds), [&](const Kind& x) { return qstrcmp(x.type, p.type) == 0; });
        const QString table = QLatin1String(k.table);
        const bool failed = p.cents == 99900;
        const QVariantList key{QString::fromLatin1(p.date), QString::fromUtf8(p.name), p.cents, QString::fromUtf8(p.account),
                               QString::fromUtf8(p.remark)};
        // The record is looked up by every copied field. An invalid QVariant means no such row was
        // written.
        const QVariant id = t.db().scalar(QStringLiteral("SELECT ID FROM %1 WHERE %2=? AND %3=? AND %4=? AND AName=? AND "
                                                         "FName='爸爸' AND Remark=? AND BName='家庭账簿'")
                                              .arg(table, QLatin1String(k.date), QLatin1String(k.name), QLatin1String(k.money)),
                                          key);
        EXPECT_EQ(id.isValid(), !failed) << p.type << " " << p.date;
        // Each PMoney is unique among these plans, so one matching row pins that plan's state.
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM UPlan WHERE PMoney=? AND PState=?"),
                        {p.cents, failed ? QStringLiteral("否") : QStringLiteral("是")}), 1) << p.type;
        if (failed)
            continue;
        // Borrow, Debt and TTable records start with nothing settled. count returns the single
        // RMoney value read.
        if (table != QLatin1String("InTable") && table != QLatin1String("OutTable"))
            EXPECT_EQ(count(QStringLiteral("SELECT RMoney FROM %1 WHERE ID=?").arg(table), {id}), 0) << "nothing settled yet";
        // An empty word means the journal type is the plan's name, for example 工资 for the income.
        const QString word = *k.word ? QString::fromUtf8(k.word) : QString::fromUtf8(p.name);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM UList WHERE theT=? AND theID=? AND theDate=? AND theType=? AND Remark=? "
                                       "AND theIn=? AND theOut=? AND AName=? AND FName='爸爸' AND theE='新增' AND BName='家庭账簿'"),
                        {table, id, QString::fromLatin1(p.date), word, QString::fromUtf8(p.remark), k.sign > 0 ? p.cents : 0,
                         k.sign > 0 ? 0 : p.cents, QString::fromUtf8(p.account)}),
                  1)
            << p.type;
        // Expected balances: 银行卡 is 500000 + 200000 − 150000 = 550000 cents, and 现金 is −12345 −
        // 30000 + 4200 = −38145 cents.
        balance[QString::fromUtf8(p.account)] += k.sign * p.cents;
    }
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM UList")), 6);
    // Only the 30000 claim reached Debt.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Debt")), 1);
    for (const auto& [account, cents] : balance)
        EXPECT_EQ(t.dm().RetAMoney(account).cents(), cents) << account.toStdString();
    // Every journal row's balance after is its account's running total.
    QSqlQuery& q = t.db().run(QStringLiteral("SELECT AName, theIn - theOut, AMoney FROM UList ORDER BY ID"));
    std::map<QString, qint64> running;
    // Each journal row's AMoney must equal its account's total up to and including that row, in ID
    // order.
    while (q.next())
        EXPECT_EQ(running[q.value(0).toString()] += q.value(1).toLongLong(), q.value(2).toLongLong());
    q.finish();
    expectBalancesMatchJournal();
    // Execution left every account and name use count where it was set above.
    EXPECT_EQ(useCounts(), countsBefore);
}

TEST_F(Plans, APlanWhoseNameIsGoneWaitsCreatesNothingAndTheOthersRun)
{
    // The names and use counts of the lists the plans draw on.
    auto names = [&] {
        return joinedRows(t.db(), QStringLiteral("SELECT TName FROM TD ORDER BY ID")) + u'|' +
               joinedRows(t.db(), QStringLiteral("SELECT AName || theCount FROM SAccount ORDER BY ID")) + u'|' +
               joinedRows(t.db(), QStringLiteral("SELECT PName || theCount FROM PD ORDER BY ID")) + u'|' +
               joinedRows(t.db(), QStringLiteral("SELECT FName FROM SFamily ORDER BY ID"));
    };
    const QString day = QStringLiteral("2024-03-01");
    // One plan of each of four kinds, all dated 2024-03-01. Only the income uses 银行卡.
    waiting(QStringLiteral("投资"), day, QStringLiteral("股票"), 1000);
    waiting(QStringLiteral("收入"), day, QStringLiteral("工资"), 2000, {}, QStringLiteral("银行卡"));
    waiting(QStringLiteral("债务"), day, QStringLiteral("老王"), 3000);
    waiting(QStringLiteral("支出"), day, QStringLiteral("水电"), 4000);
    {
        // Deleted after planning: the investment category, the account of the income, the member.
        Transaction tx(t.db());
        t.db().run(QStringLiteral("DELETE FROM TD WHERE TName='股票'"));
        t.db().run(QStringLiteral("DELETE FROM SAccount WHERE AName='银行卡'"));
        tx.commit();
    }
    const QString namesBefore = names();

    // The investment plan (category gone) and the income plan (account gone) fail. The debt and
    // expense plans run.
    const PlanRunResult r = plans.execute(plans.rows(plans.dueBy(t.state().TodayText)), t.state().TodayText);
    EXPECT_EQ(r.executed, 2);
    ASSERT_EQ(r.failures.size(), 2);
    const QString all = r.failures.join(u'\n');
    EXPECT_TRUE(all.contains(QStringLiteral("投资类别“股票”已不存在"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("账户名称“银行卡”已不存在"))) << all.toStdString();
    // The failure text names the missing item and does not reuse the dialog's 请选择 wording.
    EXPECT_FALSE(all.contains(QStringLiteral("请选择"))) << all.toStdString();

    // No name came back, no use count rose; the two failed plans wait with nothing booked.
    const QString namesAfter = names();
    // Execution re-created no name and raised no use count.
    EXPECT_EQ(namesAfter, namesBefore);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM UPlan WHERE PState='否' AND PType IN ('投资','收入')")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM TTable")) + count(QStringLiteral("SELECT count(*) FROM InTable")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Borrow")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM OutTable")), 1);

    // A member deleted since planning stops its plan too.
    waiting(QStringLiteral("支出"), day, QStringLiteral("水电"), 500);
    // Deleting every member stops the new plan. The two earlier failed plans also fail again, so
    // nothing runs.
    writeOnce(t.db(), QStringLiteral("DELETE FROM SFamily"));
    const PlanRunResult again = plans.execute(plans.rows(plans.dueBy(t.state().TodayText)), t.state().TodayText);
    EXPECT_EQ(again.executed, 0);
    EXPECT_TRUE(again.failures.join(u'\n').contains(QStringLiteral("家庭成员“爸爸”已不存在")));
    // The missing member was not re-created by the failed run.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM SFamily")), 0);
    expectBalancesMatchJournal();
}

} // namespace
