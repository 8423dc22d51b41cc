// Where the program keeps its data, and the first start in the user's folder.

#include "program/program_folder.h"
#include "data/database.h"
#include "support/qstring_print.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

// Creates the parent folders first, so a path several levels deep inside a fresh temporary folder
// can be written in one call.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // An ASSERT inside this void helper ends only the helper on failure, not the calling test,
    // which then goes on and fails on its own checks.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file reads as an empty array, so the checks compare contents without
    // a separate existence test.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(ProgramFolder, RuleForEachPlace)
{
    // Writability is given by the case: the tests run as root, who can write
    // almost anywhere.
    struct Case {
        const char* what;
        QString home;
        QString delivered;
        bool executableWritable;
        QString expected;
        bool inUserData;
    };
    // exe, user and delivered are fixed paths that are never touched on disk; writability comes
    // only from the lambda below.
    const QString exe = QStringLiteral("/opt/quorvel"), user = QStringLiteral("/home/u/.local/share/Quorvel");
    const QString delivered = QStringLiteral("/usr/share/quorvel-account");
    const Case cases[] = {
        {"copied folder, writable", {}, {}, true, exe, false},
        {"copied folder, read-only", {}, {}, false, user, true},
        {"installed copy, root can write there", {}, delivered, true, user, true},
        {"installed copy, read-only", {}, delivered, false, user, true},
        {"ACCOUNT_HOME beats a writable folder", QStringLiteral("/data/acc"), {}, true, QStringLiteral("/data/acc"), false},
        {"ACCOUNT_HOME beats an installed copy", QStringLiteral("/data/acc"), delivered, false, QStringLiteral("/data/acc"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The four places in order: the ACCOUNT_HOME value, the executable's folder, the delivered
        // defaults and the per-user data folder.
        const ProgramFolderPlaces places{c.home, exe, c.delivered, user};
        QStringList asked;
        const ProgramFolderChoice choice = chooseProgramFolder(places, [&](const QString& folder) {
            asked << folder;
            // Answers writable only for the executable's folder and only when the case says so; in
            // the "copied folder, read-only" case it answers false and the choice falls to user
            // with inUserData true.
            return folder == exe && c.executableWritable;
        });
        EXPECT_EQ(choice.folder, c.expected);
        EXPECT_EQ(choice.inUserData, c.inUserData);
        for (const QString& folder : asked)
            EXPECT_EQ(folder, exe);   // only the executable's folder is ever in question
    }
}

TEST(ProgramFolder, WritableCheckOnRealFolders)
{
    QTemporaryDir dir;
    EXPECT_TRUE(isWritableFolder(dir.path()));
    // A path that does not exist counts as not writable, and so does a plain file (next lines),
    // even though the folder holding it is writable.
    EXPECT_FALSE(isWritableFolder(dir.filePath(QStringLiteral("missing"))));
    writeFile(dir.filePath(QStringLiteral("plain")), "x");
    EXPECT_FALSE(isWritableFolder(dir.filePath(QStringLiteral("plain"))));
}

TEST(ProgramFolder, FirstStartMakesDataFileAndCopiesDefaultsOnce)
{
    ensureQtApp();
    QTemporaryDir temp;
    const QString delivered = temp.filePath(QStringLiteral("share"));
    writeFile(delivered + QStringLiteral("/Music/1.mp3"), "chime");
    writeFile(delivered + QStringLiteral("/Account.ini"), "[Web]\nHome=https://example.org\n");
    const QString folder = temp.filePath(QStringLiteral("home/.local/share/Quorvel"));
    // files names the database, reminder sound and settings paths inside folder; the folder itself
    // does not exist yet, so the call below has to create the whole chain.
    const ProgramFiles files{folder};

    // An empty string means success; on failure the returned text is the error, as
    // FirstStartFailureIsReported checks.
    ASSERT_EQ(prepareUserFolder(folder, delivered), QString());
    EXPECT_EQ(Database::checkFile(files.database()), QStringList());
    // Music/1.mp3 from the delivered folder becomes the reminder sound, and the Home entry of
    // Account.ini is what WebPages reads back.
    EXPECT_EQ(readFile(files.reminderSound()), QByteArray("chime"));
    EXPECT_EQ(WebPages::load(files).home, QStringLiteral("https://example.org"));
    {
        // The new file holds the tables of the schema and no book.
        auto sql = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("firststart"));
        sql.setDatabaseName(files.database());
        ASSERT_TRUE(sql.open());
        QSqlQuery q(sql);
        ASSERT_TRUE(q.exec(QStringLiteral("select count(*) from sqlite_master where type='table' and name='SBook'")));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 1);
        ASSERT_TRUE(q.exec(QStringLiteral("select count(*) from SBook")));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 0);
    }
    // Removed only after the block has destroyed sql, because Qt's removeDatabase expects no
    // handle to the connection to be left open.
    QSqlDatabase::removeDatabase(QStringLiteral("firststart"));

    // Later starts leave the user's files alone.
    writeFile(files.database(), "the user's data");
    // Both files get content that no default has, so a second copy of the defaults would show up
    // as a changed value.
    writeFile(files.reminderSound(), "the user's sound");
    QFile::remove(files.settings());
    // The same call as a first start, now made on a folder that is already prepared.
    ASSERT_EQ(prepareUserFolder(folder, delivered), QString());
    EXPECT_EQ(readFile(files.database()), QByteArray("the user's data"));
    EXPECT_EQ(readFile(files.reminderSound()), QByteArray("the user's sound"));
    EXPECT_FALSE(QFileInfo::exists(files.settings()));   // a removed default stays removed
}

TEST(ProgramFolder, FirstStartFailureIsReported)
{
    ensureQtApp();
    QTemporaryDir temp;
    writeFile(temp.filePath(QStringLiteral("file")), "x");
    // A file where the folder should be: nothing can be made below it.
    EXPECT_FALSE(prepareUserFolder(temp.filePath(QStringLiteral("file/Quorvel")), QString()).isEmpty());
    // An empty folder path is also refused with an error text.
    EXPECT_FALSE(prepareUserFolder(QString(), QString()).isEmpty());
}

TEST(ProgramFolder, AccountHomeIsUsedAsItIs)
{
    ensureQtApp();
    QTemporaryDir temp;
    // qputenv sets the variable for this process only, and it is unset straight after the call so
    // later tests see no ACCOUNT_HOME.
    qputenv("ACCOUNT_HOME", temp.path().toUtf8());
    // Preset to a non-empty value to show that programFolder clears the error on success rather
    // than leaving it as it was.
    QString error = QStringLiteral("stale");
    EXPECT_EQ(programFolder(&error), QDir(temp.path()).absolutePath());
    qunsetenv("ACCOUNT_HOME");
    EXPECT_EQ(error, QString());
    // With ACCOUNT_HOME set, programFolder only names the folder: no database file is created in
    // it.
    EXPECT_FALSE(QFileInfo::exists(ProgramFiles{temp.path()}.database()));
}
