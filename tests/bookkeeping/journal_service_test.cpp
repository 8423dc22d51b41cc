// The journal as a log: deleting what a filter lists, correcting a row with
// its amounts checked, recomputing one account's running balances.

#include "bookkeeping/journal_service.h"
#include "data/database.h"
#include "support/qstring_print.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

namespace {

const QString kBook = QStringLiteral("家庭账簿");

// Adds one 工资 row dated 2024-03-01 to UList in the given book and returns its new ID; in, out and
// balance are stored as given, in cents, so a balance of 100 reads back as balance.cents() == 100.
qint64 journal(Database& db, const QString& account, qint64 in, qint64 out, qint64 balance, const QString& member = QStringLiteral("爸爸"),
               const QString& book = kBook)
{
    writeOnce(db, QStringLiteral("INSERT INTO UList(BName, theDate, theType, AName, FName, theIn, theOut, AMoney, theE) "
                          "VALUES(?, '2024-03-01', '工资', ?, ?, ?, ?, ?, '新增')"),
           {book, account, member, in, out, balance});
    return db.lastInsertId();
}

ListFilterValues noBoxes()
{
    // Every name box of the journal filter starts empty, one nullopt per descriptor name, so a
    // test fills in only the box it means to filter on.
    ListFilterValues v;
    v.names = QList<std::optional<QString>>(journalDescriptor().names.size());
    v.sortItem = -1;
    return v;
}

} // namespace

// Five journal rows, three of them by 爸爸 in kBook; only those three go, while 妈妈's row and 爸爸's
// row in 别的账簿 stay.
TEST(JournalService, DeleteAllListedTouchesOnlyTheFilteredMember)
{
    TestDatabase t;
    Database& db = t.db();
    journal(db, "支付宝", 300, 0, 300, "爸爸");
    journal(db, "现金", 100, 0, 100, "爸爸");
    journal(db, "现金", 0, 50, 50, "妈妈");
    journal(db, "现金", 7, 0, 107, "爸爸");
    journal(db, "现金", 100, 0, 100, "爸爸", "别的账簿");
    writeOnce(db, QStringLiteral("INSERT INTO SAccount(BName, AName, AMoney) VALUES(?, '现金', 12345)"), {kBook});
    ListFilterValues v = noBoxes();
    v.names[1] = QStringLiteral("爸爸");   // 家庭成员
    JournalService s(db, kBook);
    QStringList accounts;
    // removeListed returns the count of rows deleted and fills accounts with the accounts that
    // lost rows.
    EXPECT_EQ(s.removeListed(ListFilter(journalDescriptor(), kBook, v), &accounts), 3);
    EXPECT_EQ(joinedRows(db, QStringLiteral("SELECT FName || BName FROM UList ORDER BY ID")),
              QStringLiteral("妈妈家庭账簿,爸爸别的账簿"));
    // The accounts whose rows went, once each and in GBK order, for the
    // offer to recompute their balances.
    EXPECT_EQ(accounts, (QStringList{QStringLiteral("现金"), QStringLiteral("支付宝")}));
    // A log beside the data: the balance stays.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT AMoney FROM SAccount")).toLongLong(), 12345);
}

// The stored balances 7, 8 and 9 of 现金 are ignored: the walk starts at zero and gives 0+100000 =
// 100000, 100000−20000 = 80000, then 80000+5000 = 85000.
TEST(JournalService, RecomputeWalksTheChosenAccountInWritingOrder)
{
    TestDatabase t;
    Database& db = t.db();
    const qint64 a1 = journal(db, "现金", 100000, 0, 7);
    const qint64 b1 = journal(db, "银行卡", 5000, 0, 5000);
    const qint64 a2 = journal(db, "现金", 0, 20000, 8);
    const qint64 b2 = journal(db, "银行卡", 0, 1000, 4000);
    const qint64 a3 = journal(db, "现金", 5000, 0, 9);
    journal(db, "现金", 1, 0, 1, "爸爸", "别的账簿");
    // Dates out of order: the walk still follows the writing order.
    writeOnce(db, QStringLiteral("UPDATE UList SET theDate = '2020-01-01' WHERE ID = ?"), {a3});
    JournalService s(db, kBook);
    // Three 现金 rows of kBook are rewritten; the 银行卡 rows and the row in 别的账簿 keep their stored
    // balances.
    EXPECT_EQ(s.recompute(QStringLiteral("现金")), 3);
    auto balance = [&](qint64 id) { return db.scalar(QStringLiteral("SELECT AMoney FROM UList WHERE ID = ?"), {id}).toLongLong(); };
    EXPECT_EQ(balance(a1), 100000);
    EXPECT_EQ(balance(a2), 80000);
    EXPECT_EQ(balance(a3), 85000);
    EXPECT_EQ(balance(b1), 5000);
    EXPECT_EQ(balance(b2), 4000);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT AMoney FROM UList WHERE BName = '别的账簿'")).toLongLong(), 1);
}

// Each malformed amount is refused before any write, so the dump matches the one taken first.
TEST(JournalService, EditChecksItsAmounts)
{
    TestDatabase t;
    Database& db = t.db();
    const qint64 id = journal(db, "现金", 100, 0, 100);
    JournalService s(db, kBook);
    const QString before = t.dump();
    // refused is the index of the amount field at fault: 0 for the income text, 1 for the expense
    // text.
    struct Case { const char* in; const char* out; int refused; };
    for (const Case& c : {Case{"abc", "", 0}, Case{"1..2", "", 0},
                          Case{"", "1-2", 1}, Case{"--5", "", 0}, Case{"1.234", "", 0}}) {
        SCOPED_TRACE(c.in);
        const std::optional<Refusal> r =
            s.edit(id, {"2024-03-02", "奖金", "x", QString::fromLatin1(c.in), QString::fromLatin1(c.out), "现金", "爸爸"});
        ASSERT_TRUE(r);
        EXPECT_EQ(r->field, InputField::Amount);
        EXPECT_EQ(r->index, c.refused);
        EXPECT_TRUE(r->message.contains(QStringLiteral("格式错误！请重新录入！")));
        EXPECT_EQ(t.dump(), before);
    }
    // No refusal means the edit was saved; the apostrophe in the remark comes back unchanged, and
    // "12.5" is stored as 1250 cents.
    EXPECT_FALSE(s.edit(id, {"2024-03-02", "奖金", "it's", "", "12.5", "银行卡", "妈妈"}));
    const std::optional<JournalRow> row = s.row(id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->in.cents(), 0);
    EXPECT_EQ(row->out.cents(), 1250);
    EXPECT_EQ(row->remark, QStringLiteral("it's"));
    EXPECT_EQ(row->account, QStringLiteral("银行卡"));
    EXPECT_EQ(row->balance.cents(), 100);   // the balance is recomputed only on request

    // A negative amount is a number (an account opened below zero).
    EXPECT_FALSE(s.edit(id, {"2024-03-02", "开户", "", "-500", "", "现金", "爸爸"}));
    // "-500" is read as −500.00, which is −50000 cents.
    EXPECT_EQ(s.row(id)->in.cents(), -50000);
}
