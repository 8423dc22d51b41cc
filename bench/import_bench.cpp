// Importing 100,000 expense rows from an .xlsx workbook (read, check, snapshot
// and write through the booking engine) against the floor of the same read
// followed by bare prepared inserts of the same records, their balance
// updates and journal rows in one transaction (plain SQLite C API), each on a
// fresh book in the same run.  Prints "ratio import <median>" (target: at most
// 3) and the peak memory of an import (target: under 200 MiB).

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
#include <xlsxwriter.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kRuns = 3;

int envOr(const char* name, int fallback)
{
    const char* env = std::getenv(name);
    return env ? std::atoi(env) : fallback;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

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
    lxw_workbook* wb = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Sheet1");
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy-mm-dd");
    const char* titles[] = {"日期", "支出类别", "金额", "账户名称", "家庭成员", "备注"};
    for (int c = 0; c < 6; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), titles[c], nullptr);
    std::vector<std::string> categories, accounts, members;
    for (const QString& s : sampleExpenseCategories())
        categories.push_back(s.toStdString());
    for (const QString& s : sampleAccounts())
        accounts.push_back(s.toStdString());
    for (const QString& s : sampleMembers())
        members.push_back(s.toStdString());
    std::mt19937 rng(20240305);
    for (int r = 1; r <= rows; ++r) {
        const lxw_row_t row = lxw_row_t(r);
        worksheet_write_number(ws, row, 0, 42000 + rng() % 3650, date);
        worksheet_write_string(ws, row, 1, categories[rng() % categories.size()].c_str(), nullptr);
        worksheet_write_number(ws, row, 2, double(rng() % 100000) / 100, nullptr);
        worksheet_write_string(ws, row, 3, accounts[rng() % accounts.size()].c_str(), nullptr);
        worksheet_write_string(ws, row, 4, members[rng() % members.size()].c_str(), nullptr);
        if (rng() % 3 == 0) {
            const std::string remark = "备注" + std::to_string(rng() % 5000);
            worksheet_write_string(ws, row, 5, remark.c_str(), nullptr);
        }
    }
    _exit(workbook_close(wb) == LXW_NO_ERROR ? 0 : 1);
}

// A fresh book with the household's names, as a book that imports its history has.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<Database> db;
    ProgramState state;
    std::unique_ptr<TfrmDM> dm;

    Fixture()
    {
        const QString path = dir.filePath(QStringLiteral("Data/db.hlx"));
        QDir().mkpath(dir.filePath(QStringLiteral("Data")));
        Database::create(path);
        db = std::make_unique<Database>(path);
        state.CurrentBookName = QStringLiteral("我的家庭账簿");
        dm = std::make_unique<TfrmDM>(*db, state);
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

// The records as the engine stores them: UTF-8 texts and cents.
struct BareRow {
    QByteArray date, category, account, member, remark;
    qint64 cents;
};

std::vector<BareRow> bareRows(const QString& path)
{
    const SheetReadResult read = SpreadsheetReader::readSheet1(path);
    std::vector<BareRow> rows;
    for (qsizetype i = 0; i < read.table.rows.size(); ++i) {
        const QString amount = read.table.cell(i, 2);
        rows.push_back({read.table.cell(i, 0).toUtf8(), read.table.cell(i, 1).toUtf8(), read.table.cell(i, 3).toUtf8(),
                        read.table.cell(i, 4).toUtf8(), read.table.cell(i, 5).toUtf8(),
                        Money::parse(amount.isEmpty() ? QStringLiteral("0") : amount)->cents()});
    }
    return rows;
}

sqlite3_stmt* prepare(sqlite3* h, const char* sql)
{
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(h, sql, -1, &s, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(h));
    return s;
}

void bindText(sqlite3_stmt* s, int i, const QByteArray& text)
{
    sqlite3_bind_text(s, i, text.constData(), int(text.size()), SQLITE_STATIC);
}

// The same read, then per record: the row, the balance, the journal row.
double floorOnce(const QString& path, const std::vector<BareRow>& rows)
{
    Fixture f;
    sqlite3* h = f.db->handle();
    const QByteArray book = f.state.CurrentBookName.toUtf8(), table = "OutTable", event = "导入";
    QElapsedTimer timer;
    timer.start();
    const SheetReadResult read = SpreadsheetReader::readSheet1(path);
    if (!read.ok() || read.table.rows.size() != qsizetype(rows.size()))
        throw std::runtime_error("the floor's read failed");
    sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = prepare(h, "INSERT INTO OutTable(BName,ODate,OName,OMoney,AName,FName,Remark) VALUES(?,?,?,?,?,?,?)");
    sqlite3_stmt* balance = prepare(h, "UPDATE SAccount SET AMoney=AMoney-? WHERE AName=? AND BName=? RETURNING AMoney");
    sqlite3_stmt* journal = prepare(h, "INSERT INTO UList(theDate,theType,Remark,theIn,theOut,AName,AMoney,FName,BName,theT,theID,theE)"
                                       " VALUES(?,?,?,0,?,?,?,?,?,?,?,?)");
    for (const BareRow& r : rows) {
        bindText(insert, 1, book);
        bindText(insert, 2, r.date);
        bindText(insert, 3, r.category);
        sqlite3_bind_int64(insert, 4, r.cents);
        bindText(insert, 5, r.account);
        bindText(insert, 6, r.member);
        bindText(insert, 7, r.remark);
        if (sqlite3_step(insert) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(h));
        sqlite3_reset(insert);
        const sqlite3_int64 id = sqlite3_last_insert_rowid(h);

        sqlite3_bind_int64(balance, 1, r.cents);
        bindText(balance, 2, r.account);
        bindText(balance, 3, book);
        if (sqlite3_step(balance) != SQLITE_ROW)
            throw std::runtime_error(sqlite3_errmsg(h));
        const sqlite3_int64 after = sqlite3_column_int64(balance, 0);
        sqlite3_reset(balance);

        bindText(journal, 1, r.date);
        bindText(journal, 2, r.category);
        bindText(journal, 3, r.remark);
        sqlite3_bind_int64(journal, 4, r.cents);
        bindText(journal, 5, r.account);
        sqlite3_bind_int64(journal, 6, after);
        bindText(journal, 7, r.member);
        bindText(journal, 8, book);
        bindText(journal, 9, table);
        sqlite3_bind_int64(journal, 10, id);
        bindText(journal, 11, event);
        if (sqlite3_step(journal) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(h));
        sqlite3_reset(journal);
    }
    for (sqlite3_stmt* s : {insert, balance, journal})
        sqlite3_finalize(s);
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

        const std::vector<BareRow> rows = bareRows(path);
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
