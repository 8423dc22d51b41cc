// Amounts stay inside what the program can hold: typed amounts have a limit,
// balances and outstanding amounts refuse to leave 64 bits, totals are exact.

#include "support/qstring_print.h"
#include "support/test_database.h"

#include "bookkeeping/amount_change_service.h"
#include "bookkeeping/entry_service.h"
#include "bookkeeping/settlement_service.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

// kMax is the largest value a qint64 holds. Every edge case below is set a few cents below or
// above it, because amounts are stored and added as whole cents.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();

TEST(AmountRange, TypedAmountsHaveTwelveIntegerDigitsAtMost)
{
    // A parsed amount becomes cents, so twelve nines with ".99" give 99999999999999. The negative
    // case shows that a missing fraction adds two zero digits.
    EXPECT_EQ(Money::parse(QStringLiteral("999999999999.99"))->cents(), 99999999999999);
    EXPECT_EQ(Money::parse(QStringLiteral("-999999999999"))->cents(), -99999999999900);
    // The last input shows that leading zeros count toward the twelve-digit limit. "0000000000001"
    // has thirteen integer digits and is refused even though its value is one.
    for (const char* bad : {"1000000000000", "9999999999999.99", "999999999999999.99", "0000000000001"})
        EXPECT_FALSE(Money::parse(QString::fromLatin1(bad)).has_value()) << bad;
    // The limit is inclusive at kMaxCents. One cent below its negative already fails, so the
    // accepted range is symmetric: [-kMaxCents, kMaxCents].
    EXPECT_TRUE(Money::fromCents(Money::kMaxCents).withinLimit());
    EXPECT_FALSE(Money::fromCents(-Money::kMaxCents - 1).withinLimit());
    // checkedAdd reports overflow as an empty optional instead of wrapping. The next line shows
    // that a sum ending just below the top is still returned.
    EXPECT_FALSE(Money::checkedAdd(Money::fromCents(kMax), Money::fromCents(1)).has_value());
    EXPECT_EQ(Money::checkedAdd(Money::fromCents(kMax), Money::fromCents(-1))->cents(), kMax - 1);
}

// Each test gets a fresh TestDatabase. SetUp creates, in one committed transaction, the family,
// account and income category that the bookings below name.
class Overflow : public ::testing::Test {
protected:
    TestDatabase t;
    Database& db = t.db();
    TfrmDM& dm = t.dm();

    void SetUp() override
    {
        Transaction tx(db);
        dm.NewFamily(QStringLiteral("爸爸"));
        dm.NewAccount(QStringLiteral("现金"), QStringLiteral("爸爸"));
        dm.mySaveNew(NameList::Income, QStringLiteral("工资"));
        tx.commit();
    }
    // setBalance writes the balance straight into SAccount with writeOnce, without any booking.
    // This puts it near the 64-bit edge without going through the checks under test.
    void setBalance(qint64 cents)
    {
        writeOnce(db, QStringLiteral("UPDATE SAccount SET AMoney=? WHERE AName='现金'"), {cents});
    }
};

TEST_F(Overflow, BookingThatWouldCarryABalanceBeyond64BitsIsRefusedWhole)
{
    EntryService income(dm, EntryKind::Income);
    EntryService expense(dm, EntryKind::Expense);
    // Each case overshoots by a known amount. kMax-50 plus 100 cents is 50 over the top, and
    // -kMax+50 minus 100 is 50 below the bottom. kMax-99999999999998 plus 99999999999999 is
    // exactly kMax+1.
    for (const auto& [start, service, amount] :
         {std::tuple{kMax - 50, &income, "1.00"}, std::tuple{-kMax + 50, &expense, "1.00"},
          std::tuple{kMax - 99999999999998, &income, "999999999999.99"}}) {
        setBalance(start);
        // The whole dump is compared, not just the balance, so a refused booking must leave every
        // table as it was.
        const QString before = t.dump();
        try {
            service->add({"2024-05-01", "工资", QString::fromLatin1(amount), "现金", "", "爸爸", ""});
            ADD_FAILURE() << "accepted " << amount;
        } catch (const DbError& e) {
            // The refusal must name the account and contain "超出", so the message tells which
            // balance would leave the range.
            EXPECT_TRUE(e.message().contains(QStringLiteral("现金"))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("超出"))) << e.message().toStdString();
        }
        EXPECT_EQ(t.dump(), before) << amount;
        // The balance column must still hold an integer after the refusal and must not have been
        // turned into a real value.
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT typeof(AMoney) FROM SAccount")).toString(), QStringLiteral("integer"));
    }
    // Right at the edge it still works.
    setBalance(kMax - 100);
    // A successful add returns an empty optional. Here kMax-100 plus 100 cents ends exactly on
    // kMax.
    ASSERT_FALSE(income.add({"2024-05-01", "工资", "1", "现金", "", "爸爸", ""}).has_value());
    EXPECT_EQ(dm.RetAMoney(QStringLiteral("现金")).cents(), kMax);
}

TEST_F(Overflow, OutstandingAmountsRefuseTheSameWay)
{
    // An outstanding amount of kMax-10 is inserted directly. Its ID is then read back with
    // max(ID).
    writeOnce(db, QStringLiteral("INSERT INTO Borrow(BName,BDate,BPro,BMoney,AName,FName) VALUES(?,'2024-01-01','老王',?,'现金','爸爸')"),
              {dm.book(), kMax - 10});
    const qint64 id = db.scalar(QStringLiteral("SELECT max(ID) FROM Borrow")).toLongLong();
    Transaction tx(db);
    // Adding 11 cents would reach kMax+1 and throws. The 10-cent add then still runs in the same
    // transaction and commits, so the refusal left nothing behind that blocks it.
    EXPECT_THROW(dm.addToAmount("Borrow", "BMoney", id, Money::fromCents(11), QStringLiteral("债务金额")), DbError);
    dm.addToAmount("Borrow", "BMoney", id, Money::fromCents(10), QStringLiteral("债务金额"));
    tx.commit();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT BMoney FROM Borrow")).toLongLong(), kMax);
}

TEST_F(Overflow, RepaymentsReturnsAndChangesRefuseToCarryARecordBeyond64Bits)
{
    // Records whose outstanding or settled amount sits at the edge, as years
    // of increases or gains could leave them.
    auto record = [&](const char* sql, qint64 outstanding, qint64 settled) {
        // The lambda binds the book, the outstanding amount and the settled amount to the three
        // placeholders, then returns the new row's ID.
        writeOnce(db, QString::fromUtf8(sql), {dm.book(), outstanding, settled});
        return db.scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
    };
    // The debt's outstanding amount is at the top, for the increase. paidDebt and inv have their
    // settled amounts at the top, for the repayment and the return.
    const qint64 debt = record("INSERT INTO Borrow(BName,BDate,BPro,BMoney,RMoney,AName,FName) VALUES(?,'2024-01-01','老王',?,?,'现金','爸爸')",
                               kMax - 10, 0);
    const qint64 paidDebt = record("INSERT INTO Borrow(BName,BDate,BPro,BMoney,RMoney,AName,FName) VALUES(?,'2024-01-01','老王',?,?,'现金','爸爸')",
                                   1000, kMax - 10);
    const qint64 inv = record("INSERT INTO TTable(BName,TDate,TName,TMoney,RMoney,AName,FName) VALUES(?,'2024-01-01','股票',?,?,'现金','爸爸')",
                              1000, kMax - 10);
    SettlementService repay(dm, EntryKind::Debt), ret(dm, EntryKind::Investment);
    AmountChangeService debtChange(dm, EntryKind::Debt);
    const QString before = t.dump();
    // The three actions run in turn. Each must throw a DbError mentioning "超出", and each is
    // compared with one shared snapshot, so every refusal must leave the file untouched.
    const struct { const char* what; std::function<void()> action; } cases[] = {
        {"increase past the top", [&] { debtChange.change(debt, true, {"2024-04-01", "1", "现金", "爸爸", ""}); }},
        {"repayment past the settled top", [&] { repay.settle(paidDebt, {"2024-04-01", "1", "", "现金", "爸爸", ""}); }},
        {"return with a gain past the top", [&] { ret.settle(inv, {"2024-04-01", "1", "1", "现金", "爸爸", ""}); }},
    };
    for (const auto& c : cases) {
        try {
            c.action();
            ADD_FAILURE() << "accepted: " << c.what;
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("超出"))) << e.message().toStdString();
        }
        EXPECT_EQ(t.dump(), before) << c.what;
    }
    // The first letter of the table picks its outstanding column: BMoney for Borrow, TMoney for
    // TTable. No row may hold a non-integer in it or in RMoney.
    for (const char* table : {"Borrow", "TTable"})
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE typeof(RMoney)<>'integer' OR typeof(%2)<>'integer'")
                                .arg(QLatin1String(table), QLatin1String(*table == 'B' ? "BMoney" : "TMoney")))
                      .toInt(),
                  0);
    // Inside the range the same actions go through.
    ASSERT_FALSE(debtChange.change(debt, true, {"2024-04-01", "0.10", "现金", "爸爸", ""}).has_value());
    // An increase of 0.10 is 10 cents, so kMax-10 rises to exactly kMax.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT BMoney FROM Borrow WHERE ID=?"), {debt}).toLongLong(), kMax);
}

// Three rows of 4e18 cents sum to 1.2e19, which is above kMax (about 9.22e18). The plain SQL sum
// must throw, while the summary keeps an exact total.
TEST_F(Overflow, ListTotalsBeyond64BitsAreExact)
{
    // Three stored amounts of 4e18 cents: a 64-bit sum wraps, SQLite's SUM stops.
    for (int i = 0; i < 3; ++i)
        writeOnce(db, QStringLiteral("INSERT INTO InTable(BName,IDate,IName,IMoney,AName,FName) VALUES(?,'2024-05-01','工资',?,'现金','爸爸')"),
                  {dm.book(), qint64(4000000000000000000)});
    EXPECT_THROW(db.scalar(QStringLiteral("SELECT sum(IMoney) FROM InTable")), DbError);
    EntryService income(dm, EntryKind::Income);
    const auto s = income.summary({});
    EXPECT_EQ(s.count, 3);
    // 1.2e19 cents is 1.2e17 whole units, shown grouped. money() is empty because the total does
    // not fit in a Money.
    EXPECT_EQ(s.total.toDisplay(), QStringLiteral("120,000,000,000,000,000.00"));
    EXPECT_FALSE(s.total.money().has_value());
    // myRetMMoney gives kMax for this overflowing total rather than a wrapped value.
    EXPECT_EQ(dm.myRetMMoney(EntryKind::Income, QStringLiteral("爸爸"), QDate(2024, 5, 9)).cents(), kMax);

    // Negative totals and small ones read the same way.
    writeOnce(db, QStringLiteral("UPDATE InTable SET IMoney=-IMoney"));
    // Negated rows give a negative total, and toFixed shows it without group separators.
    EXPECT_EQ(income.summary({}).total.toFixed(), QStringLiteral("-120000000000000000.00"));
    writeOnce(db, QStringLiteral("UPDATE InTable SET IMoney=-5"));
    // Three rows of -5 cents give -15. With the table emptied, the total is a zero Money rather
    // than an empty one.
    EXPECT_EQ(income.summary({}).total.money()->cents(), -15);
    writeOnce(db, QStringLiteral("DELETE FROM InTable"));
    EXPECT_EQ(income.summary({}).total.money()->cents(), 0);
}

} // namespace
