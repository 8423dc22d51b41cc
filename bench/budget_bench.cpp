// The year's budget report (预算执行表, twelve months) on generated books of
// a hundredth, a tenth and all of ACCOUNT_BENCH_ROWS bookings (default a
// million), against its floor: the bare GROUP BY that sums the same months
// and categories plus the read of the budget rows (plain SQLite C API,
// same connection).  Prints "ratio budget_year_report <x>"
// for the largest book (median of runs; target <= 1.0) and the growth of the
// report's time from the smallest book to the largest against the growth of
// the data (linear: about 1).  It also prints the report against the same
// sums read bare by day (the way the report reads them, no sort of the
// year's bookings), the least the engine can do for these figures.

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

// The budget rows the report reads: every row of the kind up to the last month.
double budgetRowsOnce(Book& b)
{
    const QByteArray name = b.options.book.toUtf8(), last = QStringLiteral("%1-12").arg(b.year).toUtf8();
    return bareRows(b.db->handle(),
                    "SELECT ID, theType, FName, theMonth, BMoney, EveryMonth, Carry FROM Budget WHERE BName=? AND theT='OutD' AND theMonth<=?",
                    {name, last});
}

// One run of a floor: the year's sums by month and category with `sql`
// (bound to the book and the year's range), and the budget rows.
double floorOnce(Book& b, const char* sql)
{
    const QByteArray name = b.options.book.toUtf8();
    const QByteArray from = QStringLiteral("%1-01-01").arg(b.year).toUtf8(), to = QStringLiteral("%1-01-01").arg(b.year + 1).toUtf8();
    return bareRows(b.db->handle(), sql, {name, from, to}) + budgetRowsOnce(b);
}

// The bare GROUP BY of the months and categories.
const char* const kByMonth =
    "SELECT substr(ODate,1,7), OName, SUM(OMoney) FROM OutTable WHERE BName=? AND ODate>=? AND ODate<? GROUP BY 1, 2";
// The same sums as the engine can give them without sorting the year's
// bookings: by day and category in the order of the (book, date, category)
// index, each row read (adding the days up into months costs next to
// nothing).  The report reads its sums this way.
const char* const kByDay =
    "SELECT substr(ODate,1,7), OName, SUM(OMoney) FROM OutTable WHERE BName=? AND ODate>=? AND ODate<? GROUP BY ODate, OName";

// One run of the program's report.
double reportOnce(Book& b)
{
    QElapsedTimer timer;
    timer.start();
    const BudgetReport r = BudgetService(*b.dm).report(EntryKind::Expense, QDate(b.year, 1, 1), 12);
    benchmark::DoNotOptimize(r.actualTotal);
    return double(timer.nsecsElapsed());
}

struct Times {
    double report = 0, floor = 0, dayFloor = 0;
};
std::map<int, Times> results;   // by records

void YearReport(benchmark::State& st)
{
    const int records = int(st.range(0));
    Book b(records);
    for (auto _ : st) {
        // Each once to warm the cache, then in turn, the first of them
        // changing, so that what else the machine does weighs on all alike.
        floorOnce(b, kByMonth);
        floorOnce(b, kByDay);
        reportOnce(b);
        std::vector<double> floors, dayFloors, reports;
        for (int run = 0; run < kRuns; ++run) {
            if (run % 2) {
                reports.push_back(reportOnce(b));
                floors.push_back(floorOnce(b, kByMonth));
                dayFloors.push_back(floorOnce(b, kByDay));
            } else {
                floors.push_back(floorOnce(b, kByMonth));
                dayFloors.push_back(floorOnce(b, kByDay));
                reports.push_back(reportOnce(b));
            }
        }
        const Times t{median(reports), median(floors), median(dayFloors)};
        results[records] = t;
        st.counters["report_ms"] = t.report / 1e6;
        st.counters["floor_ms"] = t.floor / 1e6;
        st.counters["day_floor_ms"] = t.dayFloor / 1e6;
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    registerBookSizes("YearReport", YearReport);
    benchmark::RunSpecifiedBenchmarks();
    if (results.size() >= 2) {
        for (const auto& [records, t] : results)
            std::printf("records %d: report %.2f ms, floor %.2f ms (ratio %.3f), by-day floor %.2f ms (ratio %.3f)\n", records,
                        t.report / 1e6, t.floor / 1e6, t.report / t.floor, t.dayFloor / 1e6, t.report / t.dayFloor);
        const auto& [largeRecords, large] = *results.rbegin();
        const auto& [smallRecords, small] = *results.begin();
        const double ratio = large.report / large.floor;
        std::printf("ratio budget_year_report %.3f (target <= 1.0) %s\n", ratio, ratio <= 1.0 ? "OK" : "OVER TARGET");
        std::printf("ratio budget_year_report_by_day %.3f (against the bare sums by day; no target)\n", large.report / large.dayFloor);
        printGrowth("budget_year_report", smallRecords, small.report, largeRecords, large.report);
    }
    benchmark::Shutdown();
    return 0;
}
