// Long random sequences of bookings, edits and deletes: after every step each
// account's balance equals the sum of its journal (its opening amount is the
// journal's "开户" row), and every record has exactly the journal rows of its
// events.

#include "support/test_database.h"

#include "bookkeeping/entry_service.h"
#include "masterdata/account_service.h"

#include <gtest/gtest.h>
#include <random>

namespace {

QString balanceMismatch(Database& db)
{
    QSqlQuery q(db.connection());
    q.exec(QStringLiteral("SELECT a.AName, a.AMoney, (SELECT COALESCE(sum(theIn-theOut),0) FROM UList u"
                          " WHERE u.AName=a.AName AND u.BName=a.BName) FROM SAccount a"));
    while (q.next())
        if (q.value(1).toLongLong() != q.value(2).toLongLong())
            return QStringLiteral("%1: balance %2, journal %3").arg(q.value(0).toString()).arg(q.value(1).toLongLong()).arg(q.value(2).toLongLong());
    return {};
}

TEST(BalanceInvariant, RandomSequencesKeepEveryBalanceEqualToItsJournal)
{
    TestDatabase t;
    t.state().TodayText = QStringLiteral("2024-06-30");
    TfrmDM& dm = t.dm();
    AccountService accounts(dm);
    const QStringList names = {QStringLiteral("现金"), QStringLiteral("银行卡"), QStringLiteral("支付宝"), QStringLiteral("信用卡")};
    for (const QString& n : names)
        ASSERT_FALSE(accounts.add({0, QStringLiteral("现金"), QStringLiteral("爸爸"), n, QStringLiteral("1000"), QString()}).has_value());

    EntryService income(dm, EntryKind::Income), expense(dm, EntryKind::Expense), transfer(dm, EntryKind::Transfer);
    EntryService* services[] = {&income, &expense, &transfer};
    std::mt19937 rng(7);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    auto amount = [&] { return Money::fromCents(std::uniform_int_distribution<int>(-500, 200000)(rng)).toPlain(); };
    auto someId = [&](EntryService& s) -> qint64 {
        const QVariant id = t.db().scalar(QStringLiteral("SELECT ID FROM %1 WHERE BName=? ORDER BY random() LIMIT 1")
                                              .arg(QLatin1String(s.info().table)), {dm.book()});
        return id.isValid() ? id.toLongLong() : 0;
    };

    for (int step = 0; step < 600; ++step) {
        EntryService& s = *services[pick(3)];
        const QString date = QDate(2024, 1, 1).addDays(pick(180)).toString(QStringLiteral("yyyy-MM-dd"));
        const QString a = names[pick(4)];
        QString b = names[pick(4)];
        if (b == a)
            b = names[(names.indexOf(a) + 1) % 4];
        const QString category = s.info().field(EntryRole::Category) ? QStringLiteral("类别%1").arg(pick(5)) : QString();
        const EntryFields f{date, category, amount(), a, b, QStringLiteral("爸爸"), QString()};
        const int action = pick(10);
        if (action < 5) {
            ASSERT_FALSE(s.add(f).has_value());
        } else if (action < 8) {
            if (const qint64 id = someId(s)) {
                ASSERT_FALSE(s.edit(id, f).has_value());
            }
        } else if (action < 9) {
            if (const qint64 id = someId(s))
                s.remove(id);
        } else if (pick(4) == 0) {
            s.removeAll(s.filter({.account = a}));
        } else {
            const qint64 id = t.db().scalar(QStringLiteral("SELECT ID FROM SAccount WHERE AName=?"), {a}).toLongLong();
            const auto refusal = accounts.adjust(id, amount());
            ASSERT_TRUE(!refusal || refusal->message.contains(QStringLiteral("不能等于")));
        }
        const QString mismatch = balanceMismatch(t.db());
        ASSERT_TRUE(mismatch.isEmpty()) << "step " << step << ": " << mismatch.toStdString();
    }

    // Each stored booking's journal rows net to its effect: one "新增" or "修改" side per account moved.
    for (EntryService* s : services) {
        QSqlQuery q(t.db().connection());
        q.exec(QStringLiteral("SELECT r.ID, (SELECT count(*) FROM UList u WHERE u.theT='%1' AND u.theID=r.ID AND u.theE IN ('新增','导入'))"
                              " - (SELECT count(*) FROM UList u WHERE u.theT='%1' AND u.theID=r.ID AND u.theE='删除') FROM %1 r")
                   .arg(QLatin1String(s->info().table)));
        const int rowsPerBooking = int(s->info().sides.size());
        while (q.next())
            EXPECT_EQ(q.value(1).toInt(), rowsPerBooking) << s->info().table << " " << q.value(0).toLongLong();
    }
}

} // namespace
