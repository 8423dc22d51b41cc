/*
 * Exercises the bookkeeping routines reached through TfrmDM on a test database: balance moves and
 * the journal rows they write to UList, creating names with initials and defaults, per-book use
 * counts and states, pick lists under each sort order, type-ahead completion, month totals, and
 * incomes booked through EntryService. Each test gets a fresh TestDatabase from the DataServices
 * fixture. Tests that call the dm routines directly open a Transaction first. The EntryService
 * tests do not, and rely on the service to make its own. Amounts are compared as Money or as
 * cents, so "100.10" appears in UList as 10010.
 */
#include "support/qstring_print.h"
#include "support/test_database.h"

#include "bookkeeping/entry_service.h"
#include "data/account_types.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

// Dereferences the parsed optional without checking, so only valid amount texts may be passed;
// "8000.50" becomes 800050 cents, as the UList check below shows.
Money yuan(const char* text) { return *Money::parse(QString::fromUtf8(text)); }

// An income saved as the income window saves it; returns its key.
qint64 bookIncome(TfrmDM& dm, const EntryFields& f)
{
    // Stays 0 when add refuses the entry; the refusal only records a test failure, so callers
    // still get a key. A DbError thrown by add is not caught here and reaches the caller, which
    // the failing-booking test depends on.
    qint64 id = 0;
    if (auto refusal = EntryService(dm, EntryKind::Income).add(f, &id))
        ADD_FAILURE() << refusal->message.toStdString();
    return id;
}

class DataServices : public ::testing::Test {
protected:
    // Declared before db and dm because those references are bound from it in declaration order;
    // moving it below them would bind them to an unconstructed fixture.
    TestDatabase t;
    Database& db = t.db();
    TfrmDM& dm = t.dm();

    QVariant one(const char* sql, const QVariantList& params = {}) { return db.scalar(QString::fromUtf8(sql), params); }
};

TEST_F(DataServices, BalancesMoveAndTheJournalRecordsTheBalanceAfter)
{
    // Trace: +100.10 then −0.20 leaves 99.90. The first journal row reads in 10010, out 0, balance
    // 10010, and New renders as 新增. The second reads in 0, out 20, balance 9990, and Undo renders
    // as 恢复.
    Transaction tx(db);   // the routines write only inside an action
    EXPECT_EQ(dm.RetAMoney(QStringLiteral("不存在")), Money());
    dm.NewAccount(QStringLiteral("现金"), QStringLiteral("爸爸"));
    const JournalEntry up{"2024-03-05", "工资", "备注", {}, {}, {}, "爸爸", "InTable", 7, JournalEvent::New};
    const qint64 id = dm.moveBalance(QStringLiteral("现金"), yuan("100.10"), +1, up);
    // moveBalance returns the key of the journal row it wrote, which is also what myRetID reports
    // afterwards.
    EXPECT_EQ(id, dm.myRetID());
    dm.moveBalance(QStringLiteral("现金"), yuan("0.20"), -1, {"2024-03-05", "调账", "", {}, {}, {}, "爸爸", "SAccount", 1, JournalEvent::Undo});
    EXPECT_EQ(dm.RetAMoney(QStringLiteral("现金")), yuan("99.90"));
    EXPECT_EQ(one("SELECT theDate||theType||Remark||theIn||'/'||theOut||AName||'/'||AMoney||FName||BName||theT||theID||theE FROM UList WHERE ID=?", {id}).toString(),
              QStringLiteral("2024-03-05工资备注10010/0现金/10010爸爸家庭账簿InTable7新增"));
    EXPECT_EQ(one("SELECT theIn||'/'||theOut||'/'||AMoney||theE FROM UList WHERE ID=?", {dm.myRetID()}).toString(), QStringLiteral("0/20/9990恢复"));
    // A journal row for an account the book lacks records balance 0; the
    // variant for accounts not made yet writes nothing.
    const qint64 ghost = dm.moveBalance(QStringLiteral("不存在"), yuan("1"), -1, up);
    EXPECT_EQ(one("SELECT AMoney FROM UList WHERE ID=?", {ghost}).toLongLong(), 0);
    EXPECT_FALSE(dm.moveBalanceIfPresent(QStringLiteral("不存在"), yuan("1"), -1, up));
    // Three rows: the two real moves plus the ghost row; the false result of moveBalanceIfPresent
    // wrote no journal row.
    EXPECT_EQ(one("SELECT count(*) FROM UList").toInt(), 3);
    // A use counted with the move.
    ASSERT_TRUE(dm.moveBalanceIfPresent(QStringLiteral("现金"), yuan("1"), +1, up, 1));
    // The extra argument 1 raises the use count; the balance is 9990 + 100 = 10090 cents.
    EXPECT_EQ(one("SELECT theCount||'/'||AMoney FROM SAccount WHERE AName='现金'").toString(), QStringLiteral("1/10090"));
}

TEST_F(DataServices, NamesAreCreatedOnceWithInitialsAndDefaults)
{
    Transaction tx(db);   // the routines write only inside an action
    // Calling each creator twice must still leave one row; the counts of 1 below check that
    // duplicates are ignored.
    dm.NewFamily(QStringLiteral("爸爸"));
    dm.NewFamily(QStringLiteral("爸爸"));
    dm.NewAccount(QStringLiteral("工商银行卡"), QStringLiteral("妈妈"));
    dm.NewAccount(QStringLiteral("工商银行卡"), QStringLiteral("爸爸"));
    dm.mySaveNew(NameList::Income, QStringLiteral("工资"));
    dm.mySaveNew(NameList::Income, QStringLiteral("工资"));
    dm.mySaveNew(NameList::Contact, QStringLiteral("张伟"));
    EXPECT_EQ(one("SELECT count(*)||max(thePY) FROM SFamily").toString(), QStringLiteral("1BB"));
    // The owner stays 妈妈: the second NewAccount with 爸爸 neither adds a row nor changes the first
    // owner. A new account starts enabled with count 0, balance 0 and type 现金, and its initials
    // are GSYHK.
    EXPECT_EQ(one("SELECT count(*)||'|'||max(thePY||'|'||theState||'|'||theCount||'|'||AMoney||'|'||theType||'|'||FName) FROM SAccount").toString(),
              QStringLiteral("1|GSYHK|启用|0|0|现金|妈妈"));
    EXPECT_EQ(one("SELECT count(*)||'|'||max(thePY||'|'||theState||'|'||theCount) FROM InD").toString(), QStringLiteral("1|GZ|启用|0"));
    EXPECT_EQ(one("SELECT thePY FROM PD").toString(), QStringLiteral("ZW"));
    // Another book may hold the same names.
    t.addBook(QStringLiteral("第二本"));
    t.openBook(QStringLiteral("第二本"));
    // The same income name in another book is a separate row, so the count becomes 2.
    dm.mySaveNew(NameList::Income, QStringLiteral("工资"));
    EXPECT_EQ(one("SELECT count(*) FROM InD WHERE IName='工资'").toInt(), 2);
}

TEST_F(DataServices, UseCountsAndStatesStayInTheOpenBook)
{
    Transaction tx(db);   // the routines write only inside an action
    dm.mySaveNew(NameList::Expense, QStringLiteral("食品"));
    t.addBook(QStringLiteral("第二本"));
    t.openBook(QStringLiteral("第二本"));
    dm.mySaveNew(NameList::Expense, QStringLiteral("食品"));
    // Key of the second book's row; the count-ups and the state change below must reach only that
    // row, while the first book's row stays at 0启用.
    const qint64 second = dm.myRetID();
    dm.myCountUp(NameList::Expense, QStringLiteral("食品"));
    dm.myCountUp(NameList::Expense, QStringLiteral("食品"));
    dm.myState(NameList::Expense, kStateOff, second);
    EXPECT_EQ(joinedRows(db, QStringLiteral("SELECT BName||':'||theCount||theState FROM OutD ORDER BY ID"), {}, QStringLiteral(" ")),
              QStringLiteral("家庭账簿:0启用 第二本:2停用"));
}

TEST_F(DataServices, PickListsFollowTheSortOrder)
{
    Transaction tx(db);   // the routines write only inside an action
    // Entered in this order; use counts 2, 0, 5; 停用 never listed.
    const struct { const char* name; int count; const char* state; } rows[] = {
        {"工资", 2, "启用"}, {"奖金", 0, "启用"}, {"分红", 5, "启用"}, {"网银", 9, "停用"}};
    // The 停用 row must never appear in a list, and the row for the book 其他 must not appear in this
    // book's list.
    for (const auto& r : rows)
        writeOnce(db, QStringLiteral("INSERT INTO InD(IName,BName,theState,theCount) VALUES(?,?,?,?)"),
               {QString::fromUtf8(r.name), dm.book(), QString::fromUtf8(r.state), r.count});
    for (const char* m : {"王五", "李四", "张三"})
        dm.NewFamily(QString::fromUtf8(m));
    writeOnce(db, QStringLiteral("INSERT INTO InD(IName,BName) VALUES('别的账簿','其他')"));

    const struct { const char* order; const char* income; const char* family; } cases[] = {
        {"1", "奖金 工资 分红", "王五 李四 张三"},
        {"2", "分红 工资 奖金", "李四 王五 张三"},
        {"3", "分红 工资 奖金", "王五 李四 张三"},
        {"4", "奖金 工资 分红", "张三 王五 李四"},
        {"5", "工资 奖金 分红", "王五 李四 张三"},
    };
    // As the cases show, order 1 sorts by ascending use count (0, 2, 5), 3 by descending count, 2
    // by pinyin, 4 by reverse pinyin, and 5 by entry order. Family members have no use count, so
    // under 1, 3 and 5 they keep entry order.
    for (const auto& c : cases) {
        t.state().ListSortOrder = QString::fromLatin1(c.order);
        EXPECT_EQ(dm.pickList(PickList::Income).join(u' '), QString::fromUtf8(c.income)) << c.order;
        EXPECT_EQ(dm.pickList(PickList::Family).join(u' '), QString::fromUtf8(c.family)) << c.order;
    }
    // The types the program names (the dashboard's sums, a new account's
    // type, the account query) are the delivered database's, all of them.
    QStringList types = dm.pickList(PickList::AccountTypes), named = accountTypeWords();
    // Both lists are sorted so that only the set of type names is compared, not their order.
    types.sort();
    named.sort();
    EXPECT_EQ(types, named);
    // The journal's types: each once (whatever its case), in pinyin order,
    // from every book; found through the index, never by reading every row.
    for (const char* type : {"工资", "餐饮", "Bonus", "工资", "bonus", "", "餐饮", "奖金"})
        writeOnce(db, QStringLiteral("INSERT INTO UList(BName, theType) VALUES('其他', ?)"), {QString::fromUtf8(type)});
    // Duplicates collapse: 工资, 餐饮 and Bonus/bonus each appear once. The empty type is kept and
    // sorts first, giving the leading space. toLower makes the check independent of which spelling
    // of bonus survives.
    EXPECT_EQ(dm.pickList(PickList::JournalTypes).join(u' ').toLower(), QStringLiteral(" bonus 餐饮 工资 奖金"));
    if (!db.onServer()) {
        // SQLite only. Column 3 of EXPLAIN QUERY PLAN is the detail text. The probed query asks
        // for the smallest type above a value; any step starting with "SCAN UList" would mean
        // every row is read.
        QSqlQuery plan(db.connection());
        ASSERT_TRUE(plan.exec(QStringLiteral("EXPLAIN QUERY PLAN SELECT (SELECT MIN(theType) FROM UList WHERE theType > 'a')")));
        while (plan.next())
            EXPECT_FALSE(plan.value(3).toString().startsWith(QStringLiteral("SCAN UList"))) << plan.value(3).toString().toStdString();
    }
    EXPECT_EQ(dm.pickList(PickList::Books), QStringList{QStringLiteral("家庭账簿")});
}

TEST_F(DataServices, TypeAheadCompletesOnlyAUniqueEnabledName)
{
    Transaction tx(db);   // the routines write only inside an action
    // Setup: five income names, one expense name that the UPDATE then disables, and a family
    // member.
    for (const char* n : {"工资", "奖金", "中奖奖金", "50%返利", "Σ基金"})
        dm.mySaveNew(NameList::Income, QString::fromUtf8(n));
    dm.mySaveNew(NameList::Expense, QStringLiteral("工具"));
    writeOnce(db, QStringLiteral("UPDATE OutD SET theState='停用'"));
    dm.NewFamily(QStringLiteral("爸爸"));

    const struct { NameList list; const char* typed; const char* completed; } cases[] = {
        {NameList::Income, "gz", "工资"},      // initials, any letter case
        {NameList::Income, "GZ", "工资"},
        {NameList::Income, "资", "工资"},      // part of the name
        {NameList::Income, "奖", nullptr},     // two names match
        {NameList::Income, "zjjj", "中奖奖金"},
        {NameList::Income, "%", "50%返利"},    // wild cards are plain text
        {NameList::Income, "_", nullptr},
        {NameList::Income, "x", nullptr},
        {NameList::Income, "Σ", "Σ基金"},
        {NameList::Income, "σ", nullptr},      // letter case counts beyond ASCII, as in names
        {NameList::Expense, "gj", nullptr},    // disabled names never complete
        {NameList::Family, "bb", "爸爸"},      // family members have no state
    };
    for (const auto& c : cases) {
        // The result is empty when no enabled name matches or when several do. '%' and '_' are
        // matched literally: '%' finds only 50%返利, and '_', which no name contains, finds nothing.
        const auto got = dm.mySelectCom(c.list, QString::fromUtf8(c.typed));
        if (c.completed)
            EXPECT_EQ(got.value_or(QStringLiteral("<none>")), QString::fromUtf8(c.completed)) << c.typed;
        else
            EXPECT_FALSE(got.has_value()) << c.typed;
    }
}

TEST_F(DataServices, MonthTotalsCoverOneMemberAndOneMonth)
{
    const struct { const char* date; const char* member; qint64 cents; } rows[] = {
        {"2024-02-29", "爸爸", 100}, {"2024-03-01", "爸爸", 200}, {"2024-03-31", "爸爸", 300},
        {"2024-03-15", "妈妈", 400}, {"2024-04-01", "爸爸", 500}};
    for (const auto& r : rows)
        writeOnce(db, QStringLiteral("INSERT INTO OutTable(BName,ODate,FName,OMoney) VALUES(?,?,?,?)"),
               {dm.book(), QString::fromLatin1(r.date), QString::fromUtf8(r.member), r.cents});
    // Only 2024-03-01 and 2024-03-31 for 爸爸 fall in March 2024, so 200 + 300 = 500. The 2024-02-29
    // and 2024-04-01 rows and 妈妈's row are left out.
    EXPECT_EQ(dm.myRetMMoney(EntryKind::Expense, QStringLiteral("爸爸"), QDate(2024, 3, 10)).cents(), 500);
    EXPECT_EQ(dm.myRetMMoney(EntryKind::Expense, QStringLiteral("爸爸"), QDate(2023, 3, 10)).cents(), 0);
    // Zero because every row was written to OutTable, the expense table.
    EXPECT_EQ(dm.myRetMMoney(EntryKind::Income, QStringLiteral("爸爸"), QDate(2024, 3, 10)).cents(), 0);
}

TEST_F(DataServices, AnIncomeOnANewAccountCreatesItAndEndsAtTheAmount)
{
    // The account does not exist yet. Booking creates it with owner 爸爸 and type 现金, and counts one
    // use for it and one for 工资. The journal row points back at the returned key with balance
    // 800050.
    const qint64 key = bookIncome(dm, {"2024-03-05", "工资", "8000.50", "工商银行卡", "", "爸爸", ""});
    EXPECT_EQ(dm.RetAMoney(QStringLiteral("工商银行卡")), yuan("8000.50"));
    EXPECT_EQ(one("SELECT FName||theType||theCount FROM SAccount").toString(), QStringLiteral("爸爸现金1"));
    EXPECT_EQ(one("SELECT theCount FROM InD WHERE IName='工资'").toInt(), 1);
    EXPECT_EQ(one("SELECT theID||theT||theE||'/'||AMoney FROM UList").toString(), QStringLiteral("%1InTable新增/800050").arg(key));
}

TEST_F(DataServices, ABookingThatFailsAtItsLastStatementLeavesNothingBehind)
{
    bookIncome(dm, {"2024-03-01", "工资", "100", "现金", "", "爸爸", ""});
    const QString before = t.dump();
    // The journal insert is made to fail. The new account 新卡 and the new member 新成员 that this
    // booking would create must be rolled back with it, so the dump stays equal to the one taken
    // before.
    t.failNextInsertInto(QStringLiteral("UList"));
    EXPECT_THROW(bookIncome(dm, {"2024-03-02", "奖金", "50", "新卡", "", "新成员", "x"}), DbError);
    t.clearFailures();
    EXPECT_EQ(t.dump(), before);
    // The connection is usable again and the next booking goes through.
    bookIncome(dm, {"2024-03-02", "奖金", "50", "现金", "", "爸爸", ""});
    // 100 + 50 = 150, so the booking after the failure was applied in full.
    EXPECT_EQ(dm.RetAMoney(QStringLiteral("现金")), yuan("150"));
}

} // namespace
