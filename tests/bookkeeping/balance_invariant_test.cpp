// Long random sequences of bookings, edits and deletes: after every step each
// account's balance equals the sum of its journal (its opening amount is the
// journal's "开户" row), and every record has exactly the journal rows of its
// events.

#include "support/qstring_print.h"
#include "support/test_database.h"

#include "bookkeeping/amount_change_service.h"
#include "bookkeeping/entry_service.h"
#include "bookkeeping/settlement_service.h"
#include "masterdata/account_service.h"

#include <gtest/gtest.h>
#include <random>

namespace {

// Returns the first account, in query order, whose stored balance differs from the net of its
// journal rows in the same book, as "name: balance X, journal Y" in cents; an empty string means
// every account matches. COALESCE makes an account with no journal rows compare against 0 rather
// than NULL.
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

// Every account opens at 1000 through its journal's opening row, so balances and journal agree
// before the first step.
TEST(BalanceInvariant, RandomSequencesKeepEveryBalanceEqualToItsJournal)
{
    TestDatabase t;
    // Pins the program's today so that rows the services date with it are the same on every run;
    // every random booking date below falls before it.
    t.state().TodayText = QStringLiteral("2024-06-30");
    TfrmDM& dm = t.dm();
    AccountService accounts(dm);
    const QStringList names = {QStringLiteral("现金"), QStringLiteral("银行卡"), QStringLiteral("支付宝"), QStringLiteral("信用卡")};
    for (const QString& n : names)
        ASSERT_FALSE(accounts.add({0, QStringLiteral("现金"), QStringLiteral("爸爸"), n, QStringLiteral("1000"), QString()}).has_value());

    EntryService income(dm, EntryKind::Income), expense(dm, EntryKind::Expense), transfer(dm, EntryKind::Transfer);
    EntryService* services[] = {&income, &expense, &transfer};
    // A fixed seed makes the 600 steps the same on every run, so the step number in a failure
    // message reproduces it.
    std::mt19937 rng(7);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    // Amounts run from -500 to 200000 cents. Adds and edits assert no refusal, so these three
    // kinds must accept zero and negative amounts.
    auto amount = [&] { return Money::fromCents(std::uniform_int_distribution<int>(-500, 200000)(rng)).toPlain(); };
    // Returns a random record ID from the service's table in the current book, or 0 when it has
    // none, which the callers take as nothing to edit or remove.
    auto someId = [&](EntryService& s) -> qint64 {
        const QVariant id = t.db().scalar(QStringLiteral("SELECT ID FROM %1 WHERE BName=? ORDER BY random() LIMIT 1")
                                              .arg(QLatin1String(s.info().table)), {dm.book()});
        return id.isValid() ? id.toLongLong() : 0;
    };

    for (int step = 0; step < 600; ++step) {
        EntryService& s = *services[pick(3)];
        // Adds 0 to 179 days to 2024-01-01, so dates run to 2024-06-28 (2024 is a leap year), two
        // days before the pinned today.
        const QString date = QDate(2024, 1, 1).addDays(pick(180)).toString(QStringLiteral("yyyy-MM-dd"));
        const QString a = names[pick(4)];
        QString b = names[pick(4)];
        // Keeps the two accounts distinct by taking the next name round the list: if a is 信用卡 at
        // index 3, b becomes 现金 at index 0.
        if (b == a)
            b = names[(names.indexOf(a) + 1) % 4];
        // Only kinds whose descriptor has a category field get one, drawn from 类别0 to 类别4.
        const QString category = s.info().field(EntryRole::Category) ? QStringLiteral("类别%1").arg(pick(5)) : QString();
        const EntryFields f{date, category, amount(), a, b, QStringLiteral("爸爸"), QString()};
        // Out of ten draws, 0 to 4 add, 5 to 7 edit and 8 removes one record. A 9 either deletes
        // one account's listed records, one time in four, or adjusts that account's balance, so
        // bulk deletes come in about 2.5% of steps and adjustments in 7.5%.
        const int action = pick(10);
        if (action < 5) {
            ASSERT_FALSE(s.add(f).has_value());
        } else if (action < 8) {
            if (const qint64 id = someId(s)) {
                ASSERT_FALSE(s.edit(id, f).has_value());
            }
        } else if (action < 9) {
            // The result of remove is not asserted, but even a refused deletion must leave
            // balances matching.
            if (const qint64 id = someId(s))
                s.remove(id);
        } else if (pick(4) == 0) {
            // Removes every record the account filter lists, for the chosen kind only.
            s.removeAll(s.filter({.account = a}));
        } else {
            const qint64 id = t.db().scalar(QStringLiteral("SELECT ID FROM SAccount WHERE AName=?"), {a}).toLongLong();
            // The adjustment must either go through or be refused with a message containing 不能等于;
            // any other refusal fails the test.
            const auto refusal = accounts.adjust(id, amount());
            ASSERT_TRUE(!refusal || refusal->message.contains(QStringLiteral("不能等于")));
        }
        const QString mismatch = balanceMismatch(t.db());
        ASSERT_TRUE(mismatch.isEmpty()) << "step " << step << ": " << mismatch.toStdString();
    }

    // Each stored booking's journal rows net to its effect: one "新增" or "修改"
    // row per account moved.  Written out here, not read from the kinds'
    // descriptors, so that a kind that loses a side is caught.
    const struct { const char* table; int rowsPerBooking; } effects[] = {{"InTable", 1}, {"OutTable", 1}, {"ChangeT", 2}};
    // For each surviving record, counts its 新增 and 导入 journal rows minus its 删除 rows. 恢复 and 修改
    // rows from edits are not counted, so a transfer added once and edited any number of times
    // still nets 2.
    for (const auto& e : effects) {
        QSqlQuery q(t.db().connection());
        q.exec(QStringLiteral("SELECT r.ID, (SELECT count(*) FROM UList u WHERE u.theT='%1' AND u.theID=r.ID AND u.theE IN ('新增','导入'))"
                              " - (SELECT count(*) FROM UList u WHERE u.theT='%1' AND u.theID=r.ID AND u.theE='删除') FROM %1 r")
                   .arg(QLatin1String(e.table)));
        int records = 0;
        while (q.next()) {
            EXPECT_EQ(q.value(1).toInt(), e.rowsPerBooking) << e.table << " " << q.value(0).toLongLong();
            ++records;
        }
        // Each table must keep at least one record after the run, or the count check would have
        // checked nothing.
        EXPECT_GT(records, 0) << e.table;
    }
}


// Debts, claims and investments with repayments, collections, returns,
// write-offs and changes: balances equal their journal after every step, and
// each record's outstanding plus what was paid back equals its amount as
// entered (or last edited) plus its changes.
TEST(BalanceInvariant, RandomDebtsClaimsAndInvestmentsKeepBalancesAndAmounts)
{
    TestDatabase t;
    t.state().TodayText = QStringLiteral("2024-06-30");
    TfrmDM& dm = t.dm();
    Database& db = t.db();
    AccountService accounts(dm);
    const QStringList names = {QStringLiteral("现金"), QStringLiteral("银行卡"), QStringLiteral("支付宝")};
    for (const QString& n : names)
        ASSERT_FALSE(accounts.add({0, QStringLiteral("现金"), QStringLiteral("爸爸"), n, QStringLiteral("1000"), QString()}).has_value());

    const EntryKind kinds[] = {EntryKind::Debt, EntryKind::Claim, EntryKind::Investment};
    std::mt19937 rng(11);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    // cents(max) draws uniformly from 0 to max cents inclusive; a negative max is clamped, making
    // the draw always zero.
    auto cents = [&](qint64 max) { return Money::fromCents(std::uniform_int_distribution<qint64>(0, std::max<qint64>(max, 0))(rng)); };
    auto someId = [&](const char* table) -> qint64 {
        const QVariant id = db.scalar(QStringLiteral("SELECT ID FROM %1 WHERE BName=? ORDER BY random() LIMIT 1").arg(QLatin1String(table)),
                                      {dm.book()});
        return id.isValid() ? id.toLongLong() : 0;
    };
    // What each record was entered with (its base), per table.
    QMap<QString, QMap<qint64, qint64>> base;

    // Services are rebuilt for the drawn kind each step; the settlement and changes descriptors
    // are dereferenced, so every kind here must have both.
    for (int step = 0; step < 500; ++step) {
        const EntryKind kind = kinds[pick(3)];
        EntryService s(dm, kind);
        SettlementService pay(dm, kind);
        AmountChangeService change(dm, kind);
        const Settlement& st = *s.info().settlement;
        const QString table = QLatin1String(s.info().table);
        const QString date = QDate(2024, 1, 1).addDays(pick(180)).toString(QStringLiteral("yyyy-MM-dd"));
        const QString account = names[pick(3)];
        // The record is drawn before the action; 0 means the table is empty and forces an add.
        const qint64 id = someId(s.info().table);
        auto outstanding = [&] {
            return Money::fromCents(db.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE ID=?").arg(QLatin1String(st.outstandingColumn), table), {id}).toLongLong());
        };
        auto repaid = [&] {
            return db.scalar(QStringLiteral("SELECT COALESCE(sum(RMoney),0) FROM %1 WHERE %2=?").arg(QLatin1String(st.childTable), QLatin1String(st.keyColumn)),
                             {id}).toLongLong();
        };
        auto changed = [&] {
            return db.scalar(QStringLiteral("SELECT COALESCE(sum(theMoney),0) FROM %1 WHERE %2=?")
                                 .arg(QLatin1String(s.info().changes->table), QLatin1String(s.info().changes->keyColumn)), {id}).toLongLong();
        };
        const int action = pick(10);
        // Three draws in ten add a record, as does any step with nothing to act on; the new
        // record's base is its amount in cents.
        if (action < 3 || id == 0) {
            const Money amount = cents(300000);
            qint64 newId = 0;
            ASSERT_FALSE(s.add({date, QStringLiteral("对象%1").arg(pick(3)), amount.toPlain(), account, "", QStringLiteral("爸爸"), ""}, &newId).has_value());
            base[table][newId] = amount.cents();
        } else if (action == 3) {
            const Money amount = cents(300000);
            ASSERT_FALSE(s.edit(id, {date, QStringLiteral("对象"), amount.toPlain(), account, "", QStringLiteral("爸爸"), ""}).has_value());
            // The closing check needs outstanding + repaid − changed to equal base, with the
            // edited amount as the new outstanding. Example: entered 1000, repaid 300, increased
            // by 200, then edited to 800 gives a base of 800 + 300 − 200 = 900.
            base[table][id] = amount.cents() + repaid() - changed();
        } else if (action == 4) {
            // Only a deletion that went through drops the base; a refused one keeps the record and
            // its base.
            if (!s.remove(id))
                base[table].remove(id);
        } else if (action < 7) {
            // The amount never exceeds what is outstanding, and the gain text is up to 200.00,
            // negated half the time; only a zero amount may be refused.
            const Money amount = cents(outstanding().cents());
            const auto refusal = pay.settle(id, {date, amount.toPlain(), cents(20000).toPlain().prepend(pick(2) ? "" : "-"), account,
                                                 QStringLiteral("爸爸"), ""});
            ASSERT_TRUE(!refusal || amount == Money()) << refusal->message.toStdString();
        } else if (action == 7) {
            // The child row comes from the kind's whole child table, whatever its book, and
            // removing it must never be refused.
            const QVariant child = db.scalar(QStringLiteral("SELECT ID FROM %1 ORDER BY random() LIMIT 1").arg(QLatin1String(st.childTable)));
            if (child.isValid()) {
                ASSERT_FALSE(pay.remove(child.toLongLong()).has_value());
            }
        } else if (action == 8) {
            // An increase is up to 1000.00 and a decrease never exceeds what is outstanding, so
            // again only a zero amount may be refused.
            const bool increase = pick(2);
            const Money amount = cents(increase ? 100000 : outstanding().cents());
            const auto refusal = change.change(id, increase, {date, amount.toPlain(), account, QStringLiteral("爸爸"), ""});
            ASSERT_TRUE(!refusal || amount == Money()) << refusal->message.toStdString();
        } else if (!st.writeOffItem.isEmpty()) {
            ASSERT_FALSE(pay.writeOff(id).has_value());
            // What was written off counts as settled.
            base[table][id] = repaid() - changed();
        }
        const QString mismatch = balanceMismatch(db);
        ASSERT_TRUE(mismatch.isEmpty()) << "step " << step << ": " << mismatch.toStdString();

        // Every record of every kind is rechecked after each step, not only the one acted on.
        for (EntryKind k : kinds) {
            const EntryKindInfo& info = entryKindInfo(k);
            const Settlement& ks = *info.settlement;
            // Columns: the ID; outstanding plus repaid principal minus changes; outstanding; and
            // the settled column minus the child rows' SMoney for kinds with gains, or RMoney
            // otherwise.
            QSqlQuery q(db.connection());
            // The settled column sums the child rows' amounts (returns: their gains).
            q.exec(QStringLiteral("SELECT r.ID, r.%1 + (SELECT COALESCE(sum(RMoney),0) FROM %2 c WHERE c.%3=r.ID)"
                                  " - (SELECT COALESCE(sum(theMoney),0) FROM %4 x WHERE x.%5=r.ID), r.%1,"
                                  " r.%7 - (SELECT COALESCE(sum(%8),0) FROM %2 c WHERE c.%3=r.ID) FROM %6 r")
                       .arg(QLatin1String(ks.outstandingColumn), QLatin1String(ks.childTable), QLatin1String(ks.keyColumn),
                            QLatin1String(info.changes->table), QLatin1String(info.changes->keyColumn), QLatin1String(info.table),
                            QLatin1String(ks.settledColumn), ks.hasGain ? QStringLiteral("SMoney") : QStringLiteral("RMoney")));
            while (q.next()) {
                ASSERT_EQ(q.value(3).toLongLong(), 0) << "step " << step << " " << info.table;
                // A record missing from base reads as 0 there, so an untracked record fails unless
                // its net is zero.
                ASSERT_EQ(q.value(1).toLongLong(), base[QLatin1String(info.table)].value(q.value(0).toLongLong()))
                    << "step " << step << " " << info.table << " " << q.value(0).toLongLong();
                // Outstanding never goes below zero.
                ASSERT_GE(q.value(2).toLongLong(), 0);
            }
        }
    }
}

} // namespace
