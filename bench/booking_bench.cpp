// Booking incomes through the data services against the floor of a bare
// insert.  Prints the per-row cost of each and their ratio (target: a booking
// costs at most 10 times a bare insert when both run inside one transaction).

#include "data/database.h"
#include "data/program_state.h"
#include "bookkeeping/entry_service.h"
#include "datagen/sample_book.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>

namespace {

int rowCount()
{
    const char* env = std::getenv("ACCOUNT_BENCH_ROWS");
    return env ? std::atoi(env) : 100000;
}

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<Database> db;
    ProgramState state;
    std::unique_ptr<TfrmDM> dm;

    Fixture()
    {
        const QString path = dir.filePath(QStringLiteral("db.hlx"));
        Database::create(path);
        db = std::make_unique<Database>(path);
        state.CurrentBookName = QStringLiteral("我的家庭账簿");
        dm = std::make_unique<TfrmDM>(*db, state);
        for (const QString& a : sampleAccounts())
            dm->NewAccount(a, QStringLiteral("爸爸"));
        for (const QString& c : sampleIncomeCategories())
            dm->mySaveNew(NameList::Income, c);
        dm->NewFamily(QStringLiteral("爸爸"));
    }
};

EntryFields nth(int i)
{
    static const QStringList cats = sampleIncomeCategories(), accounts = sampleAccounts();
    return {QDate(2016, 1, 1).addDays(i % 3650).toString(QStringLiteral("yyyy-MM-dd")), cats[i % cats.size()],
            Money::fromCents(100 + (i * 7919) % 1000000).toPlain(), accounts[i % accounts.size()], QString(),
            QStringLiteral("爸爸"), QString()};
}

double perRowBare = 0, perRowBooking = 0;

void BareInsertOneTransaction(benchmark::State& st)
{
    const int n = rowCount();
    for (auto _ : st) {
        Fixture f;
        Transaction tx(*f.db);
        const QString sql = QStringLiteral("INSERT INTO InTable(BName,IDate,IName,IMoney,AName,FName,Remark) VALUES(?,?,?,?,?,?,?)");
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < n; ++i) {
            const EntryFields b = nth(i);
            f.db->run(sql, {f.state.CurrentBookName, b.date, b.category, Money::parse(b.amount)->cents(), b.account,
                            b.member, b.remark});
        }
        tx.commit();
        perRowBare = double(timer.nsecsElapsed()) / n;
    }
    st.counters["ns_per_row"] = perRowBare;
}

void BookIncomeOneTransaction(benchmark::State& st)
{
    const int n = rowCount();
    for (auto _ : st) {
        Fixture f;
        Transaction tx(*f.db);
        QElapsedTimer timer;
        timer.start();
        EntryService income(*f.dm, EntryKind::Income);
        for (int i = 0; i < n; ++i)
            income.add(nth(i));
        tx.commit();
        perRowBooking = double(timer.nsecsElapsed()) / n;
    }
    st.counters["ns_per_row"] = perRowBooking;
}

// Each booking its own action with its own commit, as a user makes them.
void BookIncomeEachItsOwnAction(benchmark::State& st)
{
    const int n = rowCount();
    double perRow = 0;
    for (auto _ : st) {
        Fixture f;
        QElapsedTimer timer;
        timer.start();
        EntryService income(*f.dm, EntryKind::Income);
        for (int i = 0; i < n; ++i)
            income.add(nth(i));
        perRow = double(timer.nsecsElapsed()) / n;
    }
    st.counters["ns_per_row"] = perRow;
}

} // namespace

BENCHMARK(BareInsertOneTransaction)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BookIncomeOneTransaction)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BookIncomeEachItsOwnAction)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (perRowBare > 0 && perRowBooking > 0) {
        const double ratio = perRowBooking / perRowBare;
        std::printf("booking / bare insert (one transaction): %.2f (target <= 10) %s\n", ratio,
                    ratio <= 10 ? "OK" : "OVER TARGET");
    }
    benchmark::Shutdown();
    return 0;
}
