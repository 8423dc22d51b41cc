// The year's budget report (预算执行表, twelve months) on generated books of
// a hundredth, a tenth and all of ACCOUNT_BENCH_ROWS bookings (default a
// million), against its floor: the bare GROUP BY that sums the same months
// and categories plus the read of the budget rows (plain SQLite C API,
// prepared once, same connection).  Prints "ratio budget_year_report <x>"
// for the largest book (median of runs; target <= 1.0) and the growth of the
// report's time from the smallest book to the largest against the growth of
// the data (linear: about 1).

#include "bench_support.h"
#include "budgets/budget_service.h"
#include "data/data_services.h"
#include "data/database.h"
#include "data/program_state.h"
#include "datagen/sample_book.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int kRuns = 7;

struct Book {
    QTemporaryDir dir;
    SampleBookOptions options;
    std::unique_ptr<Database> db;
    ProgramState state;
    std::unique_ptr<TfrmDM> dm;
    int year = 0;

    explicit Book(int records)
    {
        options.records = records;
        const QString path = dir.filePath(QStringLiteral("db.hlx"));
        Database::create(path);
        db = std::make_unique<Database>(path);
        fillSampleBook(*db, options);
        state.CurrentBookName = options.book;
        dm = std::make_unique<TfrmDM>(*db, state);
        year = options.lastDay.year() - 1;
        addBenchBudgets(*db, options);
    }
};

// One run of the floor: the year's sums by month and category, and the budget rows.
double floorOnce(Book& b)
{
    const QByteArray name = b.options.book.toUtf8();
    const QByteArray from = QStringLiteral("%1-01-01").arg(b.year).toUtf8(), to = QStringLiteral("%1-01-01").arg(b.year + 1).toUtf8();
    const QByteArray last = QStringLiteral("%1-12").arg(b.year).toUtf8();
    return bareRows(b.db->handle(),
                    "SELECT substr(ODate,1,7), OName, SUM(OMoney) FROM OutTable WHERE BName=? AND ODate>=? AND ODate<? GROUP BY 1, 2",
                    {name, from, to}) +
           bareRows(b.db->handle(),
                    "SELECT ID, theType, FName, theMonth, BMoney, EveryMonth, Carry FROM Budget WHERE BName=? AND theT='OutD' AND theMonth<=?",
                    {name, last});
}

// One run of the program's report.
double reportOnce(Book& b)
{
    QElapsedTimer timer;
    timer.start();
    const BudgetReport r = BudgetService(*b.dm).report(EntryKind::Expense, QDate(b.year, 1, 1), 12);
    benchmark::DoNotOptimize(r.actualTotal);
    return double(timer.nsecsElapsed());
}

std::map<int, std::pair<double, double>> results;   // records -> (report, floor)

void YearReport(benchmark::State& st)
{
    const int records = int(st.range(0));
    Book b(records);
    for (auto _ : st) {
        // Floor and report in turn, so that what else the machine does weighs on both alike.
        std::vector<double> floors, reports;
        for (int run = 0; run < kRuns; ++run) {
            floors.push_back(floorOnce(b));
            reports.push_back(reportOnce(b));
        }
        const double floor = median(floors), report = median(reports);
        results[records] = {report, floor};
        st.counters["report_ms"] = report / 1e6;
        st.counters["floor_ms"] = floor / 1e6;
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const int largest = envOr("ACCOUNT_BENCH_ROWS", 1000000);
    benchmark::RegisterBenchmark("YearReport", YearReport)
        ->Arg(std::max(100, largest / 100))
        ->Arg(std::max(100, largest / 10))
        ->Arg(largest)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    if (results.size() >= 2) {
        for (const auto& [records, times] : results)
            std::printf("records %d: report %.2f ms, floor %.2f ms, ratio %.3f\n", records, times.first / 1e6,
                        times.second / 1e6, times.first / times.second);
        const auto& [largeRecords, large] = *results.rbegin();
        const auto& [smallRecords, small] = *results.begin();
        const double ratio = large.first / large.second;
        std::printf("ratio budget_year_report %.3f (target <= 1.0) %s\n", ratio, ratio <= 1.0 ? "OK" : "OVER TARGET");
        // Time grows with the data, not faster: the report's growth over the data's.
        const double growth = (large.first / small.first) / (double(largeRecords) / double(smallRecords));
        std::printf("growth budget_year_report %.3f (time x%.1f for data x%.0f; linear: <= 1)\n", growth,
                    large.first / small.first, double(largeRecords) / double(smallRecords));
    }
    benchmark::Shutdown();
    return 0;
}
