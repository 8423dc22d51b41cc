// One dashboard refresh, and the status line's income and expense totals on
// their own, on a generated book of a million bookings, against the floor of
// re-summing every account balance from the journal with bare SQLite
// statements on the same file.  Prints "ratio dashboard <x>" and
// "ratio status_totals <x>" (medians; target for the status totals: <= 0.1).

#include "app/dashboard.h"
#include "bench_support.h"
#include "data/database.h"
#include "datagen/sample_book.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>
#include <vector>

namespace {

struct GeneratedBook {
    QTemporaryDir dir;
    QString path;
    SampleBookOptions options;
    std::unique_ptr<Database> db;
    sqlite3* bare = nullptr;

    GeneratedBook()
    {
        options.records = envOr("ACCOUNT_BENCH_ROWS", 1000000);
        path = dir.filePath(QStringLiteral("db.hlx"));
        Database::create(path);
        db = std::make_unique<Database>(path);
        const SampleBookCounts c = fillSampleBook(*db, options);
        std::printf("book: %d incomes, %d expenses, %d transfers, %d journal rows\n", c.incomes, c.expenses,
                    c.transfers, c.journal);
        if (sqlite3_open_v2(path.toUtf8().constData(), &bare, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            std::abort();
    }
    ~GeneratedBook() { sqlite3_close(bare); }
};

GeneratedBook& book()
{
    static GeneratedBook b;
    return b;
}

std::vector<double> floorNs, dashboardNs, totalsNs;


// The floor: every account's balance re-summed from its journal rows.
void ResumAllBalances(benchmark::State& st)
{
    GeneratedBook& b = book();
    const QByteArray name = b.options.book.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(b.bare, "SELECT AName, SUM(theIn) - SUM(theOut) FROM UList WHERE BName=? GROUP BY AName", -1,
                       &stmt, nullptr);
    for (auto _ : st) {
        QElapsedTimer timer;
        timer.start();
        sqlite3_bind_text(stmt, 1, name.constData(), int(name.size()), SQLITE_STATIC);
        sqlite3_int64 total = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW)
            total += sqlite3_column_int64(stmt, 1);
        sqlite3_reset(stmt);
        benchmark::DoNotOptimize(total);
        floorNs.push_back(double(timer.nsecsElapsed()));
    }
    sqlite3_finalize(stmt);
}

// Times `compute` on the book once an iteration into `samples`.
template <class Compute>
void timeEach(benchmark::State& st, std::vector<double>& samples, Compute compute)
{
    GeneratedBook& b = book();
    for (auto _ : st) {
        QElapsedTimer timer;
        timer.start();
        const auto figures = compute(b);
        benchmark::DoNotOptimize(figures.income);
        samples.push_back(double(timer.nsecsElapsed()));
    }
}

void DashboardRefresh(benchmark::State& st)
{
    timeEach(st, dashboardNs, [](GeneratedBook& b) { return computeDashboard(*b.db, b.options.book); });
}

void StatusTotals(benchmark::State& st)
{
    timeEach(st, totalsNs, [](GeneratedBook& b) { return computeBookingTotals(*b.db, b.options.book); });
}

} // namespace

BENCHMARK(ResumAllBalances)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(DashboardRefresh)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(StatusTotals)->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    book();   // the data is made once, outside the measurements
    benchmark::RunSpecifiedBenchmarks();
    const double floor = median(floorNs);
    if (floor > 0) {
        std::printf("ratio dashboard %.3f\n", median(dashboardNs) / floor);
        const double totals = median(totalsNs) / floor;
        std::printf("ratio status_totals %.3f (target <= 0.1) %s\n", totals, totals <= 0.1 ? "OK" : "OVER TARGET");
    }
    benchmark::Shutdown();
    return 0;
}
