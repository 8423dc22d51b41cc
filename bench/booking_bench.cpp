// Booking incomes through the booking service against the floor of the same
// three writes a booking is made of (the record, the account's balance, the
// journal row with the new balance) as bare prepared statements on rows made
// beforehand, both in one transaction on a fresh book.  Prints
// "ratio booking <median>", then the cost of bookings each in its own action,
// as a user makes them.

#include "bench_support.h"
#include "bookkeeping/entry_service.h"
#include "data/database.h"
#include "data/program_state.h"
#include "datagen/sample_book.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kRuns = 3;

struct Fixture : BenchBook {
    Fixture()
    {
        Transaction tx(*db);
        for (const QString& a : sampleAccounts())
            dm->NewAccount(a, QStringLiteral("爸爸"));
        for (const QString& c : sampleIncomeCategories())
            dm->mySaveNew(NameList::Income, c);
        dm->NewFamily(QStringLiteral("爸爸"));
        tx.commit();
    }
};

std::vector<EntryFields> bookings(int n)
{
    const QStringList cats = sampleIncomeCategories(), accounts = sampleAccounts();
    std::vector<EntryFields> rows;
    rows.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        rows.push_back({QDate(2016, 1, 1).addDays(i % 3650).toString(QStringLiteral("yyyy-MM-dd")), cats[i % cats.size()],
                        Money::fromCents(100 + (qint64(i) * 7919) % 1000000).toPlain(), accounts[i % accounts.size()],
                        QString(), QStringLiteral("爸爸"), QString()});
    return rows;
}

// The same rows as the engine stores them: UTF-8 texts and cents.
struct BareRow {
    QByteArray date, category, account, member, remark;
    qint64 cents;
};

double bareBookings(const std::vector<BareRow>& rows)
{
    Fixture f;
    sqlite3* h = f.db->handle();
    const QByteArray book = f.state.CurrentBookName.toUtf8();
    QElapsedTimer timer;
    timer.start();
    check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h);
    sqlite3_stmt *record = nullptr, *balance = nullptr, *journal = nullptr;
    check(sqlite3_prepare_v2(h, "INSERT INTO InTable(BName,IDate,IName,IMoney,AName,FName,Remark) VALUES(?,?,?,?,?,?,?)",
                             -1, &record, nullptr), h);
    check(sqlite3_prepare_v2(h, "UPDATE SAccount SET AMoney=AMoney+?1 WHERE AName=?2 AND BName=?3 RETURNING AMoney", -1,
                             &balance, nullptr), h);
    check(sqlite3_prepare_v2(h, "INSERT INTO UList(theDate,theType,Remark,theIn,theOut,AName,AMoney,FName,BName,theT,theID,theE)"
                                " VALUES(?,?,?,?,0,?,?,?,?,'InTable',?,'新增')",
                             -1, &journal, nullptr), h);
    auto text = [](sqlite3_stmt* s, int at, const QByteArray& t) { sqlite3_bind_text(s, at, t.constData(), int(t.size()), SQLITE_STATIC); };
    for (const BareRow& r : rows) {
        text(record, 1, book);
        text(record, 2, r.date);
        text(record, 3, r.category);
        sqlite3_bind_int64(record, 4, r.cents);
        text(record, 5, r.account);
        text(record, 6, r.member);
        text(record, 7, r.remark);
        if (sqlite3_step(record) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(h));
        sqlite3_reset(record);
        const qint64 id = sqlite3_last_insert_rowid(h);

        sqlite3_bind_int64(balance, 1, r.cents);
        text(balance, 2, r.account);
        text(balance, 3, book);
        if (sqlite3_step(balance) != SQLITE_ROW)
            throw std::runtime_error("the account is missing");
        const qint64 after = sqlite3_column_int64(balance, 0);
        sqlite3_reset(balance);

        text(journal, 1, r.date);
        text(journal, 2, r.category);
        text(journal, 3, r.remark);
        sqlite3_bind_int64(journal, 4, r.cents);
        text(journal, 5, r.account);
        sqlite3_bind_int64(journal, 6, after);
        text(journal, 7, r.member);
        text(journal, 8, book);
        sqlite3_bind_int64(journal, 9, id);
        if (sqlite3_step(journal) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(h));
        sqlite3_reset(journal);
    }
    sqlite3_finalize(record);
    sqlite3_finalize(balance);
    sqlite3_finalize(journal);
    check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
    return double(timer.nsecsElapsed()) / double(rows.size());
}

// Nanoseconds a row to book `rows` on a fresh book, all in one transaction
// or each in its own action.
double bookRows(const std::vector<EntryFields>& rows, bool oneTransaction)
{
    Fixture f;
    QElapsedTimer timer;
    timer.start();
    EntryService income(*f.dm, EntryKind::Income);
    std::optional<Transaction> tx;
    if (oneTransaction)
        tx.emplace(*f.db);
    for (const EntryFields& r : rows)
        if (income.add(r))
            throw std::runtime_error("a booking was refused");
    if (tx)
        tx->commit();
    return double(timer.nsecsElapsed()) / double(rows.size());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int n = envOr("ACCOUNT_BENCH_ROWS", 50000);
    const std::vector<EntryFields> rows = bookings(n);
    std::vector<BareRow> bare;
    bare.reserve(rows.size());
    for (const EntryFields& r : rows)
        bare.push_back({r.date.toUtf8(), r.category.toUtf8(), r.account.toUtf8(), r.member.toUtf8(), r.remark.toUtf8(),
                        Money::parse(r.amount)->cents()});

    std::vector<double> ratios, bareNs, bookNs;
    for (int run = 0; run < kRuns; ++run) {
        bareNs.push_back(bareBookings(bare));
        bookNs.push_back(bookRows(rows, true));
        ratios.push_back(bookNs.back() / bareNs.back());
    }
    std::printf("%d incomes in one transaction: bare three writes %.0f ns/row, booking %.0f ns/row\n", n, median(bareNs),
                median(bookNs));
    std::printf("ratio booking %.2f\n", median(ratios));

    const int actions = envOr("ACCOUNT_BENCH_ACTIONS", 200);
    const double each = bookRows(std::vector<EntryFields>(rows.begin(), rows.begin() + std::min(n, actions)), false);
    std::printf("%d incomes each its own action: %.2f ms each\n", std::min(n, actions), each / 1e6);
    return 0;
}
