// Booking incomes through the booking service against the floor of the same
// three writes a booking is made of (the record, the account's balance, the
// journal row with the new balance) as bare prepared statements on rows made
// beforehand, both in one transaction on a fresh book, warmed once and then
// alternated over several rounds.  Prints "ratio booking <median>", then the
// cost of bookings each in its own action, as a user makes them.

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

constexpr int kRuns = 5;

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

double bareBookings(const std::vector<BareBooking>& rows)
{
    Fixture f;
    sqlite3* h = f.db->handle();
    QElapsedTimer timer;
    timer.start();
    check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h);
    {
        BareBookingWriter writer(h, f.state.CurrentBookName.toUtf8(), {"InTable", "IDate", "IName", "IMoney", true, "新增"});
        for (const BareBooking& r : rows)
            writer.write(r);
    }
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
    std::vector<BareBooking> bare;
    bare.reserve(rows.size());
    for (const EntryFields& r : rows)
        bare.push_back({r.date.toUtf8(), r.category.toUtf8(), r.account.toUtf8(), r.member.toUtf8(), r.remark.toUtf8(),
                        Money::parse(r.amount)->cents()});

    // Each once unmeasured, so that neither meets a cold process (the first
    // run pays for the page cache, the allocator and the libraries), then in
    // turn, the first of them changing from round to round.
    bareBookings(bare);
    bookRows(rows, true);
    std::vector<double> ratios, bareNs, bookNs;
    for (int run = 0; run < kRuns; ++run) {
        if (run % 2) {
            bookNs.push_back(bookRows(rows, true));
            bareNs.push_back(bareBookings(bare));
        } else {
            bareNs.push_back(bareBookings(bare));
            bookNs.push_back(bookRows(rows, true));
        }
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
