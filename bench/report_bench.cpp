// Reports on a generated book of a million records, each against the bare
// grouped statement it needs (plain SQLite C API on the same file, same run):
//   ratio cross_table_expense_by_category   target <= 1.0
//   ratio monthly_report_12_months          target <= 1.5
//   ratio statistics_by_category            target <= 1.5
// the balances at a day of every account on books of 1/100, 1/10 and all of
// the records (10k, 100k, 1M by default), each against the bare statements
// (the accounts with their balances, then one prepared statement per account
// summing the movements after the day) and checked against the naive sum of
// the movements up to the day, with the growth from one size to the next
// (target: no faster than the records; a recent day reads few rows), and the peak memory of a process that runs every report
// (target < 200 MiB).  The planner works without statistics, as in the program.
// Each ratio is the median of several runs, floor and report interleaved.
// ACCOUNT_BENCH_ROWS sets the number of records (default 1,000,000);
// ACCOUNT_BENCH_FILE keeps the generated file between runs.

#include "bench_support.h"
#include "data/database.h"
#include "datagen/sample_book.h"
#include "reports/report_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sqlite3.h>
#include <sys/resource.h>
#include <vector>

namespace {

const QString kBook = QStringLiteral("我的家庭账簿");
const QDate kLastDay(2026, 12, 12);

// Runs a statement to its end with text parameters; the rows are only stepped.
void bareStatement(sqlite3* db, const char* sql, const std::vector<QByteArray>& params)
{
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    for (size_t i = 0; i < params.size(); ++i)
        sqlite3_bind_text(s, int(i + 1), params[i].constData(), int(params[i].size()), SQLITE_STATIC);
    qint64 sink = 0;
    while (sqlite3_step(s) == SQLITE_ROW)
        sink += sqlite3_column_int64(s, 2);
    sqlite3_finalize(s);
    if (sink == -1)
        std::puts("");
}

// The floor of the balances at a day: the book's accounts in the report's
// order, then for each one prepared statement, bound and stepped once: the
// current balance less the movements dated after the day.  With `sums` the
// balances come back in the accounts' order.
void bareBalancesAt(sqlite3* h, const QByteArray& book, const QByteArray& day, std::vector<qint64>* sums = nullptr)
{
    sqlite3_stmt *accounts = nullptr, *balance = nullptr;
    check(sqlite3_prepare_v2(h, "SELECT AName, AMoney FROM SAccount WHERE BName=? ORDER BY AMoney DESC, AName COLLATE GBK", -1,
                             &accounts, nullptr), h);
    check(sqlite3_prepare_v2(h, "SELECT total(theIn) - total(theOut) FROM UList WHERE BName=? AND AName=? AND theDate>?", -1,
                             &balance, nullptr), h);
    sqlite3_bind_text(accounts, 1, book.constData(), int(book.size()), SQLITE_STATIC);
    sqlite3_bind_text(balance, 1, book.constData(), int(book.size()), SQLITE_STATIC);
    sqlite3_bind_text(balance, 3, day.constData(), int(day.size()), SQLITE_STATIC);
    qint64 sink = 0;
    while (sqlite3_step(accounts) == SQLITE_ROW) {
        sqlite3_bind_text(balance, 2, reinterpret_cast<const char*>(sqlite3_column_text(accounts, 0)),
                          sqlite3_column_bytes(accounts, 0), SQLITE_TRANSIENT);
        qint64 at = sqlite3_column_int64(accounts, 1);
        if (sqlite3_step(balance) == SQLITE_ROW)
            at -= qint64(sqlite3_column_double(balance, 0));
        sink += at;
        if (sums)
            sums->push_back(at);
        sqlite3_reset(balance);
    }
    sqlite3_finalize(balance);
    sqlite3_finalize(accounts);
    volatile qint64 keep = sink;
    (void)keep;
}

// What a careful person adds up: each account's movements dated up to the
// day, summed over the whole journal (the check of the result, not a floor).
std::vector<qint64> naiveBalancesAt(sqlite3* h, const QByteArray& book, const QByteArray& day)
{
    sqlite3_stmt* s = nullptr;
    check(sqlite3_prepare_v2(h, "SELECT (SELECT total(u.theIn) - total(u.theOut) FROM UList u WHERE u.BName=a.BName "
                                "AND u.AName=a.AName AND u.theDate<=?) FROM SAccount a WHERE a.BName=? "
                                "ORDER BY a.AMoney DESC, a.AName COLLATE GBK",
                             -1, &s, nullptr), h);
    sqlite3_bind_text(s, 1, day.constData(), int(day.size()), SQLITE_STATIC);
    sqlite3_bind_text(s, 2, book.constData(), int(book.size()), SQLITE_STATIC);
    std::vector<qint64> out;
    while (sqlite3_step(s) == SQLITE_ROW)
        out.push_back(qint64(sqlite3_column_double(s, 0)));
    sqlite3_finalize(s);
    return out;
}

double ms(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

struct Pair {
    const char* name;
    std::function<void()> floor, report;
};

void runReports(Database& db)
{
    const QDate from = defaultPeriodFrom(PeriodKind::Month, kLastDay), to = defaultPeriodTo(PeriodKind::Month, kLastDay);
    periodReport(db, kBook, PeriodKind::Month, from, to);
    periodReport(db, kBook, PeriodKind::Year, QDate(2017, 1, 1), to);
    ReportFilter f;
    f.from = from;
    f.to = to;
    statisticsReport(db, kBook, 0, StatisticsSort::AmountDesc, f);
    accountBalancesAt(db, kBook, to);
    debtsReport(db, kBook, f);
    analysisReport(db, kBook, EntryKind::Expense, kDefaultAnalysisGrouping, {});
    accountQuery(db, kBook, {});
    for (const CrossTableInfo& info : crossTables())
        crossTableReport(db, kBook, info);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("--memory-run")) {
        Database db(args[2]);
        runReports(db);
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        std::printf("%ld\n", u.ru_maxrss);   // KiB
        return 0;
    }

    const char* fileEnv = std::getenv("ACCOUNT_BENCH_FILE");
    QTemporaryDir dir;
    const QString path = fileEnv ? QString::fromLocal8Bit(fileEnv) : dir.filePath(QStringLiteral("db.hlx"));
    if (!QFileInfo::exists(path)) {
        Database::create(path);
        Database db(path);
        SampleBookOptions options;
        options.book = kBook;
        options.records = envOr("ACCOUNT_BENCH_ROWS", 1000000);
        options.years = 10;
        options.lastDay = kLastDay;
        QElapsedTimer t;
        t.start();
        const SampleBookCounts c = fillSampleBook(db, options);
        std::printf("generated %d incomes, %d expenses (%d records) in %.1f s\n", c.incomes, c.expenses,
                    options.records, double(t.elapsed()) / 1000.0);
    }
    // Measured as the program runs: no ANALYZE, the planner without statistics.
    Database db(path);
    sqlite3* raw = db.handle();
    const QByteArray book = kBook.toUtf8();
    const QDate from = defaultPeriodFrom(PeriodKind::Month, kLastDay), to = defaultPeriodTo(PeriodKind::Month, kLastDay);
    const QByteArray fromText = from.toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
    const QByteArray toText = to.toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
    ReportFilter range;
    range.from = from;
    range.to = to;

    const std::vector<Pair> pairs = {
        {"cross_table_expense_by_category",
         [&] {
             bareStatement(raw, "SELECT substr(ODate,1,7), OName, sum(OMoney) FROM OutTable WHERE BName=? GROUP BY 1,2",
                           {book});
         },
         [&] { crossTableReport(db, kBook, crossTables()[3]); }},
        {"monthly_report_12_months",
         [&] {
             bareStatement(raw, "SELECT substr(IDate,1,7), count(*), sum(IMoney) FROM InTable WHERE BName=? AND IDate BETWEEN ? AND ? GROUP BY 1",
                           {book, fromText, toText});
             bareStatement(raw, "SELECT substr(ODate,1,7), count(*), sum(OMoney) FROM OutTable WHERE BName=? AND ODate BETWEEN ? AND ? GROUP BY 1",
                           {book, fromText, toText});
         },
         [&] { periodReport(db, kBook, PeriodKind::Month, from, to); }},
        {"statistics_by_category",
         [&] {
             bareStatement(raw, "SELECT IName, count(*), sum(IMoney) FROM InTable WHERE BName=? AND IDate BETWEEN ? AND ? GROUP BY IName",
                           {book, fromText, toText});
             bareStatement(raw, "SELECT OName, count(*), sum(OMoney) FROM OutTable WHERE BName=? AND ODate BETWEEN ? AND ? GROUP BY OName",
                           {book, fromText, toText});
         },
         [&] { statisticsReport(db, kBook, 0, StatisticsSort::AmountDesc, range); }},
    };
    constexpr int kRuns = 7;
    for (const Pair& p : pairs) {
        p.floor();   // warm the page cache for both
        p.report();
        std::vector<double> floors, reports;
        for (int i = 0; i < kRuns; ++i) {
            // Alternate which goes first, so neither gains from the other's cache.
            if (i % 2 == 0) {
                floors.push_back(ms(p.floor));
                reports.push_back(ms(p.report));
            } else {
                reports.push_back(ms(p.report));
                floors.push_back(ms(p.floor));
            }
        }
        std::printf("%s: report %.1f ms, bare statement %.1f ms (medians of %d)\n", p.name, median(reports),
                    median(floors), kRuns);
        std::printf("ratio %s %.2f\n", p.name, median(reports) / median(floors));
    }

    // Balances at a day (the statistics sheet's account block) on books of
    // growing size: on the report's last day, and on a day in the middle of
    // the journal.  Each size ten times the last; the time should grow no
    // faster than the journal.
    {
        const int largest = envOr("ACCOUNT_BENCH_ROWS", 1000000);
        const QDate middleDay = kLastDay.addYears(-5);
        std::vector<double> atEnd, atMiddle;
        std::vector<int> sizes;
        const QByteArray book8 = kBook.toUtf8();
        for (int records : {largest / 100, largest / 10, largest}) {
            QTemporaryDir smaller;
            const QString file = records == largest ? path : smaller.filePath(QStringLiteral("db.hlx"));
            if (records != largest) {
                Database::create(file);
                Database fill(file);
                SampleBookOptions options;
                options.book = kBook;
                options.records = records;
                options.lastDay = kLastDay;
                fillSampleBook(fill, options);
            }
            Database book(file);
            const qint64 journal = book.scalar(QStringLiteral("SELECT count(*) FROM UList WHERE BName=?"), {kBook}).toLongLong();
            std::vector<double> end, middle, endRatios, middleRatios;
            sqlite3* h = book.handle();
            const QByteArray toDay = to.toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
            const QByteArray middleText = middleDay.toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
            accountBalancesAt(book, kBook, to);
            bareBalancesAt(h, book8, toDay);
            // The same figures as the naive sum, on both days.
            for (const auto& [day, text] : {std::pair{to, toDay}, std::pair{middleDay, middleText}}) {
                std::vector<qint64> program;
                for (const AccountBalanceRow& r : accountBalancesAt(book, kBook, day))
                    program.push_back(r.balance.cents());
                std::vector<qint64> bare;
                bareBalancesAt(h, book8, text, &bare);
                if (program != naiveBalancesAt(h, book8, text) || bare != program) {
                    std::fprintf(stderr, "account_balances_at %d records: the balances differ from the naive sum\n", records);
                    return 1;
                }
            }
            for (int i = 0; i < kRuns; ++i) {
                // Alternate which goes first, so neither gains from the other's cache.
                for (const bool atMiddle : {false, true}) {
                    const QDate day = atMiddle ? middleDay : to;
                    const QByteArray& text = atMiddle ? middleText : toDay;
                    double program = 0, floor = 0;
                    if (i % 2 == 0) {
                        floor = ms([&] { bareBalancesAt(h, book8, text); });
                        program = ms([&] { accountBalancesAt(book, kBook, day); });
                    } else {
                        program = ms([&] { accountBalancesAt(book, kBook, day); });
                        floor = ms([&] { bareBalancesAt(h, book8, text); });
                    }
                    (atMiddle ? middle : end).push_back(program);
                    (atMiddle ? middleRatios : endRatios).push_back(program / floor);
                }
            }
            std::printf("account_balances_at %d records (%lld journal rows): last day %.3f ms, middle day %.3f ms\n",
                        records, journal, median(end), median(middle));
            std::printf("ratio account_balances_at_%d last day %.2f, middle day %.2f (medians of %d against the bare statements)\n",
                        records, median(endRatios), median(middleRatios), kRuns);
            sizes.push_back(records);
            atEnd.push_back(median(end));
            atMiddle.push_back(median(middle));
        }
        for (size_t i = 1; i < sizes.size(); ++i)
            std::printf("growth account_balances_at %d->%d records (x%.0f): last day x%.2f, middle day x%.2f (linear: x%.0f)\n",
                        sizes[i - 1], sizes[i], double(sizes[i]) / sizes[i - 1], atEnd[i] / atEnd[i - 1],
                        atMiddle[i] / atMiddle[i - 1], double(sizes[i]) / sizes[i - 1]);
    }

    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--memory-run"), path});
    child.waitForFinished(-1);
    const double mib = QString::fromLatin1(child.readAllStandardOutput()).trimmed().toDouble() / 1024.0;
    std::printf("peak_memory_mib %.1f (every report in one process, target < 200)\n", mib);
    return 0;
}
