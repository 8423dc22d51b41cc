#pragma once
// What the benchmarks share: settings from the environment, the median of
// runs, a fresh book with its services, bare rows written straight into the
// engine, and the expense workbook a spreadsheet program would store.

#include "data/data_services.h"
#include "data/database.h"
#include "data/program_state.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

class QueryTableModel;
namespace benchmark {
class State;
}
struct sqlite3;
struct sqlite3_stmt;

// The whole number in the environment variable `name`, or `fallback`.
int envOr(const char* name, int fallback);

// The middle of the runs (0 without runs).
double median(std::vector<double> v);

// Registers `run` as the Google Benchmark `name`, one iteration on each of
// the books of a hundredth, a tenth and all of ACCOUNT_BENCH_ROWS records
// (default a million); the size is the state's range(0).
void registerBookSizes(const char* name, void (*run)(benchmark::State&));
// Prints how the time grew from the smallest book to the largest against the
// data ("growth <name> <x>", linear: about 1, below when a fixed part weighs).
void printGrowth(const char* name, int smallRecords, double smallNs, int largeRecords, double largeNs);

// Throws with the engine's message when `rc` is an error.
void check(int rc, sqlite3* db);

// A floor: runs `sql` with the plain engine, `texts` bound first and then
// `numbers`, reads every column of every row, and returns the nanoseconds
// taken (preparing included).
double bareRows(sqlite3* h, const char* sql, const std::vector<QByteArray>& texts, const std::vector<qint64>& numbers = {});

// A household budget for every expense category of a generated book, from
// its first year on and changed once a year (no carrying).
struct SampleBookOptions;
void addBenchBudgets(Database& db, const SampleBookOptions& options);

// A fresh data file in a temporary folder with the book 我的家庭账簿 and the
// data services over it; `settings` adjusts the program state before the
// services are made.
struct BenchBook {
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<Database> db;
    ProgramState state;
    std::unique_ptr<TfrmDM> dm;

    explicit BenchBook(const QString& file = QStringLiteral("db.hlx"), const std::function<void(ProgramState&)>& settings = {});
};

// `rows` incomes of the book written with the bare engine in one transaction
// (only reading is measured on them): ten years of days, three categories,
// two accounts and members; a remark on one row in `remarkEvery`.
void insertBareIncomes(sqlite3* h, const QByteArray& book, int rows, int remarkEvery);

// `rows` journal rows of the book written with the bare engine in one
// transaction: ten years of days, incomes and expenses of a few categories
// over two accounts and members, a remark on one row in `remarkEvery`.
void insertBareJournal(sqlite3* h, const QByteArray& book, int rows, int remarkEvery);

// A booking's fields as the engine stores them: UTF-8 texts and cents.
struct BareBooking {
    QByteArray date, category, account, member, remark;
    qint64 cents = 0;
};

// The booking table a floor writes to and how its journal rows read.
struct BareBookingKind {
    const char* table;                   // "InTable"
    const char* date, *name, *money;     // its date, category and amount columns
    bool moneyIn;                        // the account gains the amount (or loses it)
    QByteArray event;                    // the journal's event word ("新增")
};

// The floor of a booking: the three bare statements it is made of (the
// record, the account's balance, the journal row with the new balance),
// prepared once on `h` for one kind on one book; the caller holds the
// transaction.  Throws with the engine's message on an error.
class BareBookingWriter {
public:
    BareBookingWriter(sqlite3* h, const QByteArray& book, const BareBookingKind& kind);
    ~BareBookingWriter();
    BareBookingWriter(const BareBookingWriter&) = delete;
    BareBookingWriter& operator=(const BareBookingWriter&) = delete;
    void write(const BareBooking& r);

private:
    sqlite3* h_;
    QByteArray book_, table_, event_;
    bool in_;
    sqlite3_stmt *record_ = nullptr, *balance_ = nullptr, *journal_ = nullptr;
};

// The process's peak resident memory (VmHWM) in MB, and its reset to the
// memory now resident, so that the peak of one step can be read.
double peakMemoryMb();
void resetPeakMemory();
// The memory resident now (VmRSS) in MB.
double residentMb();

// A screenful of rows from `first`, every cell read as the view shows it.
void showRows(const QueryTableModel& model, int first);
// Opens the open book's income list in `model` as its window does: count and
// total once, the count handed to the list, the first screenful shown.
// Throws when the list does not hold `rows` rows.
void openIncomeList(QueryTableModel& model, TfrmDM& dm, int rows);

// The names the rows of an expense workbook are drawn from.
struct ExpenseSheetNames {
    QStringList categories, accounts, members;
};

// An expense workbook as a spreadsheet program stores it (shared strings, a
// date style on the date column): the titles, then `rows` rows drawn from
// `names` by a seeded generator, dates from serial `firstDay` on within
// `days`; a remark on every row (`remarkOneIn` 1) or on about one in `remarkOneIn`.
bool writeExpenseWorkbook(const QString& path, int rows, const ExpenseSheetNames& names, int firstDay, int days, int remarkOneIn);

// A PostgreSQL server for the server benchmarks: the one named by
// "--account-server=ADDRESS" on the command line, else a throwaway server of
// its own (tests/support/pg_server.sh), stopped when this object goes.
class BenchServer {
public:
    BenchServer(int argc, char** argv);
    ~BenchServer();
    BenchServer(const BenchServer&) = delete;
    BenchServer& operator=(const BenchServer&) = delete;
    QString address() const { return server_; }
    // Runs one statement on the server's maintenance database.
    void admin(const QString& sql) const;
    // The address of a new empty database `name` on the server (dropped with dropDatabase).
    QString createDatabase(const QString& name) const;
    void dropDatabase(const QString& name) const;

private:
    QString server_, ownDir_;
};
