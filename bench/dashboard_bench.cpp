// One dashboard refresh, and the status line's income and expense totals on
// their own, on a generated book of a million bookings, each against its
// floor: the same sum statements run bare (plain SQLite C API, prepared once)
// on the same connection.  Prints "ratio dashboard <x>" (target <= 1.1) and
// "ratio status_totals <x>" (target <= 2), medians of runs.  The book has a budget for every
// expense category, so the refresh includes the 本月预算 block, and the floor
// its two statements (the month's sums by category, the budget rows).

#include "reports/dashboard.h"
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

    GeneratedBook()
    {
        options.records = envOr("ACCOUNT_BENCH_ROWS", 1000000);
        path = dir.filePath(QStringLiteral("db.hlx"));
        Database::create(path);
        db = std::make_unique<Database>(path);
        const SampleBookCounts c = fillSampleBook(*db, options);
        addBenchBudgets(*db, options);
        std::printf("book: %d incomes, %d expenses, %d transfers, %d journal rows\n", c.incomes, c.expenses,
                    c.transfers, c.journal);
    }
};

GeneratedBook& book()
{
    static GeneratedBook b;
    return b;
}

std::vector<double> dashboardFloorNs, totalsFloorNs, dashboardNs, totalsNs;

// The sums the status line shows: income and expense of the book.
const char* const kTotalsSql = "SELECT (SELECT SUM(IMoney) FROM InTable WHERE BName=?1), (SELECT SUM(OMoney) FROM OutTable WHERE BName=?1)";
// The dashboard's other sums: balances by account type, claims, debts,
// investments, and the month's budget block (?2..?3 the month's range, ?4 the month).
const char* const kDashboardSql[] = {
    "SELECT theType, SUM(AMoney) FROM SAccount WHERE BName=?1 GROUP BY theType",
    "SELECT (SELECT SUM(DMoney) FROM Debt WHERE BName=?1), (SELECT SUM(BMoney) FROM Borrow WHERE BName=?1),"
    " (SELECT SUM(TMoney) FROM TTable WHERE BName=?1)",
    kTotalsSql,
    "SELECT OName, SUM(OMoney) FROM OutTable WHERE BName=?1 AND ODate>=?2 AND ODate<?3 GROUP BY OName",
    "SELECT ID, theType, FName, theMonth, BMoney, EveryMonth, Carry FROM Budget WHERE BName=?1 AND theT='OutD' AND theMonth<=?4",
};

// Runs the prepared statements to their end, reading every column.
template <size_t N>
void runBare(benchmark::State& st, const char* const (&sql)[N], std::vector<double>& samples)
{
    GeneratedBook& b = book();
    const QByteArray name = b.options.book.toUtf8();
    // The dashboard's budget month is the current one.
    const QDate today = QDate::currentDate(), first(today.year(), today.month(), 1);
    const QByteArray monthFrom = first.toString(Qt::ISODate).toUtf8(), monthTo = first.addMonths(1).toString(Qt::ISODate).toUtf8();
    const QByteArray month = first.toString(QStringLiteral("yyyy-MM")).toUtf8();
    std::vector<sqlite3_stmt*> stmts(N, nullptr);
    for (size_t i = 0; i < N; ++i)
        if (sqlite3_prepare_v2(b.db->handle(), sql[i], -1, &stmts[i], nullptr) != SQLITE_OK)
            std::abort();
    for (auto _ : st) {
        QElapsedTimer timer;
        timer.start();
        sqlite3_int64 total = 0;
        for (sqlite3_stmt* s : stmts) {
            sqlite3_bind_text(s, 1, name.constData(), int(name.size()), SQLITE_STATIC);
            const QByteArray* months[] = {&monthFrom, &monthTo, &month};
            for (int p = 2; p <= sqlite3_bind_parameter_count(s); ++p)
                sqlite3_bind_text(s, p, months[p - 2]->constData(), int(months[p - 2]->size()), SQLITE_STATIC);
            while (sqlite3_step(s) == SQLITE_ROW)
                for (int c = 0; c < sqlite3_column_count(s); ++c)
                    total += sqlite3_column_int64(s, c);
            sqlite3_reset(s);
        }
        benchmark::DoNotOptimize(total);
        samples.push_back(double(timer.nsecsElapsed()));
    }
    for (sqlite3_stmt* s : stmts)
        sqlite3_finalize(s);
}

void BareDashboardSums(benchmark::State& st)
{
    runBare(st, kDashboardSql, dashboardFloorNs);
}

void BareStatusTotals(benchmark::State& st)
{
    const char* const sql[] = {kTotalsSql};
    runBare(st, sql, totalsFloorNs);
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

BENCHMARK(BareDashboardSums)->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK(DashboardRefresh)->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BareStatusTotals)->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK(StatusTotals)->Iterations(7)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    book();   // the data is made once, outside the measurements
    benchmark::RunSpecifiedBenchmarks();
    if (median(dashboardFloorNs) > 0 && median(totalsFloorNs) > 0) {
        const double dashboard = median(dashboardNs) / median(dashboardFloorNs), totals = median(totalsNs) / median(totalsFloorNs);
        std::printf("ratio dashboard %.3f (target <= 1.1 with the budget block) %s\n", dashboard, dashboard <= 1.1 ? "OK" : "OVER TARGET");
        std::printf("ratio status_totals %.3f (target <= 2) %s\n", totals, totals <= 2 ? "OK" : "OVER TARGET");
    }
    benchmark::Shutdown();
    return 0;
}
