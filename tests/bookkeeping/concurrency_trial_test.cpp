// Concurrency trial: several programs book, edit, repay and delete in one book
// at the same time.  Afterwards the book check finds nothing, every booking a
// program reported as saved is in the journal, and none it reported as not
// saved left a trace.  ACCOUNT_TRIAL_WRITERS and ACCOUNT_TRIAL_ACTIONS run more.

#include "support/qstring_print.h"
#include "support/test_database.h"
#include "support/trial_actions.h"

#include "books/book_check_service.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>
#include <memory>
#include <random>

namespace {

TEST(ConcurrencyTrial, ProgramsWorkingOnOneBookAtOnceLeaveItWhole)
{
    TestDatabase t;
    prepareTrialBook(t.dm());
    const int writers = qEnvironmentVariableIsSet("ACCOUNT_TRIAL_WRITERS") ? qEnvironmentVariableIntValue("ACCOUNT_TRIAL_WRITERS") : 4;
    const int count = qEnvironmentVariableIsSet("ACCOUNT_TRIAL_ACTIONS") ? qEnvironmentVariableIntValue("ACCOUNT_TRIAL_ACTIONS") : 60;
    const QString child = QCoreApplication::applicationDirPath() + QStringLiteral("/crash_trial_child");
    std::mt19937 rng(std::random_device{}());

    std::vector<std::unique_ptr<QProcess>> programs;
    std::vector<unsigned> seeds;
    for (int i = 0; i < writers; ++i) {
        seeds.push_back(rng());
        programs.push_back(std::make_unique<QProcess>());
        programs.back()->start(child, {t.path(), t.state().CurrentBookName, QString::number(seeds.back()), QString::number(count)});
        ASSERT_TRUE(programs.back()->waitForStarted()) << child.toStdString();
    }
    QStringList saved, refused;
    for (int i = 0; i < writers; ++i) {
        QProcess& p = *programs[size_t(i)];
        ASSERT_TRUE(p.waitForFinished(600000)) << "seed " << seeds[size_t(i)];
        const std::string err = p.readAllStandardError().toStdString();
        ASSERT_EQ(p.exitStatus(), QProcess::NormalExit) << "seed " << seeds[size_t(i)] << ": " << err;
        ASSERT_EQ(p.exitCode(), 0) << "seed " << seeds[size_t(i)] << ": " << err;
        const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.value(lines.size() - 1), QStringLiteral("done")) << "seed " << seeds[size_t(i)] << ": " << err;
        for (const QString& line : lines) {
            if (line.startsWith(QLatin1String("ok ")))
                saved << line.mid(3);
            else if (line.startsWith(QLatin1String("fail ")))
                refused << line.mid(5);
        }
    }
    EXPECT_EQ(saved.size() + refused.size(), writers * (count / 5));
    EXPECT_FALSE(saved.isEmpty());

    EXPECT_EQ(BookCheckService(t.db()).check(), QStringList());
    const QString book = t.state().CurrentBookName;
    for (const QString& s : saved) {
        // "REMARK ID CENTS": its journal row stays even when another program deleted it since.
        const QStringList parts = s.split(u' ');
        ASSERT_EQ(parts.size(), 3) << s.toStdString();
        EXPECT_TRUE(t.db().exists(QStringLiteral("SELECT 1 FROM UList WHERE BName=? AND theID=? AND theIn=?"),
                                  {book, parts[1].toLongLong(), parts[2].toLongLong()}))
            << "saved, but no journal row: " << s.toStdString();
    }
    for (const QString& r : refused) {
        EXPECT_FALSE(t.db().exists(QStringLiteral("SELECT 1 FROM InTable WHERE Remark=?"), {r})) << r.toStdString();
        EXPECT_FALSE(t.db().exists(QStringLiteral("SELECT 1 FROM UList WHERE Remark=?"), {r})) << r.toStdString();
    }
}

} // namespace
