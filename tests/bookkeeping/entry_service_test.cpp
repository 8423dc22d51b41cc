/*
 * Tests EntryService on a seeded test database for incomes, expenses, transfers and debts. Each
 * add, edit or remove is checked to move the record, the account balances and the UList journal
 * together. Refusals are checked to come in a fixed order and leave the database untouched.
 * Actions that fail partway, or records changed by another program meanwhile, must also leave it
 * untouched. List conditions, sums, sort orders, the monthly expense limit and monthly alerts are
 * checked against the same data. The Entries fixture seeds names in one transaction; journalSince
 * shows what an action wrote since a mark, and t.dump() snapshots the database to compare whole
 * states.
 */
#include "support/qstring_print.h"
#include "support/test_database.h"

#include "alerts/alert_check.h"
#include "bookkeeping/entry_service.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// Dereferences the parse result without a check, so only valid amount text may be passed here.
Money yuan(const char* text) { return *Money::parse(QString::fromUtf8(text)); }

class Entries : public ::testing::Test {
protected:
    TestDatabase t;
    // These references point into t, so t has to be declared first: members are initialised in
    // declaration order.
    Database& db = t.db();
    TfrmDM& dm = t.dm();

    void SetUp() override
    {
        // The fixture's accounts, member and categories are written in one transaction, committed
        // at the end.
        Transaction tx(db);
        for (const char* a : {"现金", "银行卡", "支付宝"})
            dm.NewAccount(QString::fromUtf8(a), QStringLiteral("爸爸"));
        dm.NewFamily(QStringLiteral("爸爸"));
        dm.mySaveNew(NameList::Income, QStringLiteral("工资"));
        dm.mySaveNew(NameList::Expense, QStringLiteral("食品"));
        tx.commit();
    }

    Money balance(const char* account) { return dm.RetAMoney(QString::fromUtf8(account)); }

    // The journal rows of the book after `afterId`, as "account theIn/theOut AMoney theE theType".
    QStringList journalSince(qint64 afterId)
    {
        QStringList rows;
        // Besides the columns the comment above names, theT gives the record's table; ORDER BY ID
        // keeps the order in which an action wrote its rows, e.g. "现金 100/0 100 新增 工资 InTable".
        QSqlQuery& q = db.run(QStringLiteral("SELECT AName, theIn, theOut, AMoney, theE, theType, theT FROM UList WHERE ID>? ORDER BY ID"), {afterId});
        while (q.next())
            rows << QStringLiteral("%1 %2/%3 %4 %5 %6 %7")
                        .arg(q.value(0).toString(), Money::fromCents(q.value(1).toLongLong()).toPlain(),
                             Money::fromCents(q.value(2).toLongLong()).toPlain(), Money::fromCents(q.value(3).toLongLong()).toPlain(),
                             q.value(4).toString(), q.value(5).toString(), q.value(6).toString());
        // The query is a reference obtained from db, so it is finished here rather than left
        // active for the next statement.
        q.finish();
        return rows;
    }
    qint64 lastJournalId() { return ::lastJournalId(db); }
    void expectBalancesMatchJournal() { ::expectBalancesMatchJournal(db); }
};

TEST_F(Entries, IncomeAndExpenseMoveBalanceRecordAndJournalTogether)
{
    // For each kind, the expected journal rows for add, the undo and redo halves of an edit, and
    // delete; an income row fills theIn and raises AMoney, an expense row fills theOut and lowers
    // it.
    const struct { EntryKind kind; const char* category; const char* newRow; const char* undo; const char* redo; const char* del; } kinds[] = {
        {EntryKind::Income, "工资", "现金 100/0 100 新增 工资 InTable", "现金 0/100 0 恢复 工资 InTable",
         "银行卡 80/0 80 修改 奖金 InTable", "银行卡 0/80 0 删除 奖金 InTable"},
        {EntryKind::Expense, "食品", "现金 0/100 -100 新增 食品 OutTable", "现金 100/0 0 恢复 食品 OutTable",
         "银行卡 0/80 -80 修改 奖金 OutTable", "银行卡 80/0 0 删除 奖金 OutTable"},
    };
    for (const auto& k : kinds) {
        EntryService s(dm, k.kind);
        // The category's name list gives the table and column where the category's use count is
        // read.
        const NameList list = *s.info().field(EntryRole::Category)->names;
        const QString category = QString::fromUtf8(k.category);
        qint64 mark = lastJournalId(), id = 0;
        // No refusal means success, and id receives the new record's ID.
        ASSERT_FALSE(s.add({"2024-03-05", category, "100", "现金", "", "爸爸", "午饭"}, &id).has_value());
        EXPECT_EQ(journalSince(mark), QStringList{QString::fromUtf8(k.newRow)});
        EXPECT_EQ(s.record(id)->amount, yuan("100"));
        // One booking raises the category's theCount from the seed to 1.
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT theCount FROM %1 WHERE %2=?").arg(QLatin1String(nameListInfo(list).table),
                                                                                     QLatin1String(nameListInfo(list).nameColumn)),
                            {category}).toInt(), 1);
        // The cash account's use count is kept so the edit below can be shown not to change it.
        const int cashUses = db.scalar(QStringLiteral("SELECT theCount FROM SAccount WHERE AName='现金'")).toInt();

        // Edit: 80 on another account under a new category; counts stay.
        mark = lastJournalId();
        // Moving 100 on 现金 to 80 on 银行卡 under a new category writes two journal rows: 恢复 undoes
        // the old booking, then 修改 books the new one.
        ASSERT_FALSE(s.edit(id, {"2024-03-06", "奖金", "80", "银行卡", "", "爸爸", "改"}).has_value());
        EXPECT_EQ(journalSince(mark), QStringList({QString::fromUtf8(k.undo), QString::fromUtf8(k.redo)}));
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT theCount FROM SAccount WHERE AName='现金'")).toInt(), cashUses);
        // The category 奖金, first named by this edit, is created enabled with a use count of 0.
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT theCount||theState FROM %1 WHERE %2='奖金'").arg(QLatin1String(nameListInfo(list).table),
                                                                                                  QLatin1String(nameListInfo(list).nameColumn))).toString(),
                  QStringLiteral("0启用"));

        mark = lastJournalId();
        // Removal writes one 删除 row that reverses the 80 on 银行卡.
        s.remove(id);
        EXPECT_EQ(journalSince(mark), QStringList{QString::fromUtf8(k.del)});
        EXPECT_FALSE(s.record(id).has_value());
        EXPECT_EQ(balance("现金"), Money());
        EXPECT_EQ(balance("银行卡"), Money());
    }
    // Checked once after both kinds have run, across every account.
    expectBalancesMatchJournal();
}

TEST_F(Entries, NamesTypedForTheFirstTimeAreCreated)
{
    EntryService income(dm, EntryKind::Income);
    // The category, account and member all appear here for the first time, and each is created by
    // the add.
    ASSERT_FALSE(income.add({"2024-03-05", "稿费", "300.5", "新银行卡", "", "妈妈", ""}).has_value());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT thePY||theState||theCount FROM InD WHERE IName='稿费'")).toString(), QStringLiteral("GF启用1"));
    // The new account gets type 现金, the booking's member and the amount as its balance: 300.5
    // becomes 30050 cents, followed by a use count of 1.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT theType||FName||AMoney||theCount FROM SAccount WHERE AName='新银行卡'")).toString(),
              QStringLiteral("现金妈妈300501"));
    EXPECT_TRUE(db.exists(QStringLiteral("SELECT 1 FROM SFamily WHERE FName='妈妈'")));
    expectBalancesMatchJournal();
}

TEST_F(Entries, TransfersMoveTwoAccountsWithTwoJournalRows)
{
    EntryService s(dm, EntryKind::Transfer);
    qint64 mark = lastJournalId(), id = 0;
    // The record's remark gets " 现金->银行卡" appended, naming source and target.
    ASSERT_FALSE(s.add({"2024-03-05", "", "200", "现金", "银行卡", "爸爸", "取现"}, &id).has_value());
    EXPECT_EQ(s.record(id)->remark, QStringLiteral("取现 现金->银行卡"));
    // A transfer writes the source's outgoing row first, then the target's incoming row.
    EXPECT_EQ(journalSince(mark), QStringList({QStringLiteral("现金 0/200 -200 新增 转账 ChangeT"),
                                               QStringLiteral("银行卡 200/0 200 新增 转账 ChangeT")}));
    // The sum stays 0, so a transfer adds no use to either account.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT sum(theCount) FROM SAccount")).toInt(), 0);

    mark = lastJournalId();
    // The remark is passed with the arrow suffix it already has; the edit undoes both old rows,
    // then books both new ones, making 新账户 on the way.
    ASSERT_FALSE(s.edit(id, {"2024-03-06", "", "150", "现金", "新账户", "爸爸", "取现 现金->银行卡"}).has_value());
    EXPECT_EQ(journalSince(mark), QStringList({QStringLiteral("现金 200/0 0 恢复 转账 ChangeT"),
                                               QStringLiteral("银行卡 0/200 0 恢复 转账 ChangeT"),
                                               QStringLiteral("现金 0/150 -150 修改 转账 ChangeT"),
                                               QStringLiteral("新账户 150/0 150 修改 转账 ChangeT")}));
    // The suffix is not appended a second time.
    EXPECT_EQ(s.record(id)->remark, QStringLiteral("取现 现金->银行卡"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT theType||FName FROM SAccount WHERE AName='新账户'")).toString(), QStringLiteral("现金爸爸"));

    mark = lastJournalId();
    s.remove(id);
    EXPECT_EQ(journalSince(mark), QStringList({QStringLiteral("现金 150/0 0 删除 转账 ChangeT"),
                                               QStringLiteral("新账户 0/150 0 删除 转账 ChangeT")}));
    // With an empty remark the suffix still starts with its space.
    ASSERT_FALSE(s.add({"2024-03-05", "", "1", "现金", "银行卡", "爸爸", ""}, &id).has_value());
    EXPECT_EQ(s.record(id)->remark, QStringLiteral(" 现金->银行卡"));
    expectBalancesMatchJournal();
}

TEST_F(Entries, ATransferBetweenTwoNewAccountsMakesTheTargetFirstAndMovesBoth)
{
    // The target account is made before the source, each with the booking's member.
    EntryService s(dm, EntryKind::Transfer);
    const qint64 mark = lastJournalId();
    ASSERT_FALSE(s.add({"2024-03-05", "", "80", "旧钱包", "新钱包", "妈妈", ""}).has_value());
    // Ordering by ID shows 新钱包, the target, inserted before 旧钱包, both with member 妈妈.
    EXPECT_EQ(joinedRows(db, QStringLiteral("SELECT AName||FName FROM SAccount WHERE AName IN ('旧钱包', '新钱包') ORDER BY ID")),
              QStringLiteral("新钱包妈妈,旧钱包妈妈"));
    // Even when the target was created first, the source's journal row is written first.
    EXPECT_EQ(journalSince(mark), QStringList({QStringLiteral("旧钱包 0/80 -80 新增 转账 ChangeT"),
                                               QStringLiteral("新钱包 80/0 80 新增 转账 ChangeT")}));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT sum(theCount) FROM SAccount")).toInt(), 0);
    // A new source and a known target: the source's row still comes first.
    const qint64 second = lastJournalId();
    ASSERT_FALSE(s.add({"2024-03-06", "", "5", "第三个钱包", "新钱包", "妈妈", ""}).has_value());
    // 新钱包's running balance goes from 80 to 85.
    EXPECT_EQ(journalSince(second), QStringList({QStringLiteral("第三个钱包 0/5 -5 新增 转账 ChangeT"),
                                                 QStringLiteral("新钱包 5/0 85 新增 转账 ChangeT")}));
    expectBalancesMatchJournal();
}

TEST_F(Entries, RefusalsComeInOrderAndWriteNothing)
{
    // Each case fills only the fields before the one refused, so the list also fixes the order of
    // checks. Income: category, empty amount, amount format (before any account), account, member.
    // A transfer checks source, target, equality of the two, amount and member. An expense edit
    // uses its own empty-amount wording.
    const struct { EntryKind kind; bool edit; EntryFields f; const char* message; } cases[] = {
        {EntryKind::Income, false, {"2024-03-05", "", "", "", "", "", ""}, "请选择 收入类别！"},
        {EntryKind::Income, false, {"2024-03-05", "工资", "", "", "", "", ""}, "金额不能为空！请重新录入！"},
        {EntryKind::Income, false, {"2024-03-05", "工资", "1-2", "", "", "", ""}, "金额格式错误！请重新录入！"},
        {EntryKind::Income, false, {"2024-03-05", "工资", "1..2", "现金", "", "爸爸", ""}, "金额格式错误！请重新录入！"},
        {EntryKind::Income, false, {"2024-03-05", "工资", "0'; DROP TABLE InTable; --", "现金", "", "爸爸", ""}, "金额格式错误！请重新录入！请只输入数字和小数点！"},
        {EntryKind::Income, false, {"2024-03-05", "工资", "1", "", "", "", ""}, "请选择 账户名称！"},
        {EntryKind::Income, false, {"2024-03-05", "工资", "1", "现金", "", "", ""}, "请选择 家庭成员！"},
        {EntryKind::Expense, false, {"2024-03-05", "", "1", "现金", "", "爸爸", ""}, "请选择 支出类别！"},
        {EntryKind::Expense, false, {"2024-03-05", "食品", "", "现金", "", "爸爸", ""}, "金额不能为空！请重新录入！"},
        {EntryKind::Expense, true, {"2024-03-05", "食品", "", "现金", "", "爸爸", ""}, "金额 不能为空！请重新录入！"},
        {EntryKind::Transfer, false, {"2024-03-05", "", "1", "", "银行卡", "爸爸", ""}, "请选择 原账户！"},
        {EntryKind::Transfer, false, {"2024-03-05", "", "1", "现金", "", "爸爸", ""}, "请选择 到账账户！"},
        {EntryKind::Transfer, false, {"2024-03-05", "", "1", "现金", "现金", "爸爸", ""}, "到账账户 不能与 原账户 一样！请重新选择！"},
        {EntryKind::Transfer, false, {"2024-03-05", "", "", "现金", "银行卡", "爸爸", ""}, "金额 不能为空！请重新录入！"},
        {EntryKind::Transfer, false, {"2024-03-05", "", "5", "现金", "银行卡", "", ""}, "请选择 家庭成员！"},
    };
    EntryService expense(dm, EntryKind::Expense);
    qint64 id = 0;
    // An existing expense gives the edit case a record to edit.
    ASSERT_FALSE(expense.add({"2024-03-01", "食品", "10", "现金", "", "爸爸", ""}, &id).has_value());
    const QString before = t.dump();
    for (const auto& c : cases) {
        EntryService s(dm, c.kind);
        // An edit case runs against that record, any other case as an add.
        const auto refusal = c.edit ? s.edit(id, c.f) : s.add(c.f);
        ASSERT_TRUE(refusal.has_value()) << c.message;
        EXPECT_EQ(refusal->message, QString::fromUtf8(c.message));
    }
    // None of the refused calls wrote anything.
    EXPECT_EQ(t.dump(), before);
}

TEST_F(Entries, TextLongerThanItsFieldIsRefusedAndWritesNothing)
{
    // name21 has eleven characters, ten of them CJK, yet is refused against a limit of 20, so that
    // length is not counted in QString characters.
    const QString remark50(50, u'x'), remark51(51, u'x'), name21 = QStringLiteral("一二三四五六七八九十a");
    EntryService income(dm, EntryKind::Income), transfer(dm, EntryKind::Transfer);
    qint64 id = 0;
    ASSERT_FALSE(income.add({"2024-03-01", "工资", "10", "现金", "", "爸爸", remark50}, &id).has_value());
    qint64 imported = 0;
    // Passing kImported allows a 60-character remark where a typed one stops at 50.
    ASSERT_FALSE(income.add({"2024-03-02", "工资", "10", "现金", "", "爸爸", QString(60, u'y')}, &imported, nullptr, kImported)
                     .has_value());
    const QString before = t.dump();
    // Each case states the message and the field the refusal points to; check() refuses the same
    // way as add without writing.
    const struct { const char* what; std::function<std::optional<Refusal>()> action; const char* message; InputField field; } cases[] = {
        {"remark", [&] { return income.add({"2024-03-05", "工资", "1", "现金", "", "爸爸", remark51}); }, "备注 长度不能大于50！",
         InputField::Remark},
        {"remark checked alone", [&] { return income.check({"2024-03-05", "工资", "1", "现金", "", "爸爸", remark51}); },
         "备注 长度不能大于50！", InputField::Remark},
        {"imported remark", [&] { return income.add({"2024-03-05", "工资", "1", "现金", "", "爸爸", QString(61, u'x')}, nullptr, nullptr, kImported); },
         "备注 长度不能大于60！", InputField::Remark},
        {"remark changed by an edit", [&] { return income.edit(id, {"2024-03-05", "工资", "1", "现金", "", "爸爸", remark51}); },
         "备注 长度不能大于50！", InputField::Remark},
        {"target", [&] { return transfer.add({"2024-03-05", "", "1", "现金", name21, "爸爸", ""}); }, "到账账户 长度不能大于20！",
         InputField::Target},
    };
    for (const auto& c : cases) {
        const auto refusal = c.action();
        ASSERT_TRUE(refusal.has_value()) << c.what;
        EXPECT_EQ(refusal->message, QString::fromUtf8(c.message)) << c.what;
        EXPECT_EQ(refusal->field, c.field) << c.what;
    }
    EXPECT_EQ(t.dump(), before);
    // A longer remark the program stored is kept when an edit leaves it alone.
    EXPECT_FALSE(income.edit(imported, {"2024-03-02", "工资", "12", "现金", "", "爸爸", QString(60, u'y')}).has_value());
}

TEST_F(Entries, AFailureInsideAnyActionLeavesTheDatabaseAsItWas)
{
    EntryService income(dm, EntryKind::Income), transfer(dm, EntryKind::Transfer);
    qint64 incomeId = 0, transferId = 0;
    ASSERT_FALSE(income.add({"2024-03-01", "工资", "100", "现金", "", "爸爸", ""}, &incomeId).has_value());
    ASSERT_FALSE(transfer.add({"2024-03-01", "", "30", "现金", "银行卡", "爸爸", ""}, &transferId).has_value());
    const QString before = t.dump();
    // Each action runs against the same snapshot; the income add would also create a category, an
    // account and a member before its journal row.
    const std::function<void()> actions[] = {
        [&] { income.add({"2024-03-02", "新类别", "5", "新账户", "", "新成员", ""}); },
        [&] { income.edit(incomeId, {"2024-03-02", "工资", "50", "支付宝", "", "爸爸", ""}); },
        [&] { income.remove(incomeId); },
        [&] { income.removeAll({}); },
        [&] { transfer.add({"2024-03-02", "", "5", "现金", "支付宝", "爸爸", ""}); },
        [&] { transfer.edit(transferId, {"2024-03-02", "", "50", "支付宝", "现金", "爸爸", ""}); },
        [&] { transfer.remove(transferId); },
    };
    for (const auto& action : actions) {
        // The last statement of every action is a journal row.
        t.failNextInsertInto(QStringLiteral("UList"));
        EXPECT_THROW(action(), DbError);
        // Cleared so the next action starts with no armed failure.
        t.clearFailures();
        EXPECT_EQ(t.dump(), before);
    }
}

TEST_F(Entries, ARecordDeletedMeanwhileIsRefusedWithNothingWritten)
{
    // Another program on the same file deletes the records after this one listed them.
    for (EntryKind kind : {EntryKind::Income, EntryKind::Transfer}) {
        EntryService s(dm, kind);
        qint64 id = 0;
        ASSERT_FALSE(s.add({"2024-03-05", "工资", "100", "现金", "银行卡", "爸爸", ""}, &id).has_value());
        // The row is deleted behind the service's back, as another program would.
        writeOnce(db, QStringLiteral("DELETE FROM %1 WHERE ID=?").arg(QLatin1String(s.info().table)), {id});
        const QString before = t.dump();
        // Both edit and remove notice the missing row and refuse with the same message.
        const auto edited = s.edit(id, {"2024-03-06", "工资", "80", "银行卡", "支付宝", "爸爸", ""});
        ASSERT_TRUE(edited.has_value());
        EXPECT_EQ(edited->message, QStringLiteral("该记录已被其他用户删除。"));
        const auto removed = s.remove(id);
        ASSERT_TRUE(removed.has_value());
        EXPECT_EQ(removed->message, edited->message);
        EXPECT_EQ(t.dump(), before);
    }
}

// An edit given the row as it began compares the whole row inside its own
// transaction: whatever another program changed meanwhile (a column the form
// shows, the amount, one it does not show) refuses the edit, nothing written.
TEST_F(Entries, AnEditOvertakenByAnotherProgramIsRefusedWithNothingWritten)
{
    EntryService debts(dm, EntryKind::Debt);
    const struct { const char* name; const char* change; const char* message; } cases[] = {
        {"remark", "UPDATE Borrow SET Remark='另一台电脑' WHERE ID=?", "该记录已被其他用户修改，修改没有保存。已重新读取该记录，请重新修改。"},
        {"amount", "UPDATE Borrow SET BMoney=BMoney+1 WHERE ID=?", "该记录已被其他用户修改，修改没有保存。已重新读取该记录，请重新修改。"},
        {"repaid part", "UPDATE Borrow SET RMoney=100 WHERE ID=?", "该记录已被其他用户修改，修改没有保存。已重新读取该记录，请重新修改。"},
        {"deleted", "DELETE FROM Borrow WHERE ID=?", "该记录已被其他用户删除，修改没有保存。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qint64 id = 0;
        ASSERT_FALSE(debts.add({"2024-03-05", "张三", "500", "现金", "", "爸爸", "借"}, &id).has_value());
        // readForEdit returns the record and the state the later edit compares against.
        const auto began = debts.readForEdit(id);
        ASSERT_TRUE(began.has_value());
        EXPECT_EQ(began->record.amount, yuan("500"));
        EXPECT_EQ(began->record.remark, QStringLiteral("借"));
        writeOnce(db, QString::fromUtf8(c.change), {id});
        const QString before = t.dump();
        // Passing began->state makes the edit compare the stored row with the state read at the
        // start, inside its transaction.
        const auto refused = debts.edit(id, {"2024-03-06", "张三", "600", "现金", "", "爸爸", "改"}, began->state);
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(refused->message, QString::fromUtf8(c.message));
        EXPECT_EQ(t.dump(), before);
    }
    // Unchanged since it began: saved.
    qint64 id = 0;
    ASSERT_FALSE(debts.add({"2024-03-05", "李四", "500", "现金", "", "爸爸", ""}, &id).has_value());
    const auto began = debts.readForEdit(id);
    ASSERT_TRUE(began.has_value());
    EXPECT_FALSE(debts.edit(id, {"2024-03-06", "李四", "600", "现金", "", "爸爸", "改"}, began->state).has_value());
    // The edit saved 600 as 60000 cents.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT BMoney FROM Borrow WHERE ID=?"), {id}).toLongLong(), 60000);
}

// Whichever single column of an income, expense or transfer another program
// changed since the edit began (the amount alone, the account, the date, the
// category, the member), the edit is refused and nothing is written.
TEST_F(Entries, AnEditIsRefusedWhateverSingleColumnAnotherProgramChanged)
{
    const struct { EntryKind kind; const char* column; const char* change; } cases[] = {
        {EntryKind::Income, "amount", "UPDATE InTable SET IMoney=IMoney+1 WHERE ID=?"},
        {EntryKind::Income, "account", "UPDATE InTable SET AName='支付宝' WHERE ID=?"},
        {EntryKind::Income, "date", "UPDATE InTable SET IDate='2024-03-01' WHERE ID=?"},
        {EntryKind::Income, "category", "UPDATE InTable SET IName='奖金' WHERE ID=?"},
        {EntryKind::Income, "member", "UPDATE InTable SET FName='妈妈' WHERE ID=?"},
        {EntryKind::Expense, "amount", "UPDATE OutTable SET OMoney=OMoney-1 WHERE ID=?"},
        {EntryKind::Expense, "account", "UPDATE OutTable SET AName='支付宝' WHERE ID=?"},
        {EntryKind::Expense, "date", "UPDATE OutTable SET ODate='2024-03-01' WHERE ID=?"},
        {EntryKind::Expense, "category", "UPDATE OutTable SET OName='水果' WHERE ID=?"},
        {EntryKind::Transfer, "amount", "UPDATE ChangeT SET CMoney=CMoney+1 WHERE ID=?"},
        {EntryKind::Transfer, "from account", "UPDATE ChangeT SET OldN='支付宝' WHERE ID=?"},
        {EntryKind::Transfer, "to account", "UPDATE ChangeT SET NewN='支付宝' WHERE ID=?"},
        {EntryKind::Transfer, "date", "UPDATE ChangeT SET CDate='2024-03-01' WHERE ID=?"},
    };
    for (const auto& c : cases) {
        EntryService s(dm, c.kind);
        SCOPED_TRACE(std::string(s.info().table) + " " + c.column);
        // Income uses its seeded category 工资; the other kinds use 食品.
        const char* category = c.kind == EntryKind::Income ? "工资" : "食品";
        qint64 id = 0;
        ASSERT_FALSE(s.add({"2024-03-05", category, "100", "现金", "银行卡", "爸爸", ""}, &id).has_value());
        const auto began = s.readForEdit(id);
        ASSERT_TRUE(began.has_value());
        // One column is changed outside the service before the edit is attempted.
        writeOnce(db, QString::fromUtf8(c.change), {id});
        const QString before = t.dump();
        const auto refused = s.edit(id, {"2024-03-06", category, "80", "现金", "银行卡", "爸爸", "改"}, began->state);
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(refused->message, QStringLiteral("该记录已被其他用户修改，修改没有保存。已重新读取该记录，请重新修改。"));
        EXPECT_EQ(t.dump(), before);
    }
}

TEST_F(Entries, ListsConditionsAndDeleteAllOfTheListedRows)
{
    EntryService s(dm, EntryKind::Expense);
    // Dates fall on both sides of March's first and last days; the remarks hold % and _ to see
    // whether the remark filter treats them as plain characters.
    const struct { const char* date; const char* amount; const char* account; const char* remark; } rows[] = {
        {"2024-02-29", "1", "现金", "二月"}, {"2024-03-01", "2", "现金", "50%折扣"}, {"2024-03-31", "3", "银行卡", "三月"},
        {"2024-04-01", "4", "现金", "四月"}, {"2024-03-15", "5", "银行卡", "含_下划线"}};
    for (const auto& r : rows)
        ASSERT_FALSE(s.add({r.date, "食品", r.amount, r.account, "", "爸爸", r.remark}).has_value());
    const QDate today(2024, 3, 20);
    auto summary = [&](const ListCondition& c) {
        const auto sum = s.summary(c);
        return QStringLiteral("%1/%2").arg(sum.count).arg(sum.total.money()->toPlain());
    };
    // All five rows: 1+2+3+4+5 = 15.
    EXPECT_EQ(summary({}), QStringLiteral("5/15"));
    // With today 2024-03-20, March holds the rows of 2, 3 and 5: 3 rows, 10.
    EXPECT_EQ(summary(s.thisMonth(today)), QStringLiteral("3/10"));
    // Only the 2024-02-29 row counts; the 2024-04-01 row is not part of it.
    EXPECT_EQ(summary(s.history(today)), QStringLiteral("1/1"));
    EXPECT_EQ(summary(s.filter({.dates = std::make_pair(QDate(2024, 3, 1), QDate(2024, 3, 31))})), QStringLiteral("3/10"));
    // "%" matches only "50%折扣", so it is not a wildcard here.
    EXPECT_EQ(summary(s.filter({.remark = QStringLiteral("%")})), QStringLiteral("1/2"));
    // "_" matches only "含_下划线", the amount 5.
    EXPECT_EQ(summary(s.filter({.remark = QStringLiteral("_")})), QStringLiteral("1/5"));
    // On 银行卡 the amounts are 3 and 5, 8 in all.
    EXPECT_EQ(summary(s.filter({.category = QStringLiteral("食品"), .account = QStringLiteral("银行卡"), .member = QStringLiteral("爸爸")})),
              QStringLiteral("2/8"));

    // The opening condition follows OnlyThisMonthExpense: this month when set, everything
    // otherwise.
    t.state().OnlyThisMonthExpense = true;
    EXPECT_EQ(summary(s.openingCondition(today)), QStringLiteral("3/10"));
    t.state().OnlyThisMonthExpense = false;
    EXPECT_EQ(summary(s.openingCondition(today)), QStringLiteral("5/15"));

    // The list in each entry order.
    auto dates = [&](const char* order) {
        t.state().EntrySortOrder = QString::fromLatin1(order);
        const ListQuery list = s.listQuery(s.thisMonth(today));
        QSqlQuery& q = db.run(list.statement(), list.params);
        QStringList out;
        while (q.next())
            out << q.value(1).toString().right(2);
        q.finish();
        return out.join(u' ');
    };
    // March rows were added as 01, 31, 15: order 1 keeps that insertion order, 2 sorts by date, 3
    // reverses insertion, 4 reverses the date order.
    EXPECT_EQ(dates("1"), QStringLiteral("01 31 15"));
    EXPECT_EQ(dates("2"), QStringLiteral("01 15 31"));
    EXPECT_EQ(dates("3"), QStringLiteral("15 31 01"));
    EXPECT_EQ(dates("4"), QStringLiteral("31 15 01"));

    // Delete-all after a filter on one account takes exactly those rows back.
    int removed = 0;
    // No refusal; only the two 银行卡 rows are removed and their amounts go back to the account.
    EXPECT_FALSE(s.removeAll(s.filter({.account = QStringLiteral("银行卡")}), &removed));
    EXPECT_EQ(removed, 2);
    EXPECT_EQ(balance("银行卡"), Money());
    // 现金 keeps the rows of 1, 2 and 4: -7.
    EXPECT_EQ(balance("现金"), yuan("-7"));
    EXPECT_EQ(summary({}), QStringLiteral("3/7"));
    expectBalancesMatchJournal();
}

TEST_F(Entries, ExpenseMonthlyLimitWarnsOnlyPastTheLimit)
{
    // A monthly limit of 500 (50000 cents) on 食品; the other book's row of 99999 must not count
    // toward it.
    writeOnce(db, QStringLiteral("UPDATE OutD SET theMC=50000 WHERE OName='食品'"));
    t.addBook(QStringLiteral("别的账簿"));
    writeOnce(db, QStringLiteral("INSERT INTO OutTable(BName,ODate,OName,OMoney) VALUES('别的账簿','2024-03-02','食品',99999)"));
    EntryService s(dm, EntryKind::Expense);
    QString warning;
    ASSERT_FALSE(s.add({"2024-03-05", "食品", "300", "现金", "", "爸爸", ""}, nullptr, &warning).has_value());
    EXPECT_EQ(warning, QString());
    ASSERT_FALSE(s.add({"2024-03-06", "食品", "200", "现金", "", "爸爸", ""}, nullptr, &warning).has_value());
    EXPECT_EQ(warning, QString());   // exactly 500
    ASSERT_FALSE(s.add({"2024-04-01", "食品", "499", "现金", "", "爸爸", ""}, nullptr, &warning).has_value());
    EXPECT_EQ(warning, QString());   // another month
    // March now reaches 500.01, one cent over, and the warning names the month and category.
    ASSERT_FALSE(s.add({"2024-03-07", "食品", "0.01", "现金", "", "爸爸", ""}, nullptr, &warning).has_value());
    EXPECT_EQ(warning, QStringLiteral("2024-03 食品 已超月上限！"));
}

TEST_F(Entries, MonthlyAlertsFireAtTheirAmount)
{
    // 爸爸's expense alert is at 1000.00, 妈妈's is at 0, 儿子's is at 0 but stopped, and an income
    // alert for 爸爸 is set at one cent.
    const struct { const char* type; const char* member; qint64 limit; const char* state; const char* hint; } alerts[] = {
        {"支出", "爸爸", 100000, "启用", " 少花点 "}, {"支出", "妈妈", 0, "启用", "零"}, {"支出", "儿子", 0, "停用", "停"},
        {"收入", "爸爸", 1, "启用", "收入"}};
    for (const auto& a : alerts)
        writeOnce(db, QStringLiteral("INSERT INTO UWarn(theType,FName,WMoney,Remark,BName,theState) VALUES(?,?,?,?,?,?)"),
               {QString::fromUtf8(a.type), QString::fromUtf8(a.member), a.limit, QString::fromUtf8(a.hint), dm.book(),
                QString::fromUtf8(a.state)});
    EntryService s(dm, EntryKind::Expense);
    // March comes to 999.99, under 1000; the February 5000 does not count toward March.
    ASSERT_FALSE(s.add({"2024-03-05", "食品", "999.99", "现金", "", "爸爸", ""}).has_value());
    ASSERT_FALSE(s.add({"2024-02-05", "食品", "5000", "现金", "", "爸爸", ""}).has_value());
    const QDate today(2024, 3, 20);
    auto due = dueAlerts(dm, EntryKind::Expense, today);
    ASSERT_EQ(due.size(), 1);
    // Only 妈妈's alert is due: nothing spent reaches its 0, and 儿子's stopped alert stays silent.
    EXPECT_EQ(due[0].caption, QStringLiteral("妈妈 2024-03 支出 提醒"));
    // Another cent makes March exactly 1000.00, so the alert fires on reaching its amount, not
    // only past it.
    ASSERT_FALSE(s.add({"2024-03-31", "食品", "0.01", "现金", "", "爸爸", ""}).has_value());
    due = dueAlerts(dm, EntryKind::Expense, today);
    ASSERT_EQ(due.size(), 2);
    EXPECT_EQ(due[0].caption, QStringLiteral("爸爸 2024-03 支出 提醒"));
    EXPECT_EQ(due[0].member, QStringLiteral("爸爸："));
    EXPECT_EQ(due[0].amounts, QStringLiteral("每月提醒金额：1,000.00，本月记账金额：1,000.00。"));
    // The stored hint " 少花点 " comes back without its surrounding spaces.
    EXPECT_EQ(due[0].hint, QStringLiteral("少花点"));
    // No income was booked, so the one-cent income alert is not reached.
    EXPECT_TRUE(dueAlerts(dm, EntryKind::Income, today).isEmpty());
}

} // namespace
