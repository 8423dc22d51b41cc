// Alert settings on a real data file: one alert per member and kind, amounts
// checked as money, and the monthly check firing at the amount, not below.

#include "alerts/alert_check.h"
#include "alerts/alert_settings_service.h"
#include "program/reminder_sound.h"
#include "bookkeeping/entry_service.h"
#include "support/qstring_print.h"
#include "support/test_database.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh data file with the members 爸爸 and 妈妈, the account 现金 owned by 爸爸 and the
// expense name 食品, so entries and alerts always have valid names to point at.
struct Alerts : ::testing::Test {
    TestDatabase t;
    AlertSettingsService alerts{t.dm()};

    void SetUp() override
    {
        // The seed is one transaction committed before any test body runs, so the services under
        // test meet rows that are already stored.
        Transaction tx(t.db());
        for (const char* m : {"爸爸", "妈妈"})
            t.dm().NewFamily(QString::fromUtf8(m));
        t.dm().NewAccount(QStringLiteral("现金"), QStringLiteral("爸爸"));
        t.dm().mySaveNew(NameList::Expense, QStringLiteral("食品"));
        tx.commit();
    }

    // spend books one 食品 expense from 现金, by 爸爸 unless another member is given; add returns an
    // error only when it refuses, so ASSERT_FALSE ends the test at a refused booking.
    void spend(const QString& date, const QString& amount, const QString& member = QStringLiteral("爸爸"))
    {
        ASSERT_FALSE(EntryService(t.dm(), EntryKind::Expense)
                         .add({date, QStringLiteral("食品"), amount, QStringLiteral("现金"), {}, member, {}}));
    }
};

TEST_F(Alerts, SettingsAreCheckedAndStored)
{
    // Each refused case carries the message expected and the input field the error points back to,
    // so a dialog can put the cursor in the right box.
    struct Case { const char* member; const char* amount; const char* hint; const char* message; InputField field; };
    const Case refused[] = {
        {"", "100", "提示", "请选择 家庭成员！", InputField::Member},
        {"爸爸", "", "提示", "提醒金额 不能为空！请重新录入！", InputField::Amount},
        {"爸爸", "1-2", "提示", "提醒金额格式错误！请重新录入！", InputField::Amount},
        {"爸爸", "abc", "提示", "提醒金额格式错误！请重新录入！请只输入数字和小数点！", InputField::Amount},
        {"爸爸", "100", "   ", "提醒提示  不能为空！请重新录入！", InputField::Remark},
    };
    for (const Case& c : refused) {
        const auto r = alerts.add(QStringLiteral("支出"), QString::fromUtf8(c.member), QString::fromUtf8(c.amount), QString::fromUtf8(c.hint));
        ASSERT_TRUE(r) << c.message;
        EXPECT_EQ(r->message, QString::fromUtf8(c.message));
        EXPECT_EQ(r->field, c.field) << c.message;
    }
    // All five refusals leave UWarn empty: every check happens before anything is written.
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT count(*) FROM UWarn")).toInt(), 0);

    qint64 id = 0;
    // The hint's outer spaces are trimmed and its quotes kept as plain text; 1000.5 is stored as
    // money, 100050 cents.
    ASSERT_FALSE(alerts.add(QStringLiteral("支出"), QStringLiteral("爸爸"), QStringLiteral("1000.5"), QStringLiteral("  少买'零食'  "), &id));
    // A second 支出 alert for 爸爸 is a duplicate whatever its amount or hint; the same member with
    // the kind 收入 is a different alert and is accepted.
    const auto dup = alerts.add(QStringLiteral("支出"), QStringLiteral("爸爸"), QStringLiteral("5"), QStringLiteral("x"));
    ASSERT_TRUE(dup);
    EXPECT_EQ(dup->message, QStringLiteral("提醒 添加重复！"));
    EXPECT_FALSE(alerts.add(QStringLiteral("收入"), QStringLiteral("爸爸"), QStringLiteral("5"), QStringLiteral("x")));

    auto stored = alerts.setting(id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->amount.cents(), 100050);
    EXPECT_EQ(stored->hint, QStringLiteral("少买'零食'"));
    EXPECT_EQ(stored->state, QStringLiteral("启用"));

    // update checks amount and hint as add does; a refused update leaves the stored row as it was.
    const auto bad = alerts.update(id, QStringLiteral("1..2"), QStringLiteral("x"));
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->message, QStringLiteral("提醒金额格式错误！请重新录入！"));
    const auto noHint = alerts.update(id, QStringLiteral("2"), QString());
    ASSERT_TRUE(noHint);
    EXPECT_EQ(noHint->message, QStringLiteral("提醒提示 不能为空！请重新录入！"));
    // After a good update the amount and trimmed hint change, while kind and member stay what add
    // stored.
    ASSERT_FALSE(alerts.update(id, QStringLiteral("1000"), QStringLiteral(" 够了 ")));
    stored = alerts.setting(id);
    EXPECT_EQ(stored->amount.cents(), 100000);
    EXPECT_EQ(stored->hint, QStringLiteral("够了"));
    EXPECT_EQ(stored->kind, QStringLiteral("支出"));
    EXPECT_EQ(stored->member, QStringLiteral("爸爸"));
}

// The list orders the kinds as Chinese names are ordered (GBK: 收 CAD5, 投
// CDB6, 债权 D5AE C8A8, 债务 D5AE CEF1, 支 D6A7), then the members.
TEST_F(Alerts, TheListFollowsTheOrderOfChineseNames)
{
    // The ten alerts go in an order unlike the expected one, so the listed order can only come
    // from the query's sort.
    for (const char* kind : {"债务", "债权", "投资", "支出", "收入"})
        for (const char* member : {"妈妈", "爸爸"})
            ASSERT_FALSE(alerts.add(QString::fromUtf8(kind), QString::fromUtf8(member), QStringLiteral("5"), QStringLiteral("x")));
    // listQuery gives a statement and its parameters; the test runs them itself and joins the
    // first two columns, kind then member.
    const ListQuery list = alerts.listQuery();
    QSqlQuery& q = t.db().run(list.statement(), list.params);
    QStringList listed;
    while (q.next())
        listed << q.value(0).toString() + q.value(1).toString();
    // finish tells the driver no more rows are wanted before the fixture's database is closed.
    q.finish();
    // 爸 (B0D6) comes before 妈 (C2E8).
    EXPECT_EQ(listed, QStringList({QStringLiteral("收入爸爸"), QStringLiteral("收入妈妈"), QStringLiteral("投资爸爸"),
                                   QStringLiteral("投资妈妈"), QStringLiteral("债权爸爸"), QStringLiteral("债权妈妈"),
                                   QStringLiteral("债务爸爸"), QStringLiteral("债务妈妈"), QStringLiteral("支出爸爸"),
                                   QStringLiteral("支出妈妈")}));
}

TEST_F(Alerts, FiresAtTheAmountNotBelow)
{
    const QDate today = QDate::currentDate();
    // Dates are taken from today so the test holds in any month: the 1st of this month, and the
    // 28th of last month, a day every month has.
    const QString thisMonth = today.toString(QStringLiteral("yyyy-MM-01"));
    const QString lastMonth = today.addMonths(-1).toString(QStringLiteral("yyyy-MM-28"));
    qint64 id = 0;
    ASSERT_FALSE(alerts.add(QStringLiteral("支出"), QStringLiteral("爸爸"), QStringLiteral("1000"), QStringLiteral("省着点"), &id));
    // This month 爸爸 spends 999.99; last month's 500 and 妈妈's 400 are outside the alert's month or
    // member, so the total is 999.99, below 1000, and nothing is due.
    spend(thisMonth, QStringLiteral("999.99"));
    spend(lastMonth, QStringLiteral("500"));
    spend(thisMonth, QStringLiteral("400"), QStringLiteral("妈妈"));
    EXPECT_TRUE(dueAlerts(t.dm(), EntryKind::Expense, today).isEmpty());

    // One more cent makes 999.99 + 0.01 = 1000.00, equal to the alert amount: the check fires at
    // equality.
    spend(thisMonth, QStringLiteral("0.01"));
    const QList<AlertMessage> due = dueAlerts(t.dm(), EntryKind::Expense, today);
    ASSERT_EQ(due.size(), 1);
    EXPECT_EQ(due[0].amounts, QStringLiteral("每月提醒金额：1,000.00，本月记账金额：1,000.00。"));

    // An alert turned off is skipped by dueAlerts, one turned on again fires again, and a removed
    // one never fires.
    alerts.setState(id, kStateOff);
    EXPECT_TRUE(dueAlerts(t.dm(), EntryKind::Expense, today).isEmpty());
    alerts.setState(id, kStateOn);
    EXPECT_EQ(dueAlerts(t.dm(), EntryKind::Expense, today).size(), 1);
    alerts.remove(id);
    EXPECT_TRUE(dueAlerts(t.dm(), EntryKind::Expense, today).isEmpty());
}

// A file that cannot be opened reads as empty bytes, so a missing target simply compares unequal.
QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void write(const QString& path, const QByteArray& bytes)
{
    // ASSERT in a void helper fails the test and returns from the helper only; the caller goes on.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(ReminderSound, ReplacedIntoAMissingFolderAndKeptWhenTheCopyFails)
{
    QTemporaryDir dir;
    // The target's folder does not exist yet (asserted below), so replaceReminderSound must create
    // it before copying.
    const QString target = reminderSoundPath(dir.path());
    const QString source = dir.filePath(QStringLiteral("新铃声.mp3"));
    write(source, "ID3 new sound");
    ASSERT_FALSE(QFileInfo::exists(QFileInfo(target).path()));

    EXPECT_TRUE(replaceReminderSound(source, target));
    EXPECT_EQ(read(target), QByteArray("ID3 new sound"));

    // A source that is gone: the old sound stays.
    EXPECT_FALSE(replaceReminderSound(dir.filePath(QStringLiteral("gone.mp3")), target));
    // The failed copy left the earlier sound in place, byte for byte.
    EXPECT_EQ(read(target), QByteArray("ID3 new sound"));

    // A folder that cannot be made: Music is a file.
    QTemporaryDir other;
    // A plain file takes the folder's name, so the target's folder cannot be created and the
    // replace reports false.
    write(other.filePath(QStringLiteral("Music")), "not a folder");
    EXPECT_FALSE(replaceReminderSound(source, reminderSoundPath(other.path())));
}

} // namespace
