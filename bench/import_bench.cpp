// Importing 100,000 expense rows from an .xlsx workbook (read, check, snapshot
// and write through the booking engine) against the floor of the same read
// followed by bare prepared inserts of the same records, their balance
// updates and journal rows in one transaction (plain SQLite C API), each on a
// fresh book in the same run.  Prints "ratio import <median>" (target: at most
// 3) and the peak memory of an import (target: under 200 MiB).

#include "bench_support.h"
#include "data/database.h"
#include "data/program_state.h"
#include "datagen/sample_book.h"
#include "import/import_service.h"
#include "import/spreadsheet_reader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kRuns = 3;

// The workbook as a spreadsheet program stores it: shared strings, a date
// style on the date column.  Written in a child process, so that the writer's
// memory is not counted as the import's.
bool writeWorkbook(const QString& path, int rows)
{
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child > 0) {
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    const ExpenseSheetNames names{sampleExpenseCategories(), sampleAccounts(), sampleMembers()};
    _exit(writeExpenseWorkbook(path, rows, names, 42000, 3650, 3) ? 0 : 1);
}

// A fresh book with the household's names, as a book that imports its history has.
struct Fixture : BenchBook {
    Fixture() : BenchBook(QStringLiteral("Data/db.hlx"))
    {
        Transaction tx(*db);
        for (const QString& m : sampleMembers())
            dm->NewFamily(m);
        for (const QString& a : sampleAccounts())
            dm->NewAccount(a, sampleMembers().front());
        for (const QString& c : sampleExpenseCategories())
            dm->mySaveNew(NameList::Expense, c);
        tx.commit();
    }
};

double importOnce(const QString& path, int expected)
{
    Fixture f;
    QElapsedTimer timer;
    timer.start();
    const SheetReadResult read = SpreadsheetReader::readSheet1(path);
    if (!read.ok())
        throw std::runtime_error(read.error.toStdString());
    ImportService service(*f.dm, f.dir.path());
    const ImportService::Checked checked = service.check(*importKindInfo("TfrmD_Out"), read.table);
    if (!checked.ok())
        throw std::runtime_error(checked.refusal ? checked.refusal->message.toStdString() : "cancelled");
    const ImportService::Written written = service.write(checked.records);
    if (!written.ok() || written.count != expected)
        throw std::runtime_error(written.refusal ? written.refusal->message.toStdString() : "not every row imported");
    return double(timer.nsecsElapsed());
}

std::vector<BareBooking> bareRows(const QString& path)
{
    const SheetReadResult read = SpreadsheetReader::readSheet1(path);
    std::vector<BareBooking> rows;
    for (qsizetype i = 0; i < read.table.rows.size(); ++i) {
        const QString amount = read.table.cell(i, 2);
        rows.push_back({read.table.cell(i, 0).toUtf8(), read.table.cell(i, 1).toUtf8(), read.table.cell(i, 3).toUtf8(),
                        read.table.cell(i, 4).toUtf8(), read.table.cell(i, 5).toUtf8(),
                        Money::parse(amount.isEmpty() ? QStringLiteral("0") : amount)->cents()});
    }
    return rows;
}

// The same read, then per record: the row, the balance, the journal row.
double floorOnce(const QString& path, const std::vector<BareBooking>& rows)
{
    Fixture f;
    sqlite3* h = f.db->handle();
    const QByteArray book = f.state.CurrentBookName.toUtf8();
    QElapsedTimer timer;
    timer.start();
    const SheetReadResult read = SpreadsheetReader::readSheet1(path);
    if (!read.ok() || read.table.rows.size() != qsizetype(rows.size()))
        throw std::runtime_error("the floor's read failed");
    sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    {
        BareBookingWriter writer(h, book, {"OutTable", "ODate", "OName", "OMoney", false, "导入"});
        for (const BareBooking& r : rows)
            writer.write(r);
    }
    if (sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(h));
    return double(timer.nsecsElapsed());
}

// The largest resident size since the last reset, in MiB (Linux).
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}
double peakMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    const int n = envOr("ACCOUNT_BENCH_ROWS", 100000);
    const QString path = dir.filePath(QStringLiteral("expenses.xlsx"));
    if (!writeWorkbook(path, n)) {
        std::fprintf(stderr, "cannot write the benchmark workbook\n");
        return 1;
    }
    QCoreApplication app(argc, argv);
    try {
        resetPeak();
        const double first = importOnce(path, n);
        const double peak = peakMiB();

        const std::vector<BareBooking> rows = bareRows(path);
        std::vector<double> ratios, floors, imports{first};
        for (int run = 0; run < kRuns; ++run) {
            floors.push_back(floorOnce(path, rows));
            if (run > 0)
                imports.push_back(importOnce(path, n));
            ratios.push_back(imports.back() / floors.back());
        }
        std::printf("%d expense rows from .xlsx: floor (read + bare inserts) %.0f ms, import %.0f ms\n", n,
                    median(floors) / 1e6, median(imports) / 1e6);
        std::printf("ratio import %.2f\n", median(ratios));
        std::printf("peak memory import %.0f MiB\n", peak);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "import benchmark failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
