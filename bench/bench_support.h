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

struct sqlite3;

// The whole number in the environment variable `name`, or `fallback`.
int envOr(const char* name, int fallback);

// The middle of the runs (0 without runs).
double median(std::vector<double> v);

// Throws with the engine's message when `rc` is an error.
void check(int rc, sqlite3* db);

// A floor: runs `sql` with the plain engine, `texts` bound first and then
// `numbers`, reads every column of every row, and returns the nanoseconds
// taken (preparing included).
double bareRows(sqlite3* h, const char* sql, const std::vector<QByteArray>& texts, const std::vector<qint64>& numbers = {});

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

// The process's peak resident memory (VmHWM) in MB, and its reset to the
// memory now resident, so that the peak of one step can be read.
double peakMemoryMb();
void resetPeakMemory();

// The names the rows of an expense workbook are drawn from.
struct ExpenseSheetNames {
    QStringList categories, accounts, members;
};

// An expense workbook as a spreadsheet program stores it (shared strings, a
// date style on the date column): the titles, then `rows` rows drawn from
// `names` by a seeded generator, dates from serial `firstDay` on within
// `days`; a remark on every row (`remarkOneIn` 1) or on about one in `remarkOneIn`.
bool writeExpenseWorkbook(const QString& path, int rows, const ExpenseSheetNames& names, int firstDay, int days, int remarkOneIn);
