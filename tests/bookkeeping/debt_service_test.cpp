/*
 * Tests the debt, claim and investment kinds through the entry, settlement and amount-change
 * services, on a fresh database holding one family member and two empty accounts. Most tests take
 * a journal mark, run an action, and compare the journal rows written since the mark, each
 * rendered as one line of text. They also compare the record's outstanding/settled pair and the
 * account balances. Refusals are checked by their exact message and by a dump of the whole
 * database that must not change. A failure injected into a table's next insert must also leave
 * that dump as it was.
 */
#include "support/qstring_print.h"
#include "support/test_database.h"

#include "bookkeeping/amount_change_service.h"
#include "bookkeeping/entry_service.h"
#include "bookkeeping/settlement_service.h"
#include "books/book_check_service.h"

#include <QSqlRecord>
#include <gtest/gtest.h>

namespace {

class Debts : public ::testing::Test {
protected:
    // t is declared first because db and dm are references taken from it, and members are
    // initialized in declaration order.
    TestDatabase t;
    Database& db = t.db();
    TfrmDM& dm = t.dm();

    // Creates the member 爸爸 and the accounts 现金 and 银行卡 in one committed transaction; no opening
    // amount is given, so the accounts start at zero, which the balance column of every expected
    // journal row below depends on.
    void SetUp() override
    {
        // Write-offs and the reversing rows for deleted repayments and returns are dated with this
        // today, 2024-06-30, and the tests expect that date.
        t.state().TodayText = QStringLiteral("2024-06-30");
        Transaction tx(db);
        dm.NewFamily(QStringLiteral("爸爸"));
        for (const char* a : {"现金", "银行卡"})
            dm.NewAccount(QString::fromUtf8(a), QStringLiteral("爸爸"));
        tx.commit();
    }

    Money balance(const char* account) { return dm.RetAMoney(QString::fromUtf8(account)); }
    QString text(const QString& sql, const QVariantList& params = {}) { return db.scalar(sql, params).toString(); }

    // "account in/out balance event kind table remark" of the journal rows after `afterId`.
    QStringList journalSince(qint64 afterId)
    {
        // Each row reads "account in/out balance event type table remark" with plain amounts, for
        // example "现金 1000/0 1000 新增 债务 Borrow 借"; trimmed() drops the trailing space an empty
        // remark leaves, and any trailing space of the remark itself, but keeps spaces inside the
        // line.
        QStringList rows;
        QSqlQuery& q = db.run(QStringLiteral("SELECT AName, theIn, theOut, AMoney, theE, theType, theT, Remark FROM UList WHERE ID>? ORDER BY ID"),
                              {afterId});
        while (q.next())
            rows << QStringLiteral("%1 %2/%3 %4 %5 %6 %7 %8")
                        .arg(q.value(0).toString(), Money::fromCents(q.value(1).toLongLong()).toPlain(),
                             Money::fromCents(q.value(2).toLongLong()).toPlain(), Money::fromCents(q.value(3).toLongLong()).toPlain(),
                             q.value(4).toString(), q.value(5).toString(), q.value(6).toString(), q.value(7).toString())
                        .trimmed();
        // Finishing tells the driver no more rows will be read, so no result set stays open while
        // the test goes on to write.
        q.finish();
        return rows;
    }
    // The ID of the last journal row; passing it to journalSince afterwards shows only the rows
    // the next action wrote.
    qint64 mark() { return lastJournalId(db); }
    void expectBalancesMatchJournal() { ::expectBalancesMatchJournal(db); }

    // "outstanding/settled" of a record.
    QString amounts(EntryKind kind, qint64 id)
    {
        const EntryKindInfo& k = entryKindInfo(kind);
        QSqlQuery& q = db.run(QStringLiteral("SELECT %1, %2 FROM %3 WHERE ID=?")
                                  .arg(QLatin1String(k.settlement->outstandingColumn), QLatin1String(k.settlement->settledColumn),
                                       QLatin1String(k.table)),
                              {id});
        // Gives "gone" when the record no longer exists, which is how deletions are checked.
        QString out = q.next() ? Money::fromCents(q.value(0).toLongLong()).toPlain() + u'/' + Money::fromCents(q.value(1).toLongLong()).toPlain()
                               : QStringLiteral("gone");
        q.finish();
        return out;
    }
};

// A debt brings money into its account, while a claim or an investment takes it out. An edit first
// writes a 恢复 row reversing the old booking on the old account, then a 修改 row on the new one.
// Example for a debt: 1000 into 现金, then edited to 800 in 银行卡, leaves 现金 at 0 and 银行卡 at 800, and
// the deletion takes 银行卡 back to 0.
TEST_F(Debts, NewEditAcrossAccountsAndDeleteMoveBalanceAndJournal)
{
    const struct { EntryKind kind; const char* party; const char* created; const char* undo; const char* redo; const char* del; } kinds[] = {
        {EntryKind::Debt, "张三", "现金 1000/0 1000 新增 债务 Borrow 借", "现金 0/1000 0 恢复 债务 Borrow 借",
         "银行卡 800/0 800 修改 债务 Borrow 改", "银行卡 0/800 0 删除 债务 Borrow 改"},
        {EntryKind::Claim, "李四", "现金 0/1000 -1000 新增 债权 Debt 借", "现金 1000/0 0 恢复 债权 Debt 借",
         "银行卡 0/800 -800 修改 债权 Debt 改", "银行卡 800/0 0 删除 债权 Debt 改"},
        {EntryKind::Investment, "股票", "现金 0/1000 -1000 新增 股票 TTable 借", "现金 1000/0 0 恢复 股票 TTable 借",
         "银行卡 0/800 -800 修改 股票 TTable 改", "银行卡 800/0 0 删除 股票 TTable 改"},
    };
    for (const auto& k : kinds) {
        EntryService s(dm, k.kind);
        const QString party = QString::fromUtf8(k.party);
        qint64 m = mark(), id = 0;
        ASSERT_FALSE(s.add({"2024-03-05", party, "1000", "现金", "", "爸爸", "借"}, &id).has_value());
        EXPECT_EQ(journalSince(m), QStringList{QString::fromUtf8(k.created)});
        EXPECT_EQ(amounts(k.kind, id), QStringLiteral("1000/0"));
        // The party typed into the category field is stored in that field's name list.
        const NameListInfo& list = nameListInfo(*s.info().field(EntryRole::Category)->names);
        EXPECT_TRUE(db.exists(QStringLiteral("SELECT 1 FROM %1 WHERE %2=?").arg(QLatin1String(list.table), QLatin1String(list.nameColumn)),
                              {party}));
        m = mark();
        ASSERT_FALSE(s.edit(id, {"2024-03-06", party, "800", "银行卡", "", "爸爸", "改"}).has_value());
        EXPECT_EQ(journalSince(m), QStringList({QString::fromUtf8(k.undo), QString::fromUtf8(k.redo)}));
        m = mark();
        ASSERT_FALSE(s.remove(id).has_value());
        EXPECT_EQ(journalSince(m), QStringList{QString::fromUtf8(k.del)});
        EXPECT_EQ(balance("现金"), Money());
        EXPECT_EQ(balance("银行卡"), Money());
    }
    // An investment raises the use counts of its category and account.
    EXPECT_EQ(text(QStringLiteral("SELECT theCount FROM TD WHERE TName='股票'")), QStringLiteral("1"));
    expectBalancesMatchJournal();
}

TEST_F(Debts, RepaymentsAndCollectionsSettleAndUndo)
{
    // A repayment takes money out of the account and a collection brings it in; undoing either
    // writes a 删除 row whose remark is the kind's name plus 删除, not the repayment's own remark.
    const struct { EntryKind kind; const char* paid; const char* undone; const char* refusal; } kinds[] = {
        {EntryKind::Debt, "银行卡 0/300 -300 新增 还债 BorrowR 先还", "银行卡 300/0 0 删除 还债 BorrowR 还债 删除",
         "该债务有 已还金额，不能删除；如要删除，请先删除 还债记录。"},
        {EntryKind::Claim, "银行卡 300/0 300 新增 收债 DebtR 先还", "银行卡 0/300 0 删除 收债 DebtR 收债 删除",
         "该债权有 已收金额，不能删除；如要删除，请先删除 收债记录。"},
    };
    for (const auto& k : kinds) {
        EntryService s(dm, k.kind);
        SettlementService pay(dm, k.kind);
        // Zeroing the balances and clearing the journal together keeps them matching, and makes
        // the balance column of the expected rows start from 0 for each kind.
        writeOnce(db, QStringLiteral("UPDATE SAccount SET AMoney=0"));
        writeOnce(db, QStringLiteral("DELETE FROM UList"));
        qint64 id = 0, rid = 0;
        ASSERT_FALSE(s.add({"2024-03-05", "张三", "1000", "现金", "", "爸爸", ""}, &id).has_value());
        qint64 m = mark();
        // Settlement fields are date, amount, gain, account, member and remark; rid receives the
        // new repayment's ID.
        ASSERT_FALSE(pay.settle(id, {"2024-04-01", "300", "", "银行卡", "爸爸", "先还"}, &rid).has_value());
        EXPECT_EQ(journalSince(m), QStringList{QString::fromUtf8(k.paid)});
        EXPECT_EQ(amounts(k.kind, id), QStringLiteral("700/300"));

        // While a repayment exists the record cannot be deleted, and the refusal leaves it at 700
        // outstanding and 300 settled.
        const auto refused = s.remove(id);
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(refused->message, QString::fromUtf8(k.refusal));
        EXPECT_EQ(amounts(k.kind, id), QStringLiteral("700/300"));

        m = mark();
        ASSERT_FALSE(pay.remove(rid).has_value());
        EXPECT_EQ(journalSince(m), QStringList{QString::fromUtf8(k.undone)});
        // The reversing row is dated with today, not with the repayment's date.
        EXPECT_EQ(text(QStringLiteral("SELECT theDate FROM UList WHERE ID=?"), {mark()}), QStringLiteral("2024-06-30"));
        EXPECT_EQ(amounts(k.kind, id), QStringLiteral("1000/0"));
        EXPECT_EQ(balance("银行卡"), Money());

        // Paid in full: from the open list to the settled one.
        const ListCondition open = s.condition(ConditionKind::Outstanding, {}), settled = s.condition(ConditionKind::Settled, {});
        EXPECT_EQ(s.summary(open).count, 1);
        // Paying the whole 1000 that is left moves the record from the outstanding list to the
        // settled one.
        ASSERT_FALSE(pay.settle(id, {"2024-04-02", "1000", "", "银行卡", "爸爸", ""}).has_value());
        EXPECT_EQ(s.summary(open).count, 0);
        EXPECT_EQ(s.summary(settled).count, 1);
        EXPECT_EQ(amounts(k.kind, id), QStringLiteral("0/1000"));
    }
    expectBalancesMatchJournal();
}

// Two computers repay the same debt from the same outstanding amount: the
// second is told that the record was settled meanwhile and what is left,
// not that its amount is too large; one whose amount still fits is saved.
TEST_F(Debts, ARepaymentOvertakenByAnotherIsRefusedSayingSo)
{
    EntryService debts(dm, EntryKind::Debt);
    SettlementService pay(dm, EntryKind::Debt);
    qint64 id = 0;
    ASSERT_FALSE(debts.add({"2024-03-05", "张三", "1000", "现金", "", "爸爸", ""}, &id).has_value());
    // seen is the outstanding amount the user's window showed; the first settlement, saved as if
    // from another computer, leaves 200.
    const Money seen = *Money::parse(QStringLiteral("1000"));
    ASSERT_FALSE(pay.settle(id, {"2024-04-01", "800", "", "银行卡", "爸爸", "另一台电脑", seen}).has_value());

    const QString before = t.dump();
    // Still claiming to have seen 1000, this asks for 800 while only 200 is left. It is refused
    // with a message naming the current 200.00, pointing at the amount field, and writing nothing.
    const auto refused = pay.settle(id, {"2024-04-01", "800", "", "银行卡", "爸爸", "", seen});
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->message,
              QStringLiteral("这条记录刚刚已被其他用户修改（例如在另一台电脑上已经还款），现在的余额是 200.00。本次没有保存，请重新录入。"));
    EXPECT_EQ(refused->field, InputField::Amount);
    EXPECT_EQ(t.dump(), before);

    // What was shown is what is outstanding: the usual message.
    const auto tooLarge = pay.settle(id, {"2024-04-01", "300", "", "银行卡", "爸爸", "", *Money::parse(QStringLiteral("200"))});
    ASSERT_TRUE(tooLarge.has_value());
    EXPECT_NE(tooLarge->message, refused->message);
    // A stale seen amount does not matter when the amount still fits: 1000 − 800 − 150 leaves 50
    // outstanding and 950 settled.
    ASSERT_FALSE(pay.settle(id, {"2024-04-01", "150", "", "银行卡", "爸爸", "", seen}).has_value());
    EXPECT_EQ(amounts(EntryKind::Debt, id), QStringLiteral("50/950"));
}

// For each kind, one record has no repayment and one has a repayment. Deleting the whole list is
// refused with the settlement's removal message, leaves removed at its -1, and writes nothing.
TEST_F(Debts, DeleteAllRefusesWhenOneRecordHasChildRowsAndDeletesNothing)
{
    for (EntryKind kind : {EntryKind::Debt, EntryKind::Claim, EntryKind::Investment}) {
        EntryService s(dm, kind);
        SettlementService pay(dm, kind);
        qint64 plain = 0, settled = 0;
        ASSERT_FALSE(s.add({"2024-03-05", "股票", "1000", "现金", "", "爸爸", ""}, &plain).has_value());
        ASSERT_FALSE(s.add({"2024-03-06", "股票", "500", "现金", "", "爸爸", ""}, &settled).has_value());
        // A gain of "0" is passed to every kind, not only investments.
        ASSERT_FALSE(pay.settle(settled, {"2024-04-01", "100", "0", "银行卡", "爸爸", ""}).has_value());
        const QString before = t.dump();
        int removed = -1;
        const auto refusal = s.removeAll({}, &removed);
        ASSERT_TRUE(refusal.has_value()) << s.info().caption.toStdString();
        EXPECT_EQ(refusal->message, pay.settlement().removeRefusal);
        EXPECT_EQ(removed, -1);
        EXPECT_EQ(t.dump(), before) << s.info().caption.toStdString();

        // Without child rows the same list goes.
        ASSERT_FALSE(s.removeAll(s.filter({.dates = std::pair{QDate(2024, 3, 5), QDate(2024, 3, 5)}}), &removed));
        EXPECT_EQ(removed, 1);
        EXPECT_EQ(amounts(kind, plain), QStringLiteral("gone"));
    }
    expectBalancesMatchJournal();
}

TEST_F(Debts, WriteOffSettlesAClaimAndMovesNothingElse)
{
    EntryService s(dm, EntryKind::Claim);
    SettlementService collect(dm, EntryKind::Claim);
    qint64 id = 0;
    // A claim of 500 with 100 collected leaves 400 outstanding; the claim on 王五 is collected in
    // full.
    ASSERT_FALSE(s.add({"2024-03-05", "李四", "500", "现金", "", "爸爸", ""}, &id).has_value());
    ASSERT_FALSE(collect.settle(id, {"2024-04-01", "100", "", "现金", "爸爸", ""}).has_value());
    qint64 paid = 0;
    ASSERT_FALSE(s.add({"2024-03-06", "王五", "50", "现金", "", "爸爸", ""}, &paid).has_value());
    ASSERT_FALSE(collect.settle(paid, {"2024-04-01", "50", "", "现金", "爸爸", ""}).has_value());
    // The claims list says which claims are open, collected or written off.
    auto states = [&] {
        const ListCondition all = s.condition(ConditionKind::All, {});
        const ListQuery list = s.listQuery(all);
        QSqlQuery& q = db.run(list.statement(), list.params);
        QStringList out;
        while (q.next())
            out << q.value(QStringLiteral("状态")).toString();
        q.finish();
        return out;
    };
    // The 王五 claim, entered a day later, is listed first.
    EXPECT_EQ(states(), (QStringList{"已收", "未收"}));   // newest first
    const qint64 m = mark();
    const Money cash = balance("现金");
    // The write-off sets outstanding to 0 while settled stays at 100, moves no money and writes no
    // journal row, which the unchanged mark shows.
    ASSERT_FALSE(collect.writeOff(id).has_value());
    EXPECT_EQ(amounts(EntryKind::Claim, id), QStringLiteral("0/100"));
    EXPECT_EQ(balance("现金"), cash);
    EXPECT_EQ(mark(), m);
    // Both claims now count as settled, the written-off one included.
    EXPECT_EQ(s.summary(s.condition(ConditionKind::Settled, {})).count, 2);
    // The written-off claim shows as 坏账; its change row below holds -40000 cents, the 400.00 that
    // was outstanding (500 − 100).
    EXPECT_EQ(states(), (QStringList{"已收", "坏账"}));
    // The loss is kept with the claim's changes: today, 400 less, no account.
    EXPECT_EQ(joinedRows(db, QStringLiteral("SELECT theDate||'|'||theMoney||'|'||AName||'|'||FName||'|'||Remark "
                                       "FROM DList WHERE DID=? ORDER BY ID"), {id}),
              QStringLiteral("2024-06-30|-40000||爸爸|坏账"));
    EXPECT_EQ(BookCheckService(db).check(), QStringList());
    // Nothing left to lose: a second write-off adds no row.
    ASSERT_FALSE(collect.writeOff(id).has_value());
    // The second write-off succeeds, yet the claim still has a single change row.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM DList WHERE DID=?"), {id}).toInt(), 1);
}

TEST_F(Debts, InvestmentReturnsBookGainsAndLossesAndTheirDeletionReversesAll)
{
    EntryService s(dm, EntryKind::Investment);
    SettlementService ret(dm, EntryKind::Investment);
    qint64 a = 0, b = 0, r1 = 0, r2 = 0;
    ASSERT_FALSE(s.add({"2024-03-05", "股票", "5000", "现金", "", "爸爸", ""}, &a).has_value());
    ASSERT_FALSE(s.add({"2024-03-06", "基金", "1000", "现金", "", "爸爸", ""}, &b).has_value());

    qint64 m = mark();
    // Returning 5000 of principal with a 300 gain writes two rows, principal first, taking 银行卡 to
    // 5300; the record's settled column then holds the gain, not the principal.
    ASSERT_FALSE(ret.settle(a, {"2024-05-01", "5000", "300", "银行卡", "爸爸", "卖出"}, &r1).has_value());
    EXPECT_EQ(journalSince(m), QStringList({QStringLiteral("银行卡 5000/0 5000 新增 收回本金 TTableR 卖出"),
                                            QStringLiteral("银行卡 300/0 5300 新增 收益 TTableR 卖出")}));
    EXPECT_EQ(amounts(EntryKind::Investment, a), QStringLiteral("0/300"));
    // The gain is also booked as an income of 30000 cents with the remark 投资收益.
    EXPECT_EQ(text(QStringLiteral("SELECT IDate||IName||IMoney||AName||Remark FROM InTable")), QStringLiteral("2024-05-01股票30000银行卡投资收益"));
    EXPECT_EQ(s.summary(s.condition(ConditionKind::Settled, {})).count, 1);

    m = mark();
    // With 0 principal, no principal row is written. The -200 loss is journalled as a negative
    // in-amount, taking 银行卡 to 5100, and is booked as an expense of 20000 cents with the remark
    // 投资亏损.
    ASSERT_FALSE(ret.settle(b, {"2024-05-02", "0", "-200", "银行卡", "爸爸", ""}, &r2).has_value());
    EXPECT_EQ(journalSince(m), QStringList{QStringLiteral("银行卡 -200/0 5100 新增 收益 TTableR")});
    EXPECT_EQ(amounts(EntryKind::Investment, b), QStringLiteral("1000/-200"));
    EXPECT_EQ(text(QStringLiteral("SELECT ODate||OName||OMoney||Remark FROM OutTable")), QStringLiteral("2024-05-02基金20000投资亏损"));

    // Any return blocks deletion, even one with no principal.
    const auto refused = s.remove(b);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->message, QStringLiteral("该 投资 已有收益记录，不能删除！"));

    // Deleting the returns: the offsetting records dated today and reversing journal rows.
    m = mark();
    // Deleting the loss return writes a reversing row, plus an income of 20000 dated today that
    // offsets the earlier expense.
    ASSERT_FALSE(ret.remove(r2).has_value());
    EXPECT_EQ(journalSince(m), QStringList{QStringLiteral("银行卡 0/-200 5300 删除 收益 TTableR")});
    EXPECT_EQ(amounts(EntryKind::Investment, b), QStringLiteral("1000/0"));
    EXPECT_EQ(text(QStringLiteral("SELECT IDate||IName||IMoney||Remark FROM InTable WHERE Remark='删除投资记录'")),
              QStringLiteral("2024-06-30基金20000删除投资记录"));
    m = mark();
    // Deleting the other return writes two reversing rows and an expense of 30000 offsetting the
    // gain's income. That takes 银行卡 back to 0 and leaves no return rows, so the second investment
    // can now be deleted.
    ASSERT_FALSE(ret.remove(r1).has_value());
    EXPECT_EQ(journalSince(m), QStringList({QStringLiteral("银行卡 0/5000 300 删除 收回本金 TTableR 卖出"),
                                            QStringLiteral("银行卡 0/300 0 删除 收益 TTableR 卖出")}));
    EXPECT_EQ(amounts(EntryKind::Investment, a), QStringLiteral("5000/0"));
    EXPECT_EQ(text(QStringLiteral("SELECT OMoney||Remark FROM OutTable WHERE Remark='删除投资记录'")), QStringLiteral("30000删除投资记录"));
    EXPECT_FALSE(db.exists(QStringLiteral("SELECT 1 FROM TTableR")));
    ASSERT_FALSE(s.remove(b).has_value());
    expectBalancesMatchJournal();
}

// An increase moves money the way adding the record does, in for a debt and out for a claim or an
// investment; a decrease moves it the other way. Here 700 + 300 − 200 leaves 800 outstanding and
// nothing settled.
TEST_F(Debts, IncreasesAndDecreasesOfAllThreeKinds)
{
    // Debts and claims keep the leading space of the remark " 少 ", seen as two spaces before 少,
    // while investments store it without; the expected rows are trimmed only at the end, as
    // journalSince does.
    const struct { EntryKind kind; const char* up; const char* down; const char* table; } kinds[] = {
        {EntryKind::Debt, "银行卡 300/0 300 新增 增加债务 BList 多借", "银行卡 0/200 100 新增 减少债务 BList  少 ", "BList"},
        {EntryKind::Claim, "银行卡 0/300 -300 新增 增加债权 DList 多借", "银行卡 200/0 -100 新增 减少债权 DList  少 ", "DList"},
        {EntryKind::Investment, "银行卡 0/300 -300 新增 增加投资 TList 多借", "银行卡 200/0 -100 新增 减少投资 TList 少", "TList"},
    };
    for (const auto& k : kinds) {
        EntryService s(dm, k.kind);
        AmountChangeService c(dm, k.kind);
        writeOnce(db, QStringLiteral("UPDATE SAccount SET AMoney=0"));
        writeOnce(db, QStringLiteral("DELETE FROM UList"));
        qint64 id = 0;
        ASSERT_FALSE(s.add({"2024-03-05", "张三", "700", "现金", "", "爸爸", ""}, &id).has_value());
        qint64 m = mark();
        ASSERT_FALSE(c.change(id, true, {"2024-04-01", "300", "银行卡", "爸爸", "多借"}).has_value());
        ASSERT_FALSE(c.change(id, false, {"2024-04-02", "200", "银行卡", "爸爸", " 少 "}).has_value());
        EXPECT_EQ(journalSince(m).join(u'|'), QString::fromUtf8(k.up) + u'|' + QString::fromUtf8(k.down).trimmed());
        EXPECT_EQ(amounts(k.kind, id), QStringLiteral("800/0"));
        // The change list comes newest first, with the date in column 1 and the signed amount in
        // cents in column 2, so decreases are negative.
        const ListQuery list = c.listQuery(id);
        QSqlQuery& q = db.run(list.statement(), list.params);
        QStringList listed;
        while (q.next())
            listed << q.value(1).toString() + u' ' + Money::fromCents(q.value(2).toLongLong()).toPlain();
        q.finish();
        EXPECT_EQ(listed, QStringList({QStringLiteral("2024-04-02 -200"), QStringLiteral("2024-04-01 300")})) << k.table;

        // A decrease beyond what is outstanding is refused.
        const QString before = t.dump();
        // 800.01 is more than the 800 outstanding, so it is refused naming the amount field's
        // title and writes nothing; exactly 800 is accepted and leaves 0/0.
        const auto refused = c.change(id, false, {"2024-04-03", "800.01", "银行卡", "爸爸", ""});
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(refused->message, QStringLiteral("金额 不能大于") + s.info().field(EntryRole::Amount)->title + QStringLiteral("！"));
        EXPECT_EQ(t.dump(), before);
        ASSERT_FALSE(c.change(id, false, {"2024-04-03", "800", "银行卡", "爸爸", ""}).has_value());
        EXPECT_EQ(amounts(k.kind, id), QStringLiteral("0/0"));
        expectBalancesMatchJournal();
    }
}

TEST_F(Debts, RefusalsComeInOrderAndWriteNothing)
{
    EntryService debts(dm, EntryKind::Debt), investments(dm, EntryKind::Investment);
    qint64 debt = 0, inv = 0;
    ASSERT_FALSE(debts.add({"2024-03-05", "张三", "1000", "现金", "", "爸爸", ""}, &debt).has_value());
    ASSERT_FALSE(investments.add({"2024-03-05", "股票", "500", "现金", "", "爸爸", ""}, &inv).has_value());
    SettlementService repay(dm, EntryKind::Debt), ret(dm, EntryKind::Investment);
    AmountChangeService change(dm, EntryKind::Debt);
    const QString before = t.dump();
    // The party title differs by kind, and an empty amount is named 金额 by add but 债务金额 by edit.
    // Repayments refuse zero or negative amounts, while returned principal refuses only negatives,
    // since 0 principal is allowed. A negative decrease is a format error, not the zero-or-less
    // message. Twenty-six copies of 备 are refused by the limit of 50, so that limit does not count
    // characters.
    const struct { std::function<std::optional<Refusal>()> action; const char* message; } cases[] = {
        {[&] { return debts.add({"2024-03-05", "", "1", "现金", "", "爸爸", ""}); }, "债权人 不能为空！请重新录入！"},
        {[&] { return debts.add({"2024-03-05", "张三", "", "现金", "", "爸爸", ""}); }, "金额 不能为空！请重新录入！"},
        {[&] { return debts.edit(debt, {"2024-03-05", "张三", "", "现金", "", "爸爸", ""}); }, "债务金额 不能为空！请重新录入！"},
        {[&] { return EntryService(dm, EntryKind::Claim).add({"2024-03-05", "", "1", "现金", "", "爸爸", ""}); }, "债务人 不能为空！请重新录入！"},
        {[&] { return investments.add({"2024-03-05", "", "1", "现金", "", "爸爸", ""}); }, "请选择 投资类别！"},
        {[&] { return investments.add({"2024-03-05", "股票", "", "现金", "", "爸爸", ""}); }, "投资金额 不能为空！请重新录入！"},
        {[&] { return repay.settle(debt, {"2024-04-01", "", "", "现金", "爸爸", ""}); }, "还债金额 不能为空！"},
        {[&] { return repay.settle(debt, {"2024-04-01", "1..2", "", "现金", "爸爸", ""}); }, "还债金额格式错误！请重新录入！"},
        {[&] { return repay.settle(debt, {"2024-04-01", "1000.01", "", "现金", "爸爸", ""}); }, "还债金额 不能大于债务金额！"},
        {[&] { return repay.settle(debt, {"2024-04-01", "0", "", "现金", "爸爸", ""}); }, "还债金额 不能小于或等于零！"},
        {[&] { return repay.settle(debt, {"2024-04-01", "-5", "", "现金", "爸爸", ""}); }, "还债金额 不能小于或等于零！"},
        {[&] { return repay.settle(debt, {"2024-04-01", "5", "", "", "爸爸", ""}); }, "请选择 帐户名称！"},
        {[&] { return repay.settle(debt, {"2024-04-01", "5", "", "现金", "", ""}); }, "请选择 家庭成员！"},
        {[&] { return ret.settle(inv, {"2024-04-01", "", "0", "现金", "爸爸", ""}); }, "收回本金 不能为空！"},
        {[&] { return ret.settle(inv, {"2024-04-01", "-1", "0", "现金", "爸爸", ""}); }, "收回本金 不能小于零！"},
        {[&] { return ret.settle(inv, {"2024-04-01", "500.01", "0", "现金", "爸爸", ""}); }, "收回本金 不能大于投资金额！"},
        {[&] { return ret.settle(inv, {"2024-04-01", "5", "1-2", "现金", "爸爸", ""}); }, "收益金额格式错误！请重新录入！"},
        {[&] { return change.change(debt, true, {"2024-04-01", "5", "", "爸爸", ""}); }, "账户名称 不能为空！请选择 账户名称！"},
        {[&] { return change.change(debt, true, {"2024-04-01", "", "现金", "爸爸", ""}); }, "金额 不能为空！请录入 金额！"},
        {[&] { return change.change(debt, true, {"2024-04-01", "abc", "现金", "爸爸", ""}); }, "金额格式错误！请重新录入！请只输入数字和小数点！"},
        // A change that changes nothing is a slip.
        {[&] { return change.change(debt, true, {"2024-04-01", "0", "现金", "爸爸", ""}); }, "金额 不能小于或等于零！"},
        {[&] { return change.change(debt, false, {"2024-04-01", "0.00", "现金", "爸爸", ""}); }, "金额 不能小于或等于零！"},
        {[&] { return change.change(debt, false, {"2024-04-01", "-5", "现金", "爸爸", ""}); }, "金额格式错误！请重新录入！"},
        {[&] { return change.change(debt, true, {"2024-04-01", "5", "现金", "", ""}); }, "家庭成员 不能为空！请选择 家庭成员！"},
        {[&] { return repay.settle(debt, {"2024-04-01", "5", "", "现金", "爸爸", QString(51, u'x')}); }, "备注 长度不能大于50！"},
        {[&] { return ret.settle(inv, {"2024-04-01", "5", "0", "现金", "爸爸", QString(26, u'备')}); }, "备注 长度不能大于50！"},
        {[&] { return change.change(debt, false, {"2024-04-01", "5", "现金", "爸爸", QString(51, u'x')}); }, "备注 长度不能大于50！"},
    };
    for (const auto& c : cases) {
        const auto refusal = c.action();
        ASSERT_TRUE(refusal.has_value()) << c.message;
        EXPECT_EQ(refusal->message, QString::fromUtf8(c.message));
    }
    // None of the refused actions wrote anything.
    EXPECT_EQ(t.dump(), before);
}

TEST_F(Debts, AFailureInsideAnyActionLeavesTheDatabaseAsItWas)
{
    EntryService debts(dm, EntryKind::Debt), investments(dm, EntryKind::Investment);
    SettlementService repay(dm, EntryKind::Debt), ret(dm, EntryKind::Investment);
    AmountChangeService change(dm, EntryKind::Investment);
    qint64 debt = 0, inv = 0, rid = 0, tid = 0;
    ASSERT_FALSE(debts.add({"2024-03-05", "张三", "1000", "现金", "", "爸爸", ""}, &debt).has_value());
    ASSERT_FALSE(investments.add({"2024-03-05", "股票", "500", "现金", "", "爸爸", ""}, &inv).has_value());
    ASSERT_FALSE(repay.settle(debt, {"2024-04-01", "100", "", "现金", "爸爸", ""}, &rid).has_value());
    ASSERT_FALSE(ret.settle(inv, {"2024-04-01", "100", "-20", "现金", "爸爸", ""}, &tid).has_value());
    const QString before = t.dump();
    // The add uses a party, account and member not yet in the book. The investment return with a
    // -20 gain inserts into OutTable, and deleting that return inserts into InTable, so those two
    // fail there.
    const struct { const char* table; std::function<void()> action; } actions[] = {
        {"UList", [&] { debts.add({"2024-03-02", "新人", "5", "新账户", "", "新成员", ""}); }},
        {"UList", [&] { debts.edit(debt, {"2024-03-02", "张三", "50", "银行卡", "", "爸爸", ""}); }},
        {"UList", [&] { repay.settle(debt, {"2024-04-02", "100", "", "银行卡", "爸爸", ""}); }},
        {"UList", [&] { repay.remove(rid); }},
        {"OutTable", [&] { ret.settle(inv, {"2024-04-02", "100", "-20", "银行卡", "爸爸", ""}); }},
        {"InTable", [&] { ret.remove(tid); }},
        {"UList", [&] { change.change(inv, true, {"2024-04-02", "5", "银行卡", "爸爸", ""}); }},
        {"UList", [&] { change.change(inv, false, {"2024-04-02", "5", "银行卡", "爸爸", ""}); }},
    };
    // Each action's next insert into its table throws DbError, which must reach the test. The
    // database must then match the dump taken before, so nothing the action wrote before the
    // failing insert survives. clearFailures keeps the injected failure from carrying over to the
    // next action.
    for (const auto& a : actions) {
        t.failNextInsertInto(QString::fromLatin1(a.table));
        EXPECT_THROW(a.action(), DbError) << a.table;
        t.clearFailures();
        EXPECT_EQ(t.dump(), before);
    }
}

} // namespace

// The lists show the settled amount where each kind's window has it: a
// debt's repaid amount after the family member, an investment's gains right
// after the amount invested.
TEST_F(Debts, ListsShowTheSettledColumnInItsPlace)
{
    const struct { EntryKind kind; QStringList titles; } cases[] = {
        {EntryKind::Debt, {"日期", "债权人", "债务金额", "账户名称", "家庭成员", "已还金额", "备注"}},
        {EntryKind::Investment, {"日期", "投资类别", "投资金额", "收益金额", "账户名称", "家庭成员", "备注"}},
    };
    for (const auto& c : cases) {
        EntryService s(dm, c.kind);
        // With an empty condition, the statement's column names are the titles the list shows.
        const ListQuery list = s.listQuery({});
        QSqlQuery& q = db.run(list.statement(), list.params);
        QStringList titles;
        for (int i = 0; i < q.record().count(); ++i)
            titles << q.record().fieldName(i);
        q.finish();
        // ID columns are dropped before comparing, whatever their case.
        titles.removeIf([](const QString& f) { return f.compare(QStringLiteral("ID"), Qt::CaseInsensitive) == 0; });
        EXPECT_EQ(titles, c.titles);
    }
}
