// The book check: a book made by every action of the program checks clean; a
// row broken in a copy of it is found, with where and by how much, and the
// file is never changed; account-tool check reports it too.

#include "support/qstring_print.h"
#include "support/test_database.h"

#include "bookkeeping/amount_change_service.h"
#include "bookkeeping/entry_service.h"
#include "bookkeeping/settlement_service.h"
#include "books/book_check_service.h"
#include "datagen/sample_book.h"
#include "masterdata/account_service.h"
#include "masterdata/name_list_service.h"
#include "plans/plan_service.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Fixture whose database holds two generated books, so every check runs over more than one book
// and a finding has to name the book it belongs to.
class BookCheck : public ::testing::Test {
protected:
    TestDatabase t{QString()};

    void SetUp() override
    {
        // Two generated books: every kind of record with its journal rows.
        for (const char* book : {"我的家庭账簿", "老家账簿"}) {
            // Each book gets 600 generated records over two years; which records and journal rows
            // that means is decided by fillSampleBook.
            SampleBookOptions o;
            o.book = QString::fromUtf8(book);
            o.records = 600;
            o.years = 2;
            fillSampleBook(t.db(), o);
        }
    }
    // Runs the check with default arguments on the fixture database; an empty list means no
    // findings.
    QStringList check() { return BookCheckService(t.db()).check(); }
};

TEST_F(BookCheck, SoundBooksHaveNoFindingsAndAWrittenOffClaimIsNoDrift)
{
    EXPECT_EQ(check(), QStringList());
    // Writing a claim off leaves its journal as it was: that is no drift.
    ASSERT_GT(t.db().scalar(QStringLiteral("SELECT count(*) FROM Debt WHERE DMoney>0")).toInt(), 0);
    // Zeroes every claim of both books without touching UList, as a write-off does; the check must
    // still come back empty.
    writeOnce(t.db(), QStringLiteral("UPDATE Debt SET DMoney=0"));
    EXPECT_EQ(check(), QStringList());
}

// Builds its own database because the household option changes what fillSampleBook writes.
TEST(DemoBook, LooksLikeAHouseholdAndChecksClean)
{
    // The demo's book: the credit card owes money, debts and claims are paid
    // in instalments, and every balance still equals its journal.
    TestDatabase t{QString()};
    SampleBookOptions o;
    o.book = QStringLiteral("演示账簿");
    o.records = 1200;
    o.years = 1;
    o.household = true;
    fillSampleBook(t.db(), o);
    EXPECT_EQ(BookCheckService(t.db()).check(), QStringList());
    auto number = [&](const char* sql) { return t.db().scalar(QString::fromUtf8(sql), {o.book}).toLongLong(); };
    // A credit-card account below zero shows the household book really owes money on the card.
    EXPECT_LT(number("SELECT AMoney FROM SAccount WHERE BName=? AND theType='信用卡'"), 0);
    // Rows with both BMoney and RMoney above zero are debts paid in part; the next line does the
    // same for claims in Debt.
    EXPECT_GT(number("SELECT count(*) FROM Borrow WHERE BName=? AND BMoney>0 AND RMoney>0"), 0);
    EXPECT_GT(number("SELECT count(*) FROM Debt WHERE BName=? AND DMoney>0 AND RMoney>0"), 0);
    // No income record of this book is booked to an account of type 信用卡.
    EXPECT_EQ(number("SELECT count(*) FROM InTable WHERE BName=? AND AName IN (SELECT AName FROM SAccount WHERE theType='信用卡')"), 0);
}

TEST_F(BookCheck, ManyFindingsOfOneKindAreCountedNotAllListed)
{
    // Every journal row of both books one cent off: hundreds of running balances are wrong.
    writeOnce(t.db(), QStringLiteral("UPDATE UList SET theIn=theIn+1"));
    // With theIn raised by one cent on every UList row, each row's running balance differs from
    // the one before plus income minus spending, so this kind of finding occurs once per row.
    const QStringList found = check();
    const QStringList running = found.filter(QStringLiteral("按上一行余额加收入减支出计"));
    // Only kListedPerKind of them are listed one by one.
    EXPECT_EQ(running.size(), BookCheckService::kListedPerKind);
    const int rows = t.db().scalar(QStringLiteral("SELECT count(*) FROM UList")).toInt();
    // The rest are folded into one summary line whose count is the number of UList rows minus
    // kListedPerKind, so listed and counted findings together cover every row.
    EXPECT_TRUE(found.contains(QStringLiteral("……同类问题另有 %1 处未列出").arg(rows - BookCheckService::kListedPerKind)));
}

TEST_F(BookCheck, ToolExitsOneWithFindingsAndZeroWhenSound)
{
    // ACCOUNT_PROGRAM_DIR comes from the build and gives the folder of the built account-tool,
    // which runs here as a separate process.
    const QString tool = QStringLiteral(ACCOUNT_PROGRAM_DIR "/account-tool");
    auto run = [&](const QString& file, QString* out) {
        QProcess p;
        // The tool gets the subcommand check and the file path; its standard output and exit code
        // are what the test judges.
        p.start(tool, {QStringLiteral("check"), file});
        // Waits at most 60000 ms; if that runs out, this expectation fails and the exit code is
        // read anyway.
        EXPECT_TRUE(p.waitForFinished(60000));
        *out = QString::fromUtf8(p.readAllStandardOutput());
        return p.exitCode();
    };
    // The tool works on a file, so the fixture database is first backed up into the test folder.
    const QString file = t.folder() + QStringLiteral("/tool.hlx");
    t.db().backupTo(file);
    QString out;
    // A sound file gives exit code 0 and the single line "ok".
    EXPECT_EQ(run(file, &out), 0);
    EXPECT_EQ(out, QStringLiteral("ok\n"));

    {
        // Scoped so this Database handle is closed before the tool opens the same file.
        Database db(file);
        // Takes 5000 cents from the 现金 account of one book, so its balance no longer equals its
        // journal.
        writeOnce(db, QStringLiteral("UPDATE SAccount SET AMoney=AMoney-5000 WHERE AName='现金' AND BName='我的家庭账簿'"));
    }
    EXPECT_EQ(run(file, &out), 1);
    EXPECT_TRUE(out.contains(QStringLiteral("账簿“我的家庭账簿”：账户“现金”的余额"))) << out.toStdString();
    // Amounts are stored in cents and printed with two decimals, so the 5000 cents taken appear as
    // 相差 -50.00.
    EXPECT_TRUE(out.contains(QStringLiteral("相差 -50.00"))) << out.toStdString();
    // One newline only: the finding is the whole output, with no "ok" line.
    EXPECT_EQ(out.count(u'\n'), 1);

    // A name deleted from its list while records keep it: "ok", then the note, exit 0.
    {
        Database db(file);
        // Puts the 5000 cents back, so the only remaining oddity is the deleted category below.
        writeOnce(db, QStringLiteral("UPDATE SAccount SET AMoney=AMoney+5000 WHERE AName='现金' AND BName='我的家庭账簿'"));
        // Deletes the lowest-ID income category of the book that an income record still uses, so
        // the name survives only on the records.
        writeOnce(db, QStringLiteral("DELETE FROM InD WHERE BName='我的家庭账簿' AND ID=(SELECT min(ID) FROM InD WHERE BName='我的家庭账簿'"
                                     " AND IName IN (SELECT IName FROM InTable WHERE BName='我的家庭账簿'))"));
    }
    // Such a name is a note, not a finding: the tool still prints "ok" first and exits 0.
    EXPECT_EQ(run(file, &out), 0);
    EXPECT_TRUE(out.startsWith(QStringLiteral("ok\n注：账簿“我的家庭账簿”："))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("已不在收入类别列表中，记录保留这个名称"))) << out.toStdString();
}

// A book made only by the program's own actions, every kind of them.
class BookCheckOfActions : public ::testing::Test {
protected:
    // Built with the default TestDatabase constructor; unlike the fixture above, its data comes
    // only from the service calls in SetUp.
    TestDatabase t;
    TfrmDM& dm = t.dm();

    // Every service call returns a Refusal when it refuses; the assertion stops the calling
    // helper, and the message is read only when the assertion fails, so refusal-> is reached only
    // when a value is present.
    static void ok(const std::optional<Refusal>& refusal)
    {
        ASSERT_FALSE(refusal.has_value()) << refusal->message.toStdString();
    }
    // Adds an entry as a user would, always with member 爸爸 and remark 备注, and returns the ID the
    // service writes back through the out-parameter.
    qint64 add(EntryKind kind, const char* date, const char* name, const char* amount, const char* account,
               const char* target = "")
    {
        qint64 id = 0;
        // Date and amount are ASCII digits, so Latin-1 is enough; names and accounts are Chinese
        // and decoded from UTF-8.
        ok(EntryService(dm, kind).add({QString::fromLatin1(date), QString::fromUtf8(name), QString::fromLatin1(amount),
                                       QString::fromUtf8(account), QString::fromUtf8(target), QStringLiteral("爸爸"),
                                       QStringLiteral("备注")},
                                      &id));
        return id;
    }
    // Reads the record back and edits it keeping its date, target and member, with a new name,
    // amount and account and the remark 改过.
    void edit(EntryKind kind, qint64 id, const char* name, const char* amount, const char* account)
    {
        // Dereferences the looked-up record, so id must name an existing record of this kind.
        const EntryRecord r = *EntryService(dm, kind).record(id);
        ok(EntryService(dm, kind).edit(id, {r.date, QString::fromUtf8(name), QString::fromLatin1(amount), QString::fromUtf8(account),
                                            r.target, r.member, QStringLiteral("改过")}));
    }
    // Settles part of a record on 2024-05-01 by member 妈妈 and returns the new settlement's ID; in
    // this file only investment returns pass a gain, which may be negative.
    qint64 settle(EntryKind kind, qint64 id, const char* amount, const char* account, const char* gain = "")
    {
        qint64 child = 0;
        ok(SettlementService(dm, kind).settle(id, {QStringLiteral("2024-05-01"), QString::fromLatin1(amount), QString::fromLatin1(gain),
                                                   QString::fromUtf8(account), QStringLiteral("妈妈"), QString()},
                                              &child));
        return child;
    }
    // Raises the record's amount when increase is true and lowers it otherwise, on 2024-05-02 with
    // the given account.
    void change(EntryKind kind, qint64 id, bool increase, const char* amount, const char* account)
    {
        ok(AmountChangeService(dm, kind).change(id, increase, {QStringLiteral("2024-05-02"), QString::fromLatin1(amount),
                                                               QString::fromUtf8(account), QStringLiteral("爸爸"), QString()}));
    }

    void SetUp() override
    {
        // A fixed today keeps due plans and their execution independent of the real clock.
        t.state().TodayText = QStringLiteral("2024-06-30");
        {
            // The family members and one name of each list are written in one transaction and
            // committed before any entry uses them.
            Transaction tx(t.db());
            for (const char* m : {"爸爸", "妈妈"})
                dm.NewFamily(QString::fromUtf8(m));
            dm.mySaveNew(NameList::Income, QStringLiteral("工资"));
            dm.mySaveNew(NameList::Expense, QStringLiteral("食品"));
            dm.mySaveNew(NameList::Investment, QStringLiteral("股票"));
            dm.mySaveNew(NameList::Contact, QStringLiteral("老王"));
            tx.commit();
        }
        for (const char* a : {"现金", "银行卡"})
            ok(AccountService(dm).add({0, QStringLiteral("现金"), QStringLiteral("爸爸"), QString::fromUtf8(a), QStringLiteral("1000"), QString()}));

        using K = EntryKind;
        add(K::Income, "2024-01-05", "工资", "8000", "银行卡");
        // An income of 100 on 现金 edited to 奖金, 150 and 银行卡, so the edit changes name, amount and
        // account at once.
        edit(K::Income, add(K::Income, "2024-01-06", "工资", "100", "现金"), "奖金", "150", "银行卡");
        // An expense of 30 added and removed; one broken-row case below deletes the journal rows
        // of this removal.
        ok(EntryService(dm, K::Expense).remove(add(K::Expense, "2024-01-07", "食品", "30", "现金")));
        add(K::Expense, "2024-01-08", "食品", "45.5", "现金");
        // A transfer of 500 from 银行卡 to 现金 edited to 600.
        edit(K::Transfer, add(K::Transfer, "2024-01-09", "", "500", "银行卡", "现金"), "", "600", "银行卡");

        // Debts and claims: settled in part, a settlement deleted, changed both
        // ways, edited, deleted; claims written off, one of them lent more later.
        for (const K kind : {K::Debt, K::Claim}) {
            // Each kind opens 10000 on 现金, is settled by 3000 into 银行卡, gets a 2000 settlement
            // that is then removed, and is changed up by 500 and down by 200.
            const qint64 id = add(kind, "2024-02-01", "老王", "10000", "现金");
            settle(kind, id, "3000", "银行卡");
            ok(SettlementService(dm, kind).remove(settle(kind, id, "2000", "现金")));
            change(kind, id, true, "500", "银行卡");
            change(kind, id, false, "200", "现金");
            // Settled in part before its edit, so the edit works on a record that already has a
            // settlement.
            const qint64 edited = add(kind, "2024-02-02", "老王", "700", "现金");
            settle(kind, edited, "100", "现金");
            edit(kind, edited, "老王", "900", "银行卡");
            // Changed once and then deleted together with its change.
            const qint64 gone = add(kind, "2024-02-03", "老王", "300", "银行卡");
            change(kind, gone, true, "50", "现金");
            ok(EntryService(dm, kind).remove(gone));
        }
        // A claim settled in part, written off, and then raised by 250 after the write-off.
        const qint64 bad = add(K::Claim, "2024-02-04", "老王", "400", "现金");
        settle(K::Claim, bad, "100", "现金");
        ok(SettlementService(dm, K::Claim).writeOff(bad));
        change(K::Claim, bad, true, "250", "银行卡");
        // A second claim written off with no settlement at all.
        ok(SettlementService(dm, K::Claim).writeOff(add(K::Claim, "2024-02-05", "老王", "60", "现金")));

        // Investments: returns with a gain and a loss, a return deleted of each
        // sign, changes, an edit, deletes.
        const qint64 stock = add(K::Investment, "2024-03-01", "股票", "20000", "银行卡");
        // One return of 5000 principal with a gain of 300, then one of no principal with a loss of
        // 200.
        settle(K::Investment, stock, "5000", "银行卡", "300");
        settle(K::Investment, stock, "0", "现金", "-200");
        // A return with a gain and, on the next line, one with a loss are each added and removed.
        ok(SettlementService(dm, K::Investment).remove(settle(K::Investment, stock, "1000", "现金", "80")));
        ok(SettlementService(dm, K::Investment).remove(settle(K::Investment, stock, "0", "现金", "-30")));
        change(K::Investment, stock, true, "1000", "现金");
        change(K::Investment, stock, false, "500", "银行卡");
        // The fund is settled before its edit; the sold investment is changed and then removed.
        const qint64 fund = add(K::Investment, "2024-03-02", "股票", "900", "现金");
        settle(K::Investment, fund, "100", "现金", "10");
        edit(K::Investment, fund, "股票", "1200", "银行卡");
        const qint64 sold = add(K::Investment, "2024-03-03", "股票", "70", "现金");
        change(K::Investment, sold, true, "30", "银行卡");
        ok(EntryService(dm, K::Investment).remove(sold));

        // Plans of every kind executed; an adjustment; renames of an account and a contact.
        PlanService plans(dm);
        // One plan per kind from planKinds, each 12.34 from 现金 by 妈妈 from 2024-04-01 to
        // 2024-04-02; kinds other than income, expense and investment use the contact 老王.
        for (EntryKind kind : planKinds()) {
            PlanFields f;
            f.kind = kind;
            f.name = kind == EntryKind::Income ? QStringLiteral("工资")
                     : kind == EntryKind::Expense ? QStringLiteral("食品")
                     : kind == EntryKind::Investment ? QStringLiteral("股票")
                                                    : QStringLiteral("老王");
            f.amount = QStringLiteral("12.34");
            f.account = QStringLiteral("现金");
            f.member = QStringLiteral("妈妈");
            f.start = QDate(2024, 4, 1);
            f.end = QDate(2024, 4, 2);
            ok(plans.create(f));
        }
        // Executes every plan row due by TodayText; the asserted 10 is tied to the plans created
        // above and no longer holds if planKinds gains or loses a kind.
        ASSERT_EQ(plans.execute(plans.rows(plans.dueBy(t.state().TodayText)), t.state().TodayText).executed, 10);
        const qint64 cash = t.db().scalar(QStringLiteral("SELECT ID FROM SAccount WHERE AName='现金'")).toLongLong();
        // Sets the cash balance to 777 by an adjustment, with no record behind the change.
        ok(AccountService(dm).adjust(cash, QStringLiteral("777")));
        // Renames 现金 to 零钱; the broken-row cases below refer to the cash account as 零钱.
        ok(AccountService(dm).update(QStringLiteral("现金"), {cash, QStringLiteral("现金"), QStringLiteral("爸爸"), QStringLiteral("零钱"), {}, {}}));
        NameRow contact;
        // Renames the contact 老王 to 王叔, the name the notes test looks for on debt and claim
        // records.
        contact.id = t.db().scalar(QStringLiteral("SELECT ID FROM PD WHERE PName='老王'")).toLongLong();
        contact.name = QStringLiteral("王叔");
        ok(NameListService(dm, NameKind::Contact).update(QStringLiteral("老王"), contact));
    }
};

TEST_F(BookCheckOfActions, EveryActionLeavesTheBookClean)
{
    const QStringList found = BookCheckService(t.db()).check();
    // On failure the findings are printed one per line.
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}

TEST_F(BookCheckOfActions, EachBrokenRowIsFoundWithPlaceAndAmount)
{
    // Each case: one row broken in a copy of the book, and what the finding must say.
    const struct { const char* fault; QStringList said; } cases[] = {
        {"UPDATE SAccount SET AMoney=AMoney+100 WHERE AName='银行卡'", {"账户“银行卡”的余额", "相差 1.00"}},
        {"UPDATE UList SET AName='旧卡' WHERE ID=(SELECT max(ID) FROM UList WHERE AName='银行卡')",
         {"日志中账户“旧卡”", "但账户列表中没有该账户"}},
        {"UPDATE UList SET AName='' WHERE ID=(SELECT max(ID) FROM UList)", {"没有账户名称"}},
        {"UPDATE UList SET AMoney=AMoney-250 WHERE ID=(SELECT ID FROM UList ORDER BY ID LIMIT 1 OFFSET 9)",
         {"本次余额", "按上一行余额加收入减支出计", "相差 -2.50"}},
        {"UPDATE InTable SET IMoney=IMoney+1 WHERE ID=(SELECT min(ID) FROM InTable)", {"收入记录（ID", "相差 -0.01"}},
        {"DELETE FROM UList WHERE theT='ChangeT' AND AName='零钱'", {"转账记录（ID", "在账户“零钱”没有日志行"}},
        {"DELETE FROM UList WHERE theT='OutTable' AND theE='删除'", {"已删除的支出记录（ID", "相差 -30.00"}},
        {"UPDATE BorrowR SET AName='零钱' WHERE ID=(SELECT min(ID) FROM BorrowR)", {"还债记录（ID", "在账户“银行卡”的日志合计为"}},
        {"UPDATE DebtR SET RMoney=RMoney+5 WHERE ID=(SELECT min(ID) FROM DebtR)", {"收债记录（ID", "相差 -0.05"}},
        {"UPDATE TTableR SET SMoney=SMoney+9 WHERE ID=(SELECT min(ID) FROM TTableR)", {"收益记录（ID", "收益金额为"}},
        {"UPDATE BList SET AName='零钱' WHERE theMoney>0", {"债务增减记录（ID"}},
        {"UPDATE DList SET theMoney=theMoney-1 WHERE ID=(SELECT min(ID) FROM DList)", {"债权增减记录（ID"}},
        {"UPDATE TList SET theMoney=theMoney+3 WHERE ID=(SELECT min(ID) FROM TList)", {"投资增减记录（ID", "相差 -0.03"}},
        {"UPDATE Borrow SET BMoney=BMoney+1 WHERE ID=(SELECT min(ID) FROM Borrow)", {"债务记录（ID", "相差 -0.01"}},
        {"UPDATE Debt SET DMoney=DMoney+300 WHERE ID=(SELECT min(ID) FROM Debt)", {"债权记录（ID", "相差 3.00"}},
        {"UPDATE TTable SET TMoney=TMoney-1 WHERE ID=(SELECT min(ID) FROM TTable)", {"投资记录（ID", "相差 -0.01"}},
        {"DELETE FROM UList WHERE theT='TTable' AND theID=(SELECT max(ID) FROM TTable)", {"投资记录（ID", "没有日志行"}},
        {"UPDATE Borrow SET RMoney=RMoney+700 WHERE ID=(SELECT min(ID) FROM Borrow)", {"已还金额为", "相差 7.00"}},
        {"DELETE FROM Debt WHERE ID=(SELECT min(DID) FROM DebtR)", {"收债记录（ID", "所属的债权记录", "不存在"}},
        {"UPDATE TTableR SET FName='' WHERE ID=(SELECT min(ID) FROM TTableR)", {"收益记录没有家庭成员"}},
        {"UPDATE UPlan SET PMoney=100000000000000 WHERE ID=(SELECT min(ID) FROM UPlan)", {"计划的金额", "超出金额上限 999,999,999,999.99"}},
        {"UPDATE Debt SET RMoney=1.5 WHERE ID=(SELECT min(ID) FROM Debt)", {"已收金额（ID", "不是整数分"}},
    };
    // The book from SetUp is saved once; each case starts from a fresh copy, so faults never add
    // up from case to case.
    const QString sound = t.folder() + QStringLiteral("/sound.hlx");
    t.db().backupTo(sound);
    for (const auto& c : cases) {
        // Amounts are cents: AMoney+100 on 银行卡 reads 相差 1.00, AMoney-250 on the tenth journal row
        // reads -2.50, and removing the journal rows of the deleted 30 expense reads -30.00.
        const QString copy = t.folder() + QStringLiteral("/broken.hlx");
        // The previous copy is removed first because QFile::copy does not overwrite an existing
        // file.
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(sound, copy));
        Database db(copy);
        writeOnce(db, QString::fromUtf8(c.fault));
        // Dump taken after the fault and before the check, so only the check's own writes could
        // make it differ.
        const QString before = dumpDatabase(db);
        const QString found = BookCheckService(db).check().join(u'\n');
        for (const QString& part : c.said)
            EXPECT_TRUE(found.contains(part)) << c.fault << "\n  wanted: " << part.toStdString() << "\n  got: " << found.toStdString();
        // The dump after the check must equal the one before it.
        EXPECT_EQ(dumpDatabase(db), before) << "the check never repairs";
    }
}

// Deleting a name keeps it on the records that use it: the check lists such
// names as notes, each once per book, list and kind of record, never as faults.
TEST_F(BookCheckOfActions, NamesKeptAfterTheirListLostThemAreNotes)
{
    TfrmDM& dm = t.dm();
    // A third account 旧卡 opened with 0, used by one income and one expense, then removed while
    // those records keep its name.
    ok(AccountService(dm).add({0, QStringLiteral("现金"), QStringLiteral("爸爸"), QStringLiteral("旧卡"), QStringLiteral("0"), QString()}));
    add(EntryKind::Income, "2024-05-01", "工资", "100", "旧卡");
    add(EntryKind::Expense, "2024-05-02", "食品", "100", "旧卡");
    const auto idOf = [&](const char* table, const char* column, const QString& name) {
        return t.db().scalar(QStringLiteral("SELECT ID FROM %1 WHERE %2=?").arg(QLatin1String(table), QLatin1String(column)), {name}).toLongLong();
    };
    ok(AccountService(dm).remove(idOf("SAccount", "AName", QStringLiteral("旧卡")), true));
    // Member 妈妈, contact 王叔 and category 食品 are removed from their lists while records still use
    // them; these results are not checked.
    NameListService(dm, NameKind::Family).remove(idOf("SFamily", "FName", QStringLiteral("妈妈")));
    NameListService(dm, NameKind::Contact).remove(idOf("PD", "PName", QStringLiteral("王叔")));
    NameListService(dm, NameKind::Expense).remove(idOf("OutD", "OName", QStringLiteral("食品")));

    QStringList notes;
    // Names missing from their lists go to the notes out-parameter only, so the findings must stay
    // empty.
    const QStringList found = BookCheckService(t.db()).check({}, &notes);
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
    const QString said = notes.join(u'\n');
    // Each note counts records per kind, as in 1 条收入记录 for the single income booked to 旧卡.
    for (const char* part : {"1 条收入记录使用的账户“旧卡”已不在账户列表中，记录保留这个名称", "1 条支出记录使用的账户“旧卡”",
                             "使用的家庭成员“妈妈”已不在家庭成员列表中", "债务记录使用的往来人员“王叔”已不在往来人员列表中",
                             "债权记录使用的往来人员“王叔”", "支出记录使用的支出类别“食品”已不在支出类别列表中"})
        EXPECT_TRUE(said.contains(QString::fromUtf8(part))) << part << "\n  got: " << said.toStdString();

    // A record without any name is still a fault.
    writeOnce(t.db(), QStringLiteral("UPDATE OutTable SET OName='' WHERE ID=(SELECT min(ID) FROM OutTable)"));
    // An empty OName on the first expense is a finding, unlike a name that only left its list.
    EXPECT_TRUE(BookCheckService(t.db()).check().join(u'\n').contains(QStringLiteral("支出记录没有支出类别")));
}

} // namespace
