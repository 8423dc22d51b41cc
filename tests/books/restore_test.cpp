// Restore takes only a complete data file of this program, never changes the
// chosen file, and tells the truth about what happened.

#include "support/qstring_print.h"
#include "support/own_temp_folder.h"
#include "support/test_database.h"

#include "books/backup_service.h"
#include "books/book_service.h"
#include "books/login_tokens.h"
#include "data/data_services.h"
#include "data/program_state.h"
#include "data/data_file_check.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

QByteArray digest(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Runs SQL on a file through a plain connection (as another tool would).
void sqlOn(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "") << " in " << sql;
    sqlite3_free(err);
    sqlite3_close(db);
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

class Restore : public ::testing::Test {
protected:
    TestDatabase t;
    BackupService backups{t.dm(), t.folder()};

    // A sound backup of the current book, then a change so that a restore shows.
    QString goodBackup(const QString& name)
    {
        const QString path = t.folder() + u'/' + name;
        EXPECT_TRUE(backups.backup(path));
        return path;
    }
    void laterChange() { t.addBook(QStringLiteral("后来的账簿")); }
};

TEST_F(Restore, FilesThatAreNotACompleteDataFileAreRefusedAndChangeNothing)
{
    const QString base = goodBackup(QStringLiteral("base.hlx"));
    laterChange();
    const QString before = t.dump();

    // Each case: a change made to a copy of a sound backup, and a word the refusal names.
    const struct { const char* name; const char* sql; const char* finding; } cases[] = {
        {"only UList", nullptr, "缺少数据表"},
        {"own trigger",
         "CREATE TRIGGER t AFTER INSERT ON UList BEGIN UPDATE SAccount SET AMoney=0; DELETE FROM OutTable; END;", "触发器"},
        {"own view", "CREATE VIEW v AS SELECT * FROM InTable;", "视图"},
        {"dropped table", "DROP TABLE BList;", "缺少数据表 BList"},
        {"dropped column", "ALTER TABLE InTable DROP COLUMN Remark;", "缺少列 Remark"},
        {"extra column", "ALTER TABLE UList ADD COLUMN x INTEGER NOT NULL DEFAULT 0;", "多出列 x"},
        {"column of another type",
         "ALTER TABLE SZTable RENAME TO old; CREATE TABLE SZTable (theDate TEXT NOT NULL DEFAULT '', theSM INTEGER NOT NULL DEFAULT 0,"
         " theSC INTEGER NOT NULL DEFAULT 0, theZM INTEGER NOT NULL DEFAULT 0, theZC INTEGER NOT NULL DEFAULT 0,"
         " theJY TEXT NOT NULL DEFAULT 0, theBC REAL NOT NULL DEFAULT 0, ID INTEGER PRIMARY KEY AUTOINCREMENT); DROP TABLE old;",
         "类型不符"},
        {"unique index", "CREATE UNIQUE INDEX u ON InTable(IMoney);", "索引"},
        {"other version", "PRAGMA user_version=2;", "版本"},
    };
    for (const auto& c : cases) {
        const QString file = t.folder() + QStringLiteral("/case.hlx");
        QFile::remove(file);
        if (c.sql) {
            ASSERT_TRUE(QFile::copy(base, file));
            sqlOn(file, c.sql);
        } else {
            // The smallest impostor: one table named UList and the right version.
            sqlOn(file, "CREATE TABLE UList(x); PRAGMA user_version=1;");
        }
        const QByteArray chosen = digest(file);
        const QStringList around = filesIn(t.folder() + QStringLiteral("/Data"));

        EXPECT_FALSE(backups.restore(file)) << c.name;
        EXPECT_TRUE(backups.lastProblems().join(u'\n').contains(QString::fromUtf8(c.finding)))
            << c.name << ": " << backups.lastProblems().join(u'\n').toStdString();
        EXPECT_EQ(t.dump(), before) << c.name;
        EXPECT_TRUE(t.state().bookOpen()) << c.name;
        EXPECT_EQ(digest(file), chosen) << c.name;
        EXPECT_EQ(filesIn(t.folder() + QStringLiteral("/Data")), around) << c.name << ": nothing left behind";
    }
    EXPECT_TRUE(checkDataFile(base).isEmpty());
}

TEST_F(Restore, TheChosenFileIsOnlyRead)
{
    // A backup left in WAL mode with its journal files beside it: restoring it
    // works on a copy; the chosen file, its mode and its neighbours stay as they were.
    // It also predates an index of the schema: the restored file gets it.
    const QString file = goodBackup(QStringLiteral("wal.hlx"));
    sqlOn(file, "DROP INDEX InTable_BName_ID; PRAGMA journal_mode=WAL;");
    laterChange();
    const QByteArray chosen = digest(file);
    const QStringList neighbours = filesIn(t.folder());

    ASSERT_TRUE(backups.restore(file)) << backups.lastProblems().join(u'\n').toStdString();
    EXPECT_EQ(digest(file), chosen);
    EXPECT_EQ(filesIn(t.folder()), neighbours);
    // The copy kept before is named like the one an import keeps.
    const QStringList kept = filesIn(t.folder() + QStringLiteral("/Backup"));
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^恢复前-\\d{4}-\\d\\d-\\d\\d-\\d{6}\\.hlx$")).match(kept.first()).hasMatch())
        << kept.first().toStdString();
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT count(*) FROM SBook WHERE BName='后来的账簿'")).toInt(), 0);
    // The file's header says rollback journal (1), not WAL (2), for reading and writing.
    QFile restored(t.path());
    ASSERT_TRUE(restored.open(QIODevice::ReadOnly));
    EXPECT_EQ(restored.read(20).mid(18, 2), QByteArray("\x01\x01", 2));
    EXPECT_EQ(filesIn(t.folder() + QStringLiteral("/Data")), QStringList{QStringLiteral("db.hlx")});
    EXPECT_TRUE(t.db().exists(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name='InTable_BName_ID'")));
    EXPECT_TRUE(checkDataFile(t.path()).isEmpty());
    EXPECT_EQ(checkDataFile(file).join(u'\n'), QStringLiteral("缺少索引：CREATE INDEX InTable_BName_ID ON InTable(BName, ID)"));
    EXPECT_EQ(digest(file), chosen) << "checking reads only";
}

TEST_F(Restore, WhatTheChosenFileKeepsInItsWalIsRestoredToo)
{
    // Another program still has the chosen file open in WAL mode: its latest
    // book is only in the -wal beside it.
    const QString file = goodBackup(QStringLiteral("open.hlx"));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other,
                           "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; "
                           "INSERT INTO SBook(BName) VALUES('只在日志里的账簿');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_GT(QFileInfo(file + QStringLiteral("-wal")).size(), 0);
    const QByteArray chosen = digest(file), wal = digest(file + QStringLiteral("-wal"));

    const bool restored = backups.restore(file);
    EXPECT_EQ(digest(file), chosen) << "the chosen file is only read";
    EXPECT_EQ(digest(file + QStringLiteral("-wal")), wal);
    sqlite3_close(other);
    ASSERT_TRUE(restored) << backups.lastProblems().join(u'\n').toStdString();
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT count(*) FROM SBook WHERE BName='只在日志里的账簿'")).toInt(), 1);
    EXPECT_EQ(filesIn(t.folder() + QStringLiteral("/Data")), QStringList{QStringLiteral("db.hlx")});
    EXPECT_TRUE(checkDataFile(t.path()).isEmpty());
}

TEST_F(Restore, AFailureAfterTheSwapPutsTheOldFileBack)
{
    laterChange();
    const QString before = t.dump();
    // A prepared restore whose copy will not open as a data file after the swap.
    BackupService::PreparedRestore p;
    p.safety = t.folder() + QStringLiteral("/kept.hlx");
    ASSERT_TRUE(backups.backup(p.safety));
    p.staged = t.path() + QStringLiteral(".restoring");
    {
        QFile f(p.staged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    EXPECT_FALSE(backups.finishRestore(p));
    EXPECT_FALSE(backups.lastProblems().isEmpty());
    EXPECT_EQ(t.dump(), before);
    EXPECT_TRUE(t.state().bookOpen());
    EXPECT_TRUE(checkDataFile(t.path()).isEmpty());
    EXPECT_FALSE(QFile::exists(p.staged));
}

// A backup opened to be looked at: its books open (the log-in remembers
// nothing), every write is refused with the message, and the file given is
// never changed, not even its time.
TEST_F(Restore, ABackupLookedAtOpensItsBooksAndIsNeverWritten)
{
    const QString backup = goodBackup(QStringLiteral("2024-03-15.hlx"));
    laterChange();
    const QByteArray before = digest(backup);
    {
        QFile stamp(backup);
        ASSERT_TRUE(stamp.open(QIODevice::ReadWrite));
        stamp.setFileTime(QDateTime(QDate(2024, 3, 15), QTime(20, 0)), QFileDevice::FileModificationTime);
    }
    const QDateTime time = QFileInfo(backup).lastModified();

    BackupService::ViewedFile v = BackupService::openForViewing(backup);
    ASSERT_TRUE(v.db) << v.problems.join(u'\n').toStdString();
    EXPECT_TRUE(BackupService::viewOnly(*v.db));
    EXPECT_FALSE(BackupService::viewOnly(t.db()));
    EXPECT_NE(QFileInfo(v.db->path()).canonicalFilePath(), QFileInfo(backup).canonicalFilePath());
    // What the backup holds, not what came later.
    EXPECT_FALSE(v.db->exists(QStringLiteral("SELECT 1 FROM SBook WHERE BName='后来的账簿'")));

    ProgramState state;
    TfrmDM dm(*v.db, state);
    SettingsTokenStore tokens(t.folder() + QStringLiteral("/tokens.ini"));
    BookService books(dm, tokens);
    BookService::OpenRequest login;
    login.book = QStringLiteral("家庭账簿");
    login.rememberBook = true;
    login.rememberPassword = true;
    EXPECT_EQ(books.open(login), std::nullopt);
    EXPECT_EQ(state.CurrentBookName, QStringLiteral("家庭账簿"));

    try {
        Transaction tx(*v.db);
        dm.NewFamily(QStringLiteral("新成员"));
        tx.commit();
        ADD_FAILURE() << "a write went through";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("这个数据文件只能查看，不能修改（例如正在查看的备份）。本次操作没有保存任何内容。"));
    }
    v.db.reset();
    v.folder.reset();
    EXPECT_EQ(digest(backup), before);
    EXPECT_EQ(QFileInfo(backup).lastModified(), time);
    EXPECT_EQ(filesIn(t.folder()).filter(QStringLiteral("2024-03-15")), QStringList{QStringLiteral("2024-03-15.hlx")});

    // Not a data file of this program: why, and nothing open.
    QFile text(t.folder() + QStringLiteral("/note.hlx"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a database");
    text.close();
    const BackupService::ViewedFile refused = BackupService::openForViewing(text.fileName());
    EXPECT_FALSE(refused.db);
    EXPECT_FALSE(refused.problems.isEmpty());
}


TEST_F(Restore, AFileFarLargerThanItsDataIsRefusedBeforeAnyCopy)
{
    const QString base = goodBackup(QStringLiteral("base.hlx"));
    laterChange();
    const QString before = t.dump();
    OwnTemporaryFolder temporary;
    ASSERT_TRUE(temporary.entries().isEmpty());

    // Each case makes a copy of a sound backup larger in its own way.
    const struct { const char* name; bool refused; std::function<void(QFile&)> grow; } cases[] = {
        {"sparse, as truncate makes it", true, [](QFile& f) { ASSERT_TRUE(f.resize(qint64(2) << 30)); }},
        {"bytes appended", true, [](QFile& f) {
             ASSERT_TRUE(f.seek(f.size()));
             const QByteArray tail(24 << 20, 'x');
             ASSERT_EQ(f.write(tail), tail.size());
         }},
        {"sparse, header of an old writer without a page count", true, [](QFile& f) {
             // The "valid for" number no longer matches the change counter.
             ASSERT_TRUE(f.seek(92));
             ASSERT_EQ(f.write(QByteArray("\xff\xff\xff\xff", 4)), 4);
             ASSERT_TRUE(f.resize(qint64(2) << 30));
         }},
        {"a few bytes more than its pages", false, [](QFile& f) {
             ASSERT_TRUE(f.seek(f.size()));
             ASSERT_EQ(f.write(QByteArray(64 * 1024, '\0')), 64 * 1024);
         }},
    };
    for (const auto& c : cases) {
        const QString file = t.folder() + QStringLiteral("/grown.hlx");
        QFile::remove(file);
        ASSERT_TRUE(QFile::copy(base, file));
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            c.grow(f);
        }
        const qint64 size = QFileInfo(file).size();
        const QDateTime time = QFileInfo(file).lastModified();
        const QStringList data = filesIn(t.folder() + QStringLiteral("/Data"));
        const QStringList kept = filesIn(t.folder() + QStringLiteral("/Backup"));

        BackupService::ViewedFile view = BackupService::openForViewing(file);
        const bool restored = backups.restore(file);
        if (!c.refused) {
            EXPECT_TRUE(view.db) << c.name << ": " << view.problems.join(u'\n').toStdString();
            EXPECT_TRUE(restored) << c.name << ": " << backups.lastProblems().join(u'\n').toStdString();
            continue;
        }
        EXPECT_FALSE(view.db) << c.name;
        EXPECT_TRUE(view.problems.join(u'\n').contains(QStringLiteral("远远超过其中数据的大小"))) << c.name << ": " << view.problems.join(u'\n').toStdString();
        EXPECT_TRUE(temporary.entries().isEmpty()) << c.name << ": " << temporary.entries().join(u' ').toStdString();
        EXPECT_FALSE(restored) << c.name;
        EXPECT_TRUE(backups.lastProblems().join(u'\n').contains(QStringLiteral("远远超过其中数据的大小"))) << c.name;
        EXPECT_EQ(t.dump(), before) << c.name;
        EXPECT_EQ(filesIn(t.folder() + QStringLiteral("/Data")), data) << c.name << ": no copy beside the data file";
        EXPECT_EQ(filesIn(t.folder() + QStringLiteral("/Backup")), kept) << c.name << ": no safety copy";
        EXPECT_EQ(QFileInfo(file).size(), size) << c.name;
        EXPECT_EQ(QFileInfo(file).lastModified(), time) << c.name;
    }
}

TEST_F(Restore, ALookedAtCopyShowsProgressAndCancelledLeavesNothing)
{
    const QString backup = goodBackup(QStringLiteral("2024-03-15.hlx"));
    OwnTemporaryFolder temporary;
    const qint64 size = QFileInfo(backup).size();

    // Copied, then checked: told the bytes as they go, the checks last.
    QList<qint64> told;
    BackupService::ViewedFile v = BackupService::prepareViewing(backup, [&](qint64 done, qint64 total) {
        EXPECT_EQ(total, size);
        told << done;
        return true;
    });
    ASSERT_TRUE(v.problems.isEmpty()) << v.problems.join(u'\n').toStdString();
    ASSERT_FALSE(told.isEmpty());
    EXPECT_EQ(told.first(), 0);
    EXPECT_EQ(told.last(), size);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    // The copy lives in a folder of the temporary folder named as the program's own.
    ASSERT_EQ(temporary.entries().size(), 1);
    EXPECT_TRUE(temporary.entries().first().startsWith(QStringLiteral("quorvel-copy-")));
    BackupService::openViewed(v);
    ASSERT_TRUE(v.db);
    v.db.reset();
    v.folder.reset();
    EXPECT_TRUE(temporary.entries().isEmpty());

    // Cancelled during the copy, or during the checks: nothing open, nothing left.
    for (const bool duringChecks : {false, true}) {
        BackupService::ViewedFile cancelled = BackupService::prepareViewing(backup, [&](qint64 done, qint64 total) {
            return duringChecks ? done < total : false;
        });
        EXPECT_FALSE(cancelled.problems.isEmpty()) << duringChecks;
        EXPECT_TRUE(cancelled.copy.isEmpty()) << duringChecks;
        EXPECT_FALSE(cancelled.folder) << duringChecks;
        EXPECT_TRUE(temporary.entries().isEmpty()) << duringChecks << ": " << temporary.entries().join(u' ').toStdString();
    }
}

} // namespace
