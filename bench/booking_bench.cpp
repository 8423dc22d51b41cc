// Booking incomes through the booking service against the floor of a bare
// prepared insert of rows made beforehand, both in one transaction on a fresh
// book.  Prints "ratio booking <median>" (target: at most 10), then the cost
// of bookings each in its own action, as a user makes them.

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

double bareInsert(const std::vector<BareRow>& rows)
{
    Fixture f;
    sqlite3* h = f.db->handle();
    const QByteArray book = f.state.CurrentBookName.toUtf8();
    QElapsedTimer timer;
    timer.start();
    sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(h, "INSERT INTO InTable(BName,IDate,IName,IMoney,AName,FName,Remark) VALUES(?,?,?,?,?,?,?)",
                           -1, &insert, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(h));
    for (const BareRow& r : rows) {
        sqlite3_bind_text(insert, 1, book.constData(), int(book.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 2, r.date.constData(), int(r.date.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, r.category.constData(), int(r.category.size()), SQLITE_STATIC);
        sqlite3_bind_int64(insert, 4, r.cents);
        sqlite3_bind_text(insert, 5, r.account.constData(), int(r.account.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 6, r.member.constData(), int(r.member.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 7, r.remark.constData(), int(r.remark.size()), SQLITE_STATIC);
        if (sqlite3_step(insert) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(h));
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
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
        bareNs.push_back(bareInsert(bare));
        bookNs.push_back(bookRows(rows, true));
        ratios.push_back(bookNs.back() / bareNs.back());
    }
    std::printf("%d incomes in one transaction: bare insert %.0f ns/row, booking %.0f ns/row\n", n, median(bareNs),
                median(bookNs));
    std::printf("ratio booking %.2f\n", median(ratios));

    const int actions = envOr("ACCOUNT_BENCH_ACTIONS", 200);
    const double each = bookRows(std::vector<EntryFields>(rows.begin(), rows.begin() + std::min(n, actions)), false);
    std::printf("%d incomes each its own action: %.2f ms each\n", std::min(n, actions), each / 1e6);
    return 0;
}
