// The family's books stay private: new data folders and files are the owner's
// alone, what is written from the data file is no more readable than it, and
// account-tool never writes to a data file a program has open.

#include "support/test_database.h"
#include "support/qstring_print.h"

#include "program/program_folder.h"
#include "program/single_instance.h"
#include "books/backup_service.h"
#include "data/file_modes.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

namespace {

unsigned mode(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return unsigned(st.st_mode) & 0777;
}

// Runs with the common umask 022, under which new files are 0644 unless the program says otherwise.
struct Umask {
    mode_t old = ::umask(022);
    ~Umask() { ::umask(old); }
};

TEST(PrivateFiles, NewDataFoldersAndFilesAreTheOwnersAlone)
{
    Umask umask;
    QTemporaryDir dir;
    const QString user = dir.filePath(QStringLiteral("share/Quorvel"));
    ASSERT_EQ(prepareUserFolder(user, QString()), QString());
    EXPECT_EQ(mode(user), 0700u);
    EXPECT_EQ(mode(user + QStringLiteral("/Data")), 0700u);
    EXPECT_EQ(mode(user + QStringLiteral("/Data/db.hlx")), 0600u);
    // A folder that is there already is left as the user made it.
    EXPECT_EQ(mode(dir.filePath(QStringLiteral("share"))), 0700u) << "made by the program";
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("open"))));
    Database::create(dir.filePath(QStringLiteral("open/x.hlx")));
    EXPECT_EQ(mode(dir.filePath(QStringLiteral("open"))), 0755u);
    EXPECT_EQ(mode(dir.filePath(QStringLiteral("open/x.hlx"))), 0600u);

    QProcess tool;
    tool.start(QStringLiteral(ACCOUNT_PROGRAM_DIR "/account-tool"), {QStringLiteral("init"), dir.filePath(QStringLiteral("tool/new.hlx"))});
    ASSERT_TRUE(tool.waitForFinished(30000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    EXPECT_EQ(mode(dir.filePath(QStringLiteral("tool"))), 0700u);
    EXPECT_EQ(mode(dir.filePath(QStringLiteral("tool/new.hlx"))), 0600u);
}

TEST(PrivateFiles, BackupsSnapshotsAndTheirFolderAreNoWiderThanTheDataFile)
{
    Umask umask;
    TestDatabase t;
    const QString data = t.path(), dataFolder = QFileInfo(data).absolutePath();
    ASSERT_TRUE(FileModes::setMode(data, 0640));
    ASSERT_TRUE(FileModes::setMode(dataFolder, 0750));
    BackupService backups(t.dm(), t.folder());

    // A backup anywhere takes the data file's mode.
    const QString chosen = t.folder() + QStringLiteral("/chosen.hlx");
    ASSERT_TRUE(backups.backup(chosen));
    EXPECT_EQ(mode(chosen), 0640u);

    // The automatic backup: its folder no wider than the data file's folder.
    t.state().AutoBackupOnExit = QStringLiteral("是");
    ASSERT_TRUE(backups.backupOnExit());
    EXPECT_EQ(mode(t.folder() + QStringLiteral("/Backup")), 0750u);
    EXPECT_EQ(mode(backups.automaticBackupPath()), 0640u);
    // A Backup folder left wider by an earlier version is narrowed.
    ASSERT_TRUE(FileModes::setMode(t.folder() + QStringLiteral("/Backup"), 0777));
    EXPECT_TRUE(ensureBackupFolder(ProgramFiles{t.folder()}));
    EXPECT_EQ(mode(t.folder() + QStringLiteral("/Backup")), 0750u);

    // A restore keeps the data file's mode, and its safety copy has it too,
    // whatever the mode of the chosen file.
    ASSERT_TRUE(FileModes::setMode(chosen, 0644));
    ASSERT_TRUE(FileModes::setMode(data, 0600));
    ASSERT_TRUE(backups.restore(chosen)) << backups.lastProblems().join(u'\n').toStdString();
    EXPECT_EQ(mode(data), 0600u);
    EXPECT_EQ(mode(backups.lastSafetyCopy()), 0600u);
}

TEST(PrivateFiles, ToolWritesNothingWhileAProgramHasTheFileOpen)
{
    TestDatabase t;
    const QString before = t.dump();
    std::optional<SingleInstance> program;
    program.emplace(t.path());
    ASSERT_TRUE(program->tryLock());
    const QString tool = QStringLiteral(ACCOUNT_PROGRAM_DIR "/account-tool");
    const QString bill = t.folder() + QStringLiteral("/bill.csv");
    {
        QFile f(bill);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("交易时间,金额,收/支,交易对方\n2025-01-02 10:00:00,12.50,支出,超市\n");
    }
    const QStringList importBill{QStringLiteral("import-bill"), t.path(), bill, QStringLiteral("--book"), QStringLiteral("家庭账簿"),
                                 QStringLiteral("--account"), QStringLiteral("现金"), QStringLiteral("--member"), QStringLiteral("爸爸")};
    const QStringList undoBill{QStringLiteral("undo-bill"), t.path(), QStringLiteral("--book"), QStringLiteral("家庭账簿")};
    // The same file through a link in another folder is the same file.
    QTemporaryDir links;
    const QString link = links.filePath(QStringLiteral("linked.hlx"));
    ASSERT_TRUE(QFile::link(t.path(), link));
    QStringList importThroughLink = importBill;
    importThroughLink[1] = link;
    QProcess p;
    for (const QStringList& command : {importBill, undoBill, importThroughLink}) {
        p.start(tool, command);
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 1) << qPrintable(command.first());
        EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(SingleInstance::heldMessage())) << qPrintable(command.first());
        EXPECT_EQ(t.dump(), before);
    }
    // A new file in the same folder: the program's lock belongs to its own file only.
    p.start(tool, {QStringLiteral("init"), t.folder() + QStringLiteral("/Data/other.hlx")});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    // Once the program has ended the same command is no longer refused for it.
    program.reset();
    p.start(tool, importBill);
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_FALSE(QString::fromUtf8(p.readAllStandardError()).contains(SingleInstance::heldMessage()));
}

} // namespace
