// Private copies of data files: copied in pieces with progress and a cancel
// that leaves nothing, into temporary folders that a later start removes only
// when the program that made them is gone.

#include "support/own_temp_folder.h"
#include "support/qstring_print.h"

#include "data/file_modes.h"
#include "data/private_copy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <utime.h>

namespace {

QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(PrivateCopy, CopiedInPiecesWithProgressAndACancelLeavesNothing)
{
    QTemporaryDir dir;
    const QString from = dir.filePath(QStringLiteral("from.hlx"));
    QByteArray bytes(9 * 1024 * 1024 + 123, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    {
        QFile f(from);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    ASSERT_TRUE(FileModes::setMode(from, 0644));

    const QString to = dir.filePath(QStringLiteral("to.hlx"));
    QList<qint64> told;
    EXPECT_EQ(copyFileInPieces(from, to, [&](qint64 done, qint64 total) {
                  EXPECT_EQ(total, bytes.size());
                  told << done;
                  return true;
              }),
              QString());
    EXPECT_EQ(contentOf(to), bytes);
    EXPECT_EQ(FileModes::modeOf(to), 0600u);
    ASSERT_GE(told.size(), 3);
    EXPECT_EQ(told.first(), 0);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_LT(told.last(), bytes.size());

    // Cancelled after the first piece: the half copy is gone, the earlier file too.
    int calls = 0;
    EXPECT_EQ(copyFileInPieces(from, to, [&](qint64, qint64) { return ++calls < 2; }), QStringLiteral("已取消"));
    EXPECT_FALSE(QFileInfo::exists(to));
    EXPECT_EQ(contentOf(from), bytes);
}

TEST(PrivateCopy, OnlyTheFoldersOfProgramsThatAreGoneAreRemoved)
{
    OwnTemporaryFolder temp;
    {
        TemporaryCopyFolder inUse;
        ASSERT_TRUE(inUse.isValid());
        EXPECT_EQ(QFileInfo(inUse.path()).absolutePath(), temp.path());
        EXPECT_TRUE(QFileInfo(inUse.path()).fileName().startsWith(TemporaryCopyFolder::namePrefix()));
        EXPECT_EQ(FileModes::modeOf(inUse.path()), 0700u);
        QFile copy(inUse.filePath(QStringLiteral("viewed.hlx")));
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.close();

        auto folderWithFile = [&](const QString& name, bool old) {
            QDir(temp.path()).mkpath(name);
            QFile f(temp.filePath(name + QStringLiteral("/viewed.hlx")));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.close();
            if (old) {
                const utimbuf past{1000000000, 1000000000};
                EXPECT_EQ(::utime(QFile::encodeName(temp.filePath(name)).constData(), &past), 0);
            }
        };
        // Left by a program that died before it took the folder's lock, long ago.
        folderWithFile(QStringLiteral("quorvel-copy-aaaaaa"), true);
        // Being made right now by a program that has not taken its lock yet.
        folderWithFile(QStringLiteral("quorvel-copy-bbbbbb"), false);
        // Names the program never makes.
        folderWithFile(QStringLiteral("quorvel-copy-cccccccc"), true);
        folderWithFile(QStringLiteral("something-else"), true);
        // A link with the program's name leads elsewhere: never followed.
        folderWithFile(QStringLiteral("target"), true);
        ASSERT_TRUE(QFile::link(temp.filePath(QStringLiteral("target")), temp.filePath(QStringLiteral("quorvel-copy-dddddd"))));

        EXPECT_EQ(TemporaryCopyFolder::removeStale(temp.path()), 1);
        QStringList left = QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        QStringList expected{QFileInfo(inUse.path()).fileName(), QStringLiteral("quorvel-copy-bbbbbb"),
                             QStringLiteral("quorvel-copy-cccccccc"), QStringLiteral("quorvel-copy-dddddd"),
                             QStringLiteral("something-else"), QStringLiteral("target")};
        left.sort();
        expected.sort();
        EXPECT_EQ(left, expected);
        EXPECT_TRUE(QFileInfo::exists(inUse.filePath(QStringLiteral("viewed.hlx"))));
        EXPECT_TRUE(QFileInfo::exists(temp.filePath(QStringLiteral("target/viewed.hlx"))));
    }
    // The folder goes with its object.
    EXPECT_EQ(QDir(temp.path()).entryList({TemporaryCopyFolder::namePrefix() + QStringLiteral("*")}, QDir::Dirs | QDir::NoDotAndDotDot).size(),
              3);
}

} // namespace
