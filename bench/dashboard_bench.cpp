// One dashboard refresh, and the status line's income and expense totals on
// their own, on generated books of a hundredth, a tenth and all of
// ACCOUNT_BENCH_ROWS bookings (default a million), each against its floor:
// the same sum statements run bare (plain SQLite C API, prepared once) on the
// same connection, warmed, then alternated.  Prints "ratio dashboard <x>"
// (target <= 1.1) and "ratio status_totals <x>" (target <= 2) for the
// largest book, medians of runs, and the growth of the refresh's time from
// the smallest book to the largest against the data's (linear: about 1).  The book has a budget for every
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
#include <map>
#include <memory>
#include <sqlite3.h>
#include <vector>

namespace {

constexpr int kRuns = 7;

struct GeneratedBook {
    QTemporaryDir dir;
    QString path;
    SampleBookOptions options;
    std::unique_ptr<Database> db;

    explicit GeneratedBook(int records)
    {
        options.records = records;
        path = dir.filePath(QStringLiteral("db.hlx"));
        Database::create(path);
        db = std::make_unique<Database>(path);
        const SampleBookCounts c = fillSampleBook(*db, options);
        addBenchBudgets(*db, options);
        std::printf("book of %d records: %d incomes, %d expenses, %d transfers, %d journal rows\n", records, c.incomes,
                    c.expenses, c.transfers, c.journal);
    }
};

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

// Prepared statements run to their end, reading every column; nanoseconds.
class BareSums {
public:
    template <size_t N>
    BareSums(GeneratedBook& b, const char* const (&sql)[N]) : name_(b.options.book.toUtf8())
    {
        // The dashboard's budget month is the current one.
        const QDate today = QDate::currentDate(), first(today.year(), today.month(), 1);
        monthFrom_ = first.toString(Qt::ISODate).toUtf8();
        monthTo_ = first.addMonths(1).toString(Qt::ISODate).toUtf8();
        month_ = first.toString(QStringLiteral("yyyy-MM")).toUtf8();
        for (const char* text : sql) {
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(b.db->handle(), text, -1, &s, nullptr) != SQLITE_OK)
                std::abort();
            stmts_.push_back(s);
        }
    }
    ~BareSums()
    {
        for (sqlite3_stmt* s : stmts_)
            sqlite3_finalize(s);
    }
    double run()
    {
        QElapsedTimer timer;
        timer.start();
        sqlite3_int64 total = 0;
        for (sqlite3_stmt* s : stmts_) {
            sqlite3_bind_text(s, 1, name_.constData(), int(name_.size()), SQLITE_STATIC);
            const QByteArray* months[] = {&monthFrom_, &monthTo_, &month_};
            for (int p = 2; p <= sqlite3_bind_parameter_count(s); ++p)
                sqlite3_bind_text(s, p, months[p - 2]->constData(), int(months[p - 2]->size()), SQLITE_STATIC);
            while (sqlite3_step(s) == SQLITE_ROW)
                for (int c = 0; c < sqlite3_column_count(s); ++c)
                    total += sqlite3_column_int64(s, c);
            sqlite3_reset(s);
        }
        benchmark::DoNotOptimize(total);
        return double(timer.nsecsElapsed());
    }

private:
    QByteArray name_, monthFrom_, monthTo_, month_;
    std::vector<sqlite3_stmt*> stmts_;
};

template <class Compute>
double timed(Compute compute)
{
    QElapsedTimer timer;
    timer.start();
    const auto figures = compute();
    benchmark::DoNotOptimize(figures.income);
    return double(timer.nsecsElapsed());
}

struct Times {
    double dashboard = 0, dashboardFloor = 0, totals = 0, totalsFloor = 0;
};
std::map<int, Times> results;   // by records

// The program's figures and their floors, each warmed once, then in turn
// with the first of them changing, medians of the runs.
void Dashboard(benchmark::State& st)
{
    GeneratedBook b(int(st.range(0)));
    const QString book = b.options.book;
    BareSums dashboardFloor(b, kDashboardSql);
    const char* const totalsSql[] = {kTotalsSql};
    BareSums totalsFloor(b, totalsSql);
    auto dashboard = [&] { return timed([&] { return computeDashboard(*b.db, book); }); };
    auto totals = [&] { return timed([&] { return computeBookingTotals(*b.db, book); }); };
    for (auto _ : st) {
        dashboardFloor.run();
        dashboard();
        totalsFloor.run();
        totals();
        std::vector<double> d, df, t, tf;
        for (int run = 0; run < kRuns; ++run) {
            if (run % 2) {
                d.push_back(dashboard());
                df.push_back(dashboardFloor.run());
                t.push_back(totals());
                tf.push_back(totalsFloor.run());
            } else {
                df.push_back(dashboardFloor.run());
                d.push_back(dashboard());
                tf.push_back(totalsFloor.run());
                t.push_back(totals());
            }
        }
        const Times r{median(d), median(df), median(t), median(tf)};
        results[int(st.range(0))] = r;
        st.counters["dashboard_ms"] = r.dashboard / 1e6;
        st.counters["floor_ms"] = r.dashboardFloor / 1e6;
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    registerBookSizes("Dashboard", Dashboard);
    benchmark::RunSpecifiedBenchmarks();
    if (!results.empty()) {
        for (const auto& [records, r] : results)
            std::printf("records %d: dashboard %.2f ms, floor %.2f ms (ratio %.3f); status totals %.2f ms, floor %.2f ms (ratio %.3f)\n",
                        records, r.dashboard / 1e6, r.dashboardFloor / 1e6, r.dashboard / r.dashboardFloor, r.totals / 1e6,
                        r.totalsFloor / 1e6, r.totals / r.totalsFloor);
        const auto& [largeRecords, large] = *results.rbegin();
        const auto& [smallRecords, small] = *results.begin();
        const double dashboard = large.dashboard / large.dashboardFloor, totals = large.totals / large.totalsFloor;
        std::printf("ratio dashboard %.3f (target <= 1.1 with the budget block) %s\n", dashboard, dashboard <= 1.1 ? "OK" : "OVER TARGET");
        std::printf("ratio status_totals %.3f (target <= 2) %s\n", totals, totals <= 2 ? "OK" : "OVER TARGET");
        if (results.size() >= 2) {
            printGrowth("dashboard", smallRecords, small.dashboard, largeRecords, large.dashboard);
            // Its bare statements beside it: the book's totals scan every amount.
            printGrowth("dashboard_floor", smallRecords, small.dashboardFloor, largeRecords, large.dashboardFloor);
        }
    }
    benchmark::Shutdown();
    return 0;
}
