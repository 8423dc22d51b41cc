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

} // namespace
