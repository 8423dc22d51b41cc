// The book check finds drift planted in a copy of a sound book, says where and
// by how much, and never changes the file; account-tool check reports it too.

#include "support/test_database.h"

#include "books/book_check_service.h"
#include "datagen/sample_book.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

class BookCheck : public ::testing::Test {
protected:
    TestDatabase t{QString()};

    void SetUp() override
    {
        // Two generated books: every kind of record with its journal rows.
        for (const char* book : {"我的家庭账簿", "老家账簿"}) {
            SampleBookOptions o;
            o.book = QString::fromUtf8(book);
            o.records = 600;
            o.years = 2;
            fillSampleBook(t.db(), o);
        }
    }
    QStringList check() { return BookCheckService(t.db()).check(); }
};

TEST_F(BookCheck, SoundBooksHaveNoFindingsAndAWrittenOffClaimIsNoDrift)
{
    EXPECT_EQ(check(), QStringList());
    // Writing a claim off leaves its journal as it was: that is no drift.
    ASSERT_GT(t.db().scalar(QStringLiteral("SELECT count(*) FROM Debt WHERE DMoney>0")).toInt(), 0);
    writeOnce(t.db(), QStringLiteral("UPDATE Debt SET DMoney=0"));
    EXPECT_EQ(check(), QStringList());
}

TEST_F(BookCheck, PlantedDriftIsFoundWithPlaceAndAmount)
{
    // Each case: a fault planted in a copy of the books, and what the finding must say.
    const struct { const char* fault; QStringList said; } cases[] = {
        {"UPDATE SAccount SET AMoney=AMoney+100 WHERE AName='现金' AND BName='老家账簿'",
         {"账簿“老家账簿”：账户“现金”的余额", "相差 1.00"}},
        {"UPDATE UList SET AMoney=AMoney-250 WHERE ID=(SELECT ID FROM UList WHERE theT='InTable' ORDER BY ID LIMIT 1 OFFSET 7)",
         {"本次余额", "按上一行余额加收入减支出计", "相差 -2.50"}},
        {"UPDATE InTable SET IMoney=IMoney+1 WHERE ID=(SELECT min(ID) FROM InTable)", {"收入记录（ID", "相差 -0.01"}},
        {"DELETE FROM UList WHERE theT='ChangeT' AND theID=(SELECT max(ID) FROM ChangeT) AND theIn>0", {"转账记录（ID", "没有日志行"}},
        {"UPDATE Borrow SET RMoney=RMoney+700 WHERE ID=(SELECT min(ID) FROM Borrow WHERE RMoney>0)", {"已还金额", "相差 7.00"}},
        {"UPDATE Debt SET DMoney=DMoney+300 WHERE ID=(SELECT min(ID) FROM Debt WHERE DMoney>0)", {"债权记录（ID"}},
        {"UPDATE TTable SET TMoney=TMoney+1 WHERE ID=(SELECT min(ID) FROM TTable)", {"投资记录（ID"}},
        {"DELETE FROM Borrow WHERE ID=(SELECT min(BID) FROM BorrowR)", {"还债记录（ID", "不存在"}},
        {"UPDATE OutTable SET OName='不存在的类别' WHERE ID=(SELECT min(ID) FROM OutTable)", {"支出类别“不存在的类别”不在支出类别列表中"}},
        {"UPDATE InTable SET FName='' WHERE ID=(SELECT min(ID) FROM InTable)", {"收入记录没有家庭成员"}},
        {"UPDATE OutTable SET OMoney=100000000000000 WHERE ID=(SELECT min(ID) FROM OutTable)", {"超出金额上限 999,999,999,999.99"}},
        {"UPDATE SAccount SET AMoney=9.3e18 WHERE AName='现金' AND BName='我的家庭账簿'", {"账户余额", "不是整数分"}},
        {"UPDATE UList SET AName='' WHERE ID=(SELECT max(ID) FROM UList)", {"没有账户名称"}},
    };
    const QString sound = t.folder() + QStringLiteral("/sound.hlx");
    t.db().backupTo(sound);
    for (const auto& c : cases) {
        const QString copy = t.folder() + QStringLiteral("/drift.hlx");
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(sound, copy));
        Database db(copy);
        writeOnce(db, QString::fromUtf8(c.fault));
        const QString before = dumpDatabase(db);
        const QStringList found = BookCheckService(db).check();
        const QString text = found.join(u'\n');
        for (const QString& part : c.said)
            EXPECT_TRUE(text.contains(part)) << c.fault << "\n  wanted: " << part.toStdString() << "\n  got: " << text.toStdString();
        EXPECT_EQ(dumpDatabase(db), before) << "the check never repairs";
    }
}

TEST_F(BookCheck, ManyFindingsOfOneKindAreCountedNotAllListed)
{
    // Every journal row of both books one cent off: hundreds of running balances are wrong.
    writeOnce(t.db(), QStringLiteral("UPDATE UList SET theIn=theIn+1"));
    const QStringList found = check();
    const QStringList running = found.filter(QStringLiteral("按上一行余额加收入减支出计"));
    EXPECT_EQ(running.size(), BookCheckService::kListedPerKind);
    const int rows = t.db().scalar(QStringLiteral("SELECT count(*) FROM UList")).toInt();
    EXPECT_TRUE(found.contains(QStringLiteral("……同类问题另有 %1 处未列出").arg(rows - BookCheckService::kListedPerKind)));
}

TEST_F(BookCheck, ToolExitsOneWithFindingsAndZeroWhenSound)
{
    const QString tool = QStringLiteral(ACCOUNT_PROGRAM_DIR "/account-tool");
    auto run = [&](const QString& file, QString* out) {
        QProcess p;
        p.start(tool, {QStringLiteral("check"), file});
        EXPECT_TRUE(p.waitForFinished(60000));
        *out = QString::fromUtf8(p.readAllStandardOutput());
        return p.exitCode();
    };
    const QString file = t.folder() + QStringLiteral("/tool.hlx");
    t.db().backupTo(file);
    QString out;
    EXPECT_EQ(run(file, &out), 0);
    EXPECT_EQ(out, QStringLiteral("ok\n"));

    {
        Database db(file);
        writeOnce(db, QStringLiteral("UPDATE SAccount SET AMoney=AMoney-5000 WHERE AName='现金' AND BName='我的家庭账簿'"));
    }
    EXPECT_EQ(run(file, &out), 1);
    EXPECT_TRUE(out.contains(QStringLiteral("账簿“我的家庭账簿”：账户“现金”的余额"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("相差 -50.00"))) << out.toStdString();
    EXPECT_EQ(out.count(u'\n'), 1);
}

} // namespace
