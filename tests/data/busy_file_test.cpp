// Another connection writing the same file: actions and backups wait for it
// instead of failing at once, and an action reads inside its own write lock.

#include "support/qstring_print.h"
#include "support/test_database.h"

#include "bookkeeping/entry_service.h"
#include "ui/action_guard.h"
#include "support/scripted_messages.h"

#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <chrono>
#include <thread>

namespace {

// A second writer on the file: holds a write transaction, ends it later.
class OtherWriter {
public:
    explicit OtherWriter(const QString& path)
    {
        sqlite3_open(QFile::encodeName(path).constData(), &db_);
    }
    ~OtherWriter()
    {
        if (release_.joinable())
            release_.join();
        sqlite3_close(db_);
    }
    int exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }
    void commitAfter(std::chrono::milliseconds delay)
    {
        release_ = std::thread([this, delay] {
            std::this_thread::sleep_for(delay);
            exec("COMMIT");
        });
    }

private:
    sqlite3* db_ = nullptr;
    std::thread release_;
};

TEST(BusyFile, ActionsAndBackupsWaitForAnotherWriter)
{
    TestDatabase t;
    {
        Transaction tx(t.db());
        t.dm().NewFamily(QStringLiteral("爸爸"));
        t.dm().NewAccount(QStringLiteral("现金"), QStringLiteral("爸爸"));
        tx.commit();
    }
    EntryService income(t.dm(), EntryKind::Income);

    // The writer has changed the balance and holds the file while the action starts.
    {
        OtherWriter other(t.path());
        ASSERT_EQ(other.exec("BEGIN IMMEDIATE; UPDATE SAccount SET AMoney=AMoney+500;"), SQLITE_OK);
        other.commitAfter(std::chrono::milliseconds(400));
        QElapsedTimer waited;
        waited.start();
        ASSERT_FALSE(income.add({"2024-05-01", "工资", "100", "现金", "", "爸爸", ""}).has_value());
        EXPECT_GE(waited.elapsed(), 300) << "the file was held all along";
    }
    // The booking read the balance after the other write: journal and balance agree.
    EXPECT_EQ(t.dm().RetAMoney(QStringLiteral("现金")).cents(), 10500);
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT AMoney FROM UList ORDER BY ID DESC LIMIT 1")).toLongLong(), 10500);

    // A backup started while the other program commits waits for it.
    const QString target = t.folder() + QStringLiteral("/copy.hlx");
    {
        OtherWriter other(t.path());
        ASSERT_EQ(other.exec("BEGIN EXCLUSIVE; INSERT INTO SMRB(BName) VALUES('另一个程序');"), SQLITE_OK);
        other.commitAfter(std::chrono::milliseconds(400));
        QElapsedTimer waited;
        waited.start();
        t.db().backupTo(target);
        EXPECT_GE(waited.elapsed(), 300) << "the file was held all along";
    }
    Database copy(target);
    EXPECT_EQ(copy.scalar(QStringLiteral("SELECT BName FROM SMRB")).toString(), QStringLiteral("另一个程序"));
    EXPECT_EQ(dumpDatabase(copy), t.dump());
}

TEST(BusyFile, AnActionRefusedByABusyFileRunsOnceMoreThenSaysSoInChinese)
{
    TestDatabase t;
    {
        Transaction tx(t.db());
        t.dm().NewFamily(QStringLiteral("爸爸"));
        t.dm().NewAccount(QStringLiteral("现金"), QStringLiteral("爸爸"));
        tx.commit();
    }
    t.db().setBusyWait(50);
    EntryService income(t.dm(), EntryKind::Income);
    ScriptedMessageService messages;
    auto book = [&] { ASSERT_FALSE(income.add({"2024-05-01", "工资", "100", "现金", "", "爸爸", ""}).has_value()); };

    // The other program ends its write between the two tries: the second one books.
    {
        OtherWriter other(t.path());
        ASSERT_EQ(other.exec("BEGIN IMMEDIATE"), SQLITE_OK);
        int tries = 0;
        EXPECT_TRUE(guardAction(messages, nullptr, [&] {
            if (++tries == 2)
                other.exec("COMMIT");
            book();
        }));
        EXPECT_EQ(tries, 2);
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(u'\n').toStdString();
    }
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT count(*) FROM InTable")).toInt(), 1);

    // Held all along: refused in Chinese after the second try, nothing written.
    const QString before = t.dump();
    {
        OtherWriter other(t.path());
        ASSERT_EQ(other.exec("BEGIN IMMEDIATE"), SQLITE_OK);
        int tries = 0;
        EXPECT_FALSE(guardAction(messages, nullptr, [&] {
            ++tries;
            book();
        }));
        EXPECT_EQ(tries, 2);
        other.exec("ROLLBACK");
    }
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.last().text, dataFileBusyMessage());
    EXPECT_FALSE(messages.last().text.contains(QStringLiteral("locked")));
    EXPECT_EQ(t.dump(), before);

    // Any other failure is shown at once, without a second run.
    int tries = 0;
    EXPECT_FALSE(guardAction(messages, nullptr, [&] {
        ++tries;
        throw DbError(QStringLiteral("别的错误"));
    }));
    EXPECT_EQ(tries, 1);
}

} // namespace
