/*
 * Helpers shared by the benchmarks: settings from the environment, bare SQLite statements timed as
 * a floor for the program's own code, and generated rows written through prepared statements
 * inside one transaction. They also cover memory figures read from /proc and a PostgreSQL server
 * that is either reused or started. BareBookingWriter prepares its three statements once, and
 * write() binds, steps and resets them in order, so the balance that the UPDATE returns is what
 * the journal row stores. BenchServer takes an address from the command line or starts its own
 * server, and each admin call opens a short-lived connection to the maintenance database.
 */
#include "bench_support.h"

#include "datagen/sample_book.h"

#include "bookkeeping/entry_service.h"
#include "ui/query_table_model.h"

#include <QDate>
#include <QElapsedTimer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>
#include <sqlite3.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>

int envOr(const char* name, int fallback)
{
    const char* env = std::getenv(name);
    // atoi gives 0 for text that is not a number, so a variable that is set but unreadable yields
    // 0, not `fallback`.
    return env ? std::atoi(env) : fallback;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // v is taken by value, so sorting leaves the caller's vector alone; an even count takes the
    // upper middle: {4,1,3,2} sorts to {1,2,3,4} and index 2 gives 3.
    return v[v.size() / 2];
}

void registerBookSizes(const char* name, void (*run)(benchmark::State&))
{
    // With the default the sizes are 10,000, 100,000 and 1,000,000; with 5,000 they are 100 (50
    // raised to the floor of 100), 500 and 5,000.
    const int largest = envOr("ACCOUNT_BENCH_ROWS", 1000000);
    benchmark::RegisterBenchmark(name, run)
        ->Arg(std::max(100, largest / 100))
        ->Arg(std::max(100, largest / 10))
        ->Arg(largest)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
}

void printGrowth(const char* name, int smallRecords, double smallNs, int largeRecords, double largeNs)
{
    // The time ratio is divided by the data ratio: 10,000 records in 5 ms against 1,000,000 in 400
    // ms is data x100, time x80, growth 0.8.
    const double data = double(largeRecords) / double(smallRecords), time = largeNs / smallNs;
    std::printf("growth %s %.3f (time x%.1f for data x%.0f; linear: <= 1)\n", name, time / data, time, data);
}

void check(int rc, sqlite3* db)
{
    // DONE and ROW are normal step results, so the same check can wrap exec, prepare and step
    // calls.
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

double bareRows(sqlite3* h, const char* sql, const std::vector<QByteArray>& texts, const std::vector<qint64>& numbers)
{
    QElapsedTimer timer;
    // The timer starts before prepare, so preparing the statement is part of the time.
    timer.start();
    sqlite3_stmt* stmt = nullptr;
    check(sqlite3_prepare_v2(h, sql, -1, &stmt, nullptr), h);
    int at = 1;
    for (const QByteArray& t : texts)
        sqlite3_bind_text(stmt, at++, t.constData(), int(t.size()), SQLITE_STATIC);
    for (const qint64 n : numbers)
        sqlite3_bind_int64(stmt, at++, n);
    qint64 sink = 0;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(stmt); ++c)
            sink += sqlite3_column_type(stmt, c) == SQLITE_TEXT ? sqlite3_column_bytes(stmt, c) : sqlite3_column_int64(stmt, c);
    // The statement is finalized before check may throw, so an error does not leave it open; rc is
    // the last step result, SQLITE_DONE after a full read.
    sqlite3_finalize(stmt);
    check(rc, h);
    // The volatile store keeps the compiler from dropping the reads whose sum nothing else uses.
    volatile qint64 keep = sink;
    (void)keep;
    return double(timer.nsecsElapsed());
}

BareBookingWriter::BareBookingWriter(sqlite3* h, const QByteArray& book, const BareBookingKind& kind)
    : h_(h), book_(book), table_(kind.table), event_(kind.event), in_(kind.moneyIn)
{
    auto prepare = [h](const QByteArray& sql, sqlite3_stmt** s) { check(sqlite3_prepare_v2(h, sql.constData(), -1, s, nullptr), h); };
    // Only the column names from `kind` are spliced into the text; the seven values are
    // placeholders, bound in order by write().
    prepare(QByteArray("INSERT INTO ") + kind.table + "(BName," + kind.date + "," + kind.name + "," + kind.money
                + ",AName,FName,Remark) VALUES(?,?,?,?,?,?,?)",
            &record_);
    // RETURNING hands back the balance after the change, so no separate SELECT is needed for the
    // journal.
    prepare("UPDATE SAccount SET AMoney=AMoney+? WHERE AName=? AND BName=? RETURNING AMoney", &balance_);
    prepare("INSERT INTO UList(theDate,theType,Remark,theIn,theOut,AName,AMoney,FName,BName,theT,theID,theE)"
            " VALUES(?,?,?,?,?,?,?,?,?,?,?,?)",
            &journal_);
}

BareBookingWriter::~BareBookingWriter()
{
    for (sqlite3_stmt* s : {record_, balance_, journal_})
        sqlite3_finalize(s);
}

void BareBookingWriter::write(const BareBooking& r)
{
    // With SQLITE_STATIC the bound bytes are not copied and must stay valid while the statement is
    // stepped.
    auto text = [](sqlite3_stmt* s, int at, const QByteArray& t) { sqlite3_bind_text(s, at, t.constData(), int(t.size()), SQLITE_STATIC); };
    // Throws with the connection's message unless the step gives `expected`: SQLITE_DONE for the
    // inserts, SQLITE_ROW for the UPDATE with RETURNING.
    auto step = [this](sqlite3_stmt* s, int expected) {
        if (sqlite3_step(s) != expected)
            throw std::runtime_error(sqlite3_errmsg(h_));
    };
    text(record_, 1, book_);
    text(record_, 2, r.date);
    text(record_, 3, r.category);
    sqlite3_bind_int64(record_, 4, r.cents);
    text(record_, 5, r.account);
    text(record_, 6, r.member);
    text(record_, 7, r.remark);
    step(record_, SQLITE_DONE);
    sqlite3_reset(record_);
    // The new record's rowid, still valid after the reset, becomes the journal's theID, which ties
    // the journal row to its record.
    const qint64 id = sqlite3_last_insert_rowid(h_);

    // An income of 1,500 cents raises AMoney by 1,500; a kind with moneyIn false lowers it by
    // 1,500.
    sqlite3_bind_int64(balance_, 1, in_ ? r.cents : -r.cents);
    text(balance_, 2, r.account);
    text(balance_, 3, book_);
    step(balance_, SQLITE_ROW);   // no row: the account is missing
    // The returned row is read before the reset, because resetting discards it.
    const qint64 after = sqlite3_column_int64(balance_, 0);
    sqlite3_reset(balance_);

    text(journal_, 1, r.date);
    text(journal_, 2, r.category);
    text(journal_, 3, r.remark);
    // The amount goes to theIn or theOut by direction, and the other column gets 0.
    sqlite3_bind_int64(journal_, 4, in_ ? r.cents : 0);
    sqlite3_bind_int64(journal_, 5, in_ ? 0 : r.cents);
    text(journal_, 6, r.account);
    sqlite3_bind_int64(journal_, 7, after);
    text(journal_, 8, r.member);
    text(journal_, 9, book_);
    text(journal_, 10, table_);
    sqlite3_bind_int64(journal_, 11, id);
    text(journal_, 12, event_);
    step(journal_, SQLITE_DONE);
    sqlite3_reset(journal_);
}

// path is built from dir, which is declared before it, so the temporary folder already exists when
// this runs.
BenchBook::BenchBook(const QString& file, const std::function<void(ProgramState&)>& settings)
    : path(dir.filePath(file))
{
    Database::create(path);
    db = std::make_unique<Database>(path);
    state.CurrentBookName = QStringLiteral("我的家庭账簿");
    // The hook runs before TfrmDM is built, so the services see the adjusted state.
    if (settings)
        settings(state);
    dm = std::make_unique<TfrmDM>(*db, state);
}

void insertBareIncomes(sqlite3* h, const QByteArray& book, int rows, int remarkEvery)
{
    sqlite3_stmt* insert = nullptr;
    // Wrapping every insert in one transaction makes the engine commit once rather than once per
    // row.
    check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h);
    check(sqlite3_prepare_v2(h, "INSERT INTO InTable(BName,IDate,IName,IMoney,AName,FName,Remark) VALUES(?,?,?,?,?,?,?)",
                             -1, &insert, nullptr), h);
    const QList<QByteArray> cats = {"工资", "奖金", "分红"}, accounts = {"现金", "银行卡"}, members = {"爸爸", "妈妈"};
    for (int i = 0; i < rows; ++i) {
        // i % 3650 walks about ten years of days from 2016-01-01; row 3650 starts over at
        // 2016-01-01.
        const QByteArray date = QDate(2016, 1, 1).addDays(i % 3650).toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
        // Only rows where i is a multiple of remarkEvery get a remark, numbered i % 977: with 10,
        // rows 0, 10 and 20 get 备注0, 备注10 and 备注20.
        const QByteArray remark = i % remarkEvery ? QByteArray() : QStringLiteral("备注%1").arg(i % 977).toUtf8();
        sqlite3_bind_text(insert, 1, book.constData(), int(book.size()), SQLITE_STATIC);
        // Date and remark are rebuilt on each pass, so they are bound TRANSIENT, which copies
        // them; the fixed lists outlive the loop and are bound STATIC.
        sqlite3_bind_text(insert, 2, date.constData(), int(date.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, cats[i % 3].constData(), int(cats[i % 3].size()), SQLITE_STATIC);
        // Cents are 100 + i*7919 mod 1,000,000; for i=3 that is 23,857.
        sqlite3_bind_int64(insert, 4, 100 + (qint64(i) * 7919) % 1000000);
        sqlite3_bind_text(insert, 5, accounts[i % 2].constData(), int(accounts[i % 2].size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 6, members[i % 2].constData(), int(members[i % 2].size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 7, remark.constData(), int(remark.size()), SQLITE_TRANSIENT);
        check(sqlite3_step(insert), h);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
}

void insertBareJournal(sqlite3* h, const QByteArray& book, int rows, int remarkEvery)
{
    sqlite3_stmt* insert = nullptr;
    check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h);
    check(sqlite3_prepare_v2(h, "INSERT INTO UList(theDate,theType,Remark,theIn,theOut,AName,AMoney,FName,BName,theT,theID,theE) "
                                "VALUES(?,?,?,?,?,?,?,?,?,?,?,'新增')",
                             -1, &insert, nullptr), h);
    const QList<QByteArray> types = {"工资", "餐饮", "交通", "购物"}, accounts = {"现金", "银行卡"}, members = {"爸爸", "妈妈"};
    qint64 balance[2] = {0, 0};
    for (int i = 0; i < rows; ++i) {
        const QByteArray date = QDate(2016, 1, 1).addDays(i % 3650).toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
        const QByteArray remark = i % remarkEvery ? QByteArray() : QStringLiteral("备注%1").arg(i % 977).toUtf8();
        // Every fourth row, i = 0, 4, 8 and so on, is an income; the rest are expenses.
        const bool income = i % 4 == 0;
        const qint64 amount = 100 + (qint64(i) * 7919) % 100000;
        // A running balance is kept per account, chosen by i % 2, so AMoney carries each account's
        // balance after the row: i=0 gives +100, then i=2 spends 15,938, leaving -15,838.
        balance[i % 2] += income ? amount : -amount;
        sqlite3_bind_text(insert, 1, date.constData(), int(date.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, types[i % 4].constData(), int(types[i % 4].size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, remark.constData(), int(remark.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 4, income ? amount : 0);
        sqlite3_bind_int64(insert, 5, income ? 0 : amount);
        sqlite3_bind_text(insert, 6, accounts[i % 2].constData(), int(accounts[i % 2].size()), SQLITE_STATIC);
        sqlite3_bind_int64(insert, 7, balance[i % 2]);
        sqlite3_bind_text(insert, 8, members[i % 2].constData(), int(members[i % 2].size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 9, book.constData(), int(book.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 10, income ? "InTable" : "OutTable", -1, SQLITE_STATIC);
        sqlite3_bind_int64(insert, 11, i + 1);
        check(sqlite3_step(insert), h);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
}

namespace {

// A "/proc/self/status" line's kilobytes in MB (-1 where there is none).
double statusMb(const QByteArray& key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

} // namespace

double peakMemoryMb() { return statusMb("VmHWM:"); }

double residentMb() { return statusMb("VmRSS:"); }

void showRows(const QueryTableModel& model, int first)
{
    QString text;
    // Reads at most 40 rows from `first`; text is overwritten on each cell because only the reads
    // count.
    for (int r = first; r < std::min(model.rowCount(), first + 40); ++r)
        for (int c = 0; c < model.columnCount(); ++c)
            text = model.index(r, c).data().toString();
}

void openIncomeList(QueryTableModel& model, TfrmDM& dm, int rows)
{
    EntryService income(dm, EntryKind::Income);
    // The summary's count is handed to setQuery together with the list query.
    const EntryService::Summary summary = income.summary({});
    model.setMoneyColumns({QStringLiteral("金额")});
    model.setQuery(income.listQuery({}), summary.count);
    showRows(model, 0);
    if (model.rowCount() != rows)
        throw std::runtime_error("income rows missing");
}

void resetPeakMemory()
{
    // Linux: "5" resets the peak to the current resident size.
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    // Where the file cannot be opened, nothing is reset and the peak keeps its earlier value.
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

bool writeExpenseWorkbook(const QString& path, int rows, const ExpenseSheetNames& names, int firstDay, int days, int remarkOneIn)
{
    // libxlsxwriter takes C strings, so the names are converted to UTF-8 once, ahead of the loop.
    const auto utf8 = [](const QStringList& list) {
        std::vector<std::string> out;
        for (const QString& s : list)
            out.push_back(s.toStdString());
        return out;
    };
    const std::vector<std::string> categories = utf8(names.categories), accounts = utf8(names.accounts),
                                   members = utf8(names.members);
    lxw_workbook* wb = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Sheet1");
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy-mm-dd");
    const char* titles[] = {"日期", "支出类别", "金额", "账户名称", "家庭成员", "备注"};
    for (int c = 0; c < 6; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), titles[c], nullptr);
    // A fixed seed makes every run write the same workbook.
    std::mt19937 rng(20240305);
    for (int r = 1; r <= rows; ++r) {
        const lxw_row_t row = lxw_row_t(r);
        // Dates are serial numbers shown through the date format, from firstDay to
        // firstDay+days-1.
        worksheet_write_number(ws, row, 0, firstDay + rng() % unsigned(days), date);
        worksheet_write_string(ws, row, 1, categories[rng() % categories.size()].c_str(), nullptr);
        // The amount is 0 to 99,999 divided by 100, so between 0.00 and 999.99.
        worksheet_write_number(ws, row, 2, double(rng() % 100000) / 100, nullptr);
        worksheet_write_string(ws, row, 3, accounts[rng() % accounts.size()].c_str(), nullptr);
        worksheet_write_string(ws, row, 4, members[rng() % members.size()].c_str(), nullptr);
        // With 1 the || short-circuits and draws nothing, so the draws for later rows depend on
        // remarkOneIn.
        if (remarkOneIn == 1 || rng() % unsigned(remarkOneIn) == 0) {
            const std::string remark = "备注" + std::to_string(rng() % 5000);
            worksheet_write_string(ws, row, 5, remark.c_str(), nullptr);
        }
    }
    // workbook_close writes the file and frees the workbook; the result is true only on
    // LXW_NO_ERROR.
    return workbook_close(wb) == LXW_NO_ERROR;
}

void addBenchBudgets(Database& db, const SampleBookOptions& options)
{
    Transaction tx(db);
    int n = 0;
    // One row per category per year, from lastDay's year minus `years` through lastDay's year
    // inclusive, so years+1 rows each. Amounts step through 50,000 to 89,000 and then repeat.
    for (const QString& category : sampleExpenseCategories())
        for (int y = options.lastDay.year() - options.years; y <= options.lastDay.year(); ++y)
            db.run(QStringLiteral("INSERT INTO Budget(BName, theT, theType, FName, theMonth, BMoney, EveryMonth) VALUES(?,'OutD',?,'',?,?,1)"),
                   {options.book, category, QStringLiteral("%1-01").arg(y), qint64(50000 + 1000 * (n++ % 40))});
    tx.commit();
}

BenchServer::BenchServer(int argc, char** argv)
{
    // "--account-server=" has 17 characters, so argv[i]+17 is the address itself; the last such
    // argument wins.
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]).startsWith("--account-server="))
            server_ = QString::fromUtf8(argv[i] + 17);
    if (!server_.isEmpty())
        return;
    // The folder is named after the process id, so benchmark processes running at once do not
    // share it.
    ownDir_ = QDir::temp().filePath(QStringLiteral("account-bench-%1").arg(QCoreApplication::applicationPid()));
    QProcess start;
    start.start(QStringLiteral(ACCOUNT_SOURCE_DIR "/tests/support/pg_server.sh"), {QStringLiteral("start"), ownDir_});
    // The script gets 120 s; on a timeout or a nonzero exit, stop is run on the folder before
    // throwing with the script's stderr.
    if (!start.waitForFinished(120000) || start.exitCode() != 0) {
        QProcess::execute(QStringLiteral(ACCOUNT_SOURCE_DIR "/tests/support/pg_server.sh"), {QStringLiteral("stop"), ownDir_});
        throw std::runtime_error("cannot start the server: " + start.readAllStandardError().toStdString());
    }
    // The script's standard output is taken as the server's address.
    server_ = QString::fromUtf8(start.readAllStandardOutput()).trimmed();
}

BenchServer::~BenchServer()
{
    // Only a server this object started is stopped; a server given on the command line is left
    // running.
    if (!ownDir_.isEmpty())
        QProcess::execute(QStringLiteral(ACCOUNT_SOURCE_DIR "/tests/support/pg_server.sh"), {QStringLiteral("stop"), ownDir_});
}

void BenchServer::admin(const QString& sql) const
{
    // The address is a URL whose query items carry host, port and user.
    const QUrl url(server_);
    const QUrlQuery query(url);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("bench-admin"));
        db.setHostName(query.queryItemValue(QStringLiteral("host"), QUrl::FullyDecoded));
        db.setPort(query.queryItemValue(QStringLiteral("port")).toInt());
        db.setUserName(query.queryItemValue(QStringLiteral("user")));
        db.setDatabaseName(QStringLiteral("postgres"));
        if (!db.open())
            throw std::runtime_error(db.lastError().text().toStdString());
        QSqlQuery q(db);
        if (!q.exec(sql))
            throw std::runtime_error(q.lastError().text().toStdString());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-admin"));
}

QString BenchServer::createDatabase(const QString& name) const
{
    admin(QStringLiteral("CREATE DATABASE %1").arg(name));
    QUrl url(server_);
    // The server URL with its path replaced by /name; the query items carrying host, port and user
    // are kept.
    url.setPath(QStringLiteral("/") + name);
    return url.toString();
}

void BenchServer::dropDatabase(const QString& name) const
{
    // IF EXISTS keeps a missing database from throwing, and FORCE ends any connections still open
    // on it.
    admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
}
