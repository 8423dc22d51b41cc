// Crash trial: a program booking, editing, deleting and renaming through the
// services is killed at random moments; after every kill the file and its
// books must be sound.  A handful of kills here; ACCOUNT_CRASH_TRIALS=N runs N.

#include "support/qstring_print.h"
#include "support/test_database.h"
#include "support/trial_actions.h"

#include "books/book_check_service.h"
#include "data/data_file_check.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <random>

namespace {

TEST(CrashTrial, KilledAtRandomMomentsTheBooksStaySound)
{
    TestDatabase t;
    prepareTrialBook(t.dm());
    const int trials = qEnvironmentVariableIsSet("ACCOUNT_CRASH_TRIALS") ? qEnvironmentVariableIntValue("ACCOUNT_CRASH_TRIALS") : 5;
    const QString child = QCoreApplication::applicationDirPath() + QStringLiteral("/crash_trial_child");
    std::mt19937 rng(std::random_device{}());
    const qint64 journalAtStart = t.db().scalar(QStringLiteral("SELECT count(*) FROM UList")).toLongLong();

    for (int trial = 0; trial < trials; ++trial) {
        const unsigned seed = rng();
        QProcess p;
        p.start(child, {t.path(), t.state().CurrentBookName, QString::number(seed)});
        ASSERT_TRUE(p.waitForStarted()) << child.toStdString();
        ASSERT_TRUE(p.waitForReadyRead(30000)) << "seed " << seed << ": " << p.readAllStandardError().toStdString();
        QThread::msleep(std::uniform_int_distribution<int>(0, 400)(rng));
        p.kill();   // SIGKILL: no clean-up of any kind
        ASSERT_TRUE(p.waitForFinished());

        const QStringList file = checkDataFile(t.path());
        ASSERT_EQ(file, QStringList()) << "seed " << seed;
        const QStringList books = BookCheckService(t.db()).check();
        ASSERT_EQ(books, QStringList()) << "seed " << seed;
    }
    // The child did work between the kills.
    EXPECT_GT(t.db().scalar(QStringLiteral("SELECT count(*) FROM UList")).toLongLong(), journalAtStart);
}

} // namespace
