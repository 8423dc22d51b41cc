// Copying a data source into an empty other one: a data file sent to the
// other engine (a server in the server half of the suite, another file
// otherwise) and back comes out equal table by table, key counters included;
// a target that is not empty is refused and left alone.

#include "support/qstring_print.h"
#include "support/test_database.h"

#include "data/data_copy.h"
#include "data/database.h"
#include "datagen/sample_book.h"

#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString dumpOf(const QString& source)
{
    Database db(source);
    return dumpDatabase(db);
}

TEST(DataCopy, AFileSentToTheOtherEngineAndBackComesOutEqual)
{
    ensureQtApp();
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.hlx")), back = dir.filePath(QStringLiteral("back.hlx"));
    Database::create(source);
    {
        Database db(source);
        SampleBookOptions options;
        options.records = 400;
        options.years = 2;
        options.budgets = true;
        fillSampleBook(db, options);
        // Keys given and taken back again: the counters run ahead of the rows.
        Transaction tx(db);
        db.run(QStringLiteral("DELETE FROM InTable WHERE ID IN (SELECT max(ID) FROM InTable)"));
        db.run(QStringLiteral("DELETE FROM UList WHERE ID > (SELECT max(ID) - 3 FROM UList)"));
        tx.commit();
    }
    const QString middle = testServer().isEmpty() ? dir.filePath(QStringLiteral("middle.hlx")) : createServerDatabase();

    // There with the tool, back with the service.
    QProcess tool;
    tool.start(QStringLiteral(ACCOUNT_PROGRAM_DIR "/account-tool"), {QStringLiteral("copy"), source, middle});
    ASSERT_TRUE(tool.waitForFinished(120000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    const DataCopyResult r = copyDataSource(middle, back);
    EXPECT_GT(r.rows, 400);
    EXPECT_EQ(compareDataSources(source, middle), QStringList());
    EXPECT_EQ(dumpOf(back), dumpOf(source));

    // Nothing is copied into a database that holds books already.
    const QString before = dumpOf(back);
    try {
        copyDataSource(source, back);
        ADD_FAILURE() << "a target with books was accepted";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("不是空的"))) << e.message().toStdString();
    }
    EXPECT_EQ(dumpOf(back), before);
    if (!testServer().isEmpty())
        dropServerDatabase(middle);
}

// Texts that a stream of rows must escape, and amounts of twelve digits,
// arrive as they left, table by table.
TEST(DataCopy, AwkwardTextsAndLargeAmountsTravelUnchanged)
{
    ensureQtApp();
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.hlx")), back = dir.filePath(QStringLiteral("back.hlx"));
    Database::create(source);
    const QStringList remarks{QStringLiteral("a\tb"), QStringLiteral("一行\n二行"), QStringLiteral("C:\\账本\\"), QStringLiteral("\\N"),
                              QString(), QStringLiteral("ＡＢＣ全角１２３"), QStringLiteral("\r\n"), QStringLiteral("\\t 不是制表符"),
                              QStringLiteral("末尾\\")};
    const QList<qint64> amounts{123456789012, -999999999999, 0, 1};
    {
        Database db(source);
        Transaction tx(db);
        db.run(QStringLiteral("INSERT INTO SBook(BName, BDate) VALUES(?, '2024-01-01')"), {QStringLiteral("家\t庭")});
        for (qsizetype i = 0; i < remarks.size(); ++i)
            db.run(QStringLiteral("INSERT INTO InTable(BName, IDate, IName, IMoney, AName, FName, Remark) VALUES(?,?,?,?,?,?,?)"),
                   {QStringLiteral("家\t庭"), QStringLiteral("2024-03-01"), QStringLiteral("工资"), amounts[i % amounts.size()],
                    QStringLiteral("现金"), QStringLiteral("爸爸"), remarks[i]});
        tx.commit();
    }
    const QString middle = testServer().isEmpty() ? dir.filePath(QStringLiteral("middle.hlx")) : createServerDatabase();
    copyDataSource(source, middle);
    copyDataSource(middle, back);
    EXPECT_EQ(compareDataSources(source, middle), QStringList());
    EXPECT_EQ(dumpOf(back), dumpOf(source));
    // Read by an independent reader: the remarks and amounts as written.
    Database db(back);
    QSqlQuery q(db.connection());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT Remark, IMoney, typeof(IMoney) FROM InTable ORDER BY ID")));
    for (qsizetype i = 0; i < remarks.size(); ++i) {
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), remarks[i].isNull() ? QStringLiteral("") : remarks[i]);
        EXPECT_EQ(q.value(1).toLongLong(), amounts[i % amounts.size()]);
        EXPECT_EQ(q.value(2).toString(), QStringLiteral("integer"));
    }
    EXPECT_FALSE(q.next());
    if (!testServer().isEmpty())
        dropServerDatabase(middle);
}

// Names that are two in the source and would be one in the target stop the
// copy before anything is written, and the message names them.  Both engines
// ignore the letter case of ASCII letters only.
TEST(DataCopy, NamesTheTargetWouldTakeForOneAreRefusedByName)
{
    ensureQtApp();
    const bool server = !testServer().isEmpty();
    const struct {
        const char* first;
        const char* second;
        bool collide;
    } cases[] = {
        {"Visa卡", "VISA卡", true},
        {"Ａ卡", "ａ卡", false},   // full-width letters
        {"Σ基金", "σ基金", false},
        {"Visa卡", "Visa卡 ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("source.hlx"));
        Database::create(source);
        {
            Database db(source);
            Transaction tx(db);
            db.run(QStringLiteral("INSERT INTO SBook(BName) VALUES('家庭账簿')"));
            // Written around the program's own checks, as another tool might.
            for (const char* account : {c.first, "现金", c.second})
                db.run(QStringLiteral("INSERT INTO SAccount(BName, AName) VALUES('家庭账簿', ?)"), {QString::fromUtf8(account)});
            tx.commit();
        }
        const QString target = server ? createServerDatabase() : dir.filePath(QStringLiteral("target.hlx"));
        try {
            copyDataSource(source, target);
            EXPECT_FALSE(c.collide) << "names that collide in the target were copied";
        } catch (const DbError& e) {
            EXPECT_TRUE(c.collide) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("“%1”与“%2”").arg(QString::fromUtf8(c.first), QString::fromUtf8(c.second))))
                << e.message().toStdString();
        }
        {
            Database to(target);
            EXPECT_EQ(to.scalar(QStringLiteral("SELECT count(*) FROM SAccount")).toInt(), c.collide ? 0 : 3);
            EXPECT_EQ(to.scalar(QStringLiteral("SELECT count(*) FROM SBook")).toInt(), c.collide ? 0 : 1);
        }
        if (server)
            dropServerDatabase(target);
    }
}

} // namespace
