// The income list on a book with a million incomes: opening it; on the open
// list, a jump to a block in the middle, to the last block, and to the middle
// after a title click; each against the floor of one bare count-and-sum statement on the
// same file.  Each prints "ratio <name> <median>" (target: at most 2).  Then
// the list is scrolled to its end and the process memory printed (target:
// under 200 MiB).  The journal of a million rows is opened the way its
// window opens it (first rows, count and both totals) against the bare count
// and sums of the same rows: "ratio journal_open <median>" (target: at most 2).

#include "bench_support.h"
#include "bookkeeping/entry_service.h"
#include "data/database.h"
#include "data/program_state.h"
#include "reports/list_filter.h"
#include "ui/query_table_model.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kRuns = 5;

struct MillionIncomes : BenchBook {
    int rows = envOr("ACCOUNT_BENCH_ROWS", 1000000);

    MillionIncomes()
        : BenchBook(QStringLiteral("db.hlx"), [](ProgramState& s) { s.EntrySortOrder = QStringLiteral("2"); })   // by date, then by entry
    {
        // The rows are written with the bare engine: only the reading is measured.
        sqlite3* h = db->handle();
        const QByteArray book = state.CurrentBookName.toUtf8();
        insertBareIncomes(h, book, rows, 10);
        sqlite3_stmt* insert = nullptr;
        const QList<QByteArray> cats = {"工资", "奖金", "分红"}, accounts = {"现金", "银行卡"}, members = {"爸爸", "妈妈"};
        check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h);
        check(sqlite3_prepare_v2(h, "INSERT INTO UList(BName,theDate,theType,Remark,theIn,theOut,AName,AMoney,FName,theE) "
                                    "VALUES(?,?,?,?,?,?,?,?,?,'新增')", -1, &insert, nullptr), h);
        for (int i = 0; i < rows; ++i) {
            const QByteArray date = QDate(2016, 1, 1).addDays(i % 3650).toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
            sqlite3_bind_text(insert, 1, book.constData(), int(book.size()), SQLITE_STATIC);
            sqlite3_bind_text(insert, 2, date.constData(), int(date.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, cats[i % 3].constData(), int(cats[i % 3].size()), SQLITE_STATIC);
            sqlite3_bind_text(insert, 4, "", 0, SQLITE_STATIC);
            sqlite3_bind_int64(insert, 5, i % 2 ? 0 : 100 + i % 5000);
            sqlite3_bind_int64(insert, 6, i % 2 ? 100 + i % 3000 : 0);
            sqlite3_bind_text(insert, 7, accounts[i % 2].constData(), int(accounts[i % 2].size()), SQLITE_STATIC);
            sqlite3_bind_int64(insert, 8, i);
            sqlite3_bind_text(insert, 9, members[i % 2].constData(), int(members[i % 2].size()), SQLITE_STATIC);
            check(sqlite3_step(insert), h);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
    }
};

// A floor: one bare aggregate statement over the book's rows, its first
// `columns` values read.
double bareAggregate(MillionIncomes& b, const char* sql, int columns)
{
    sqlite3* h = b.db->handle();
    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt* stmt = nullptr;
    check(sqlite3_prepare_v2(h, sql, -1, &stmt, nullptr), h);
    const QByteArray book = b.state.CurrentBookName.toUtf8();
    sqlite3_bind_text(stmt, 1, book.constData(), int(book.size()), SQLITE_STATIC);
    check(sqlite3_step(stmt), h);
    qint64 sum = 0;
    for (int c = 0; c < columns; ++c)
        sum += sqlite3_column_int64(stmt, c);
    volatile qint64 sink = sum;
    (void)sink;
    sqlite3_finalize(stmt);
    return double(timer.nsecsElapsed());
}

// The journal's floor: count and both totals of the book's rows.
double bareJournalCountAndSums(MillionIncomes& b)
{
    return bareAggregate(b, "SELECT count(*), sum(theIn), sum(theOut) FROM UList WHERE BName=?", 3);
}

// The floor: count and total of the book's incomes.
double bareCountAndSum(MillionIncomes& b)
{
    return bareAggregate(b, "SELECT count(*), sum(IMoney) FROM InTable WHERE BName=?", 2);
}

// A screenful of rows from `first`, as the view shows them.
void showRows(const QueryTableModel& model, int first)
{
    QString text;
    for (int r = first; r < std::min(model.rowCount(), first + 40); ++r)
        for (int c = 0; c < model.columnCount(); ++c)
            text = model.index(r, c).data().toString();
}

// Times opening the list and showing its first rows, or, with `action`, that
// action on the list already open.
double timeList(MillionIncomes& b, const std::function<void(QueryTableModel&)>& action)
{
    EntryService income(*b.dm, EntryKind::Income);
    QElapsedTimer timer;
    timer.start();
    QueryTableModel model(*b.db);
    model.setMoneyColumns({QStringLiteral("金额")});
    model.setQuery(income.listSql({}), income.listParams({}));
    showRows(model, 0);
    if (!action)
        return double(timer.nsecsElapsed());
    timer.restart();
    action(model);
    return double(timer.nsecsElapsed());
}

QString procStatus(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return QString::fromLatin1(line.mid(qsizetype(qstrlen(field)) + 1).trimmed());
    return QStringLiteral("?");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    MillionIncomes b;   // the data is made once, outside the measurements
    std::printf("incomes: %d\n", b.rows);
    const int n = b.rows;

    struct Case {
        const char* name;
        std::function<void(QueryTableModel&)> after;
    };
    auto sortedMiddle = [n](const char* title) {
        return [n, title](QueryTableModel& m) {
            m.toggleSort(m.columnOf(QString::fromUtf8(title)));
            showRows(m, n / 2);
        };
    };
    const Case cases[] = {
        {"first_block", {}},
        {"middle_block", [n](QueryTableModel& m) { showRows(m, n / 2); }},
        {"last_block", [n](QueryTableModel& m) { showRows(m, std::max(0, n - 40)); }},
        {"date_sorted_middle", sortedMiddle("日期")},
        {"category_sorted_middle", sortedMiddle("收入类别")},
        {"amount_sorted_middle", sortedMiddle("金额")},
        {"remark_sorted_middle", sortedMiddle("备注")},
    };
    bareCountAndSum(b);   // warms the page cache like every case after it
    // ACCOUNT_BENCH_CASES="first_block amount_sorted_middle" runs only those.
    const QStringList only = QString::fromLocal8Bit(qgetenv("ACCOUNT_BENCH_CASES")).split(u' ', Qt::SkipEmptyParts);
    for (const Case& c : cases) {
        if (!only.isEmpty() && !only.contains(QLatin1String(c.name)))
            continue;
        std::vector<double> ratios, ms;
        for (int run = 0; run < kRuns; ++run) {
            const double floor = bareCountAndSum(b);
            const double list = timeList(b, c.after);
            ratios.push_back(list / floor);
            ms.push_back(list / 1e6);
        }
        std::printf("%s: %.1f ms\n", c.name, median(ms));
        std::printf("ratio %s %.2f\n", c.name, median(ratios));
        std::fflush(stdout);
    }

    // The debt list: as many debts, opened as the debt window opens it (the
    // list with its first screen, then the count and total labels).
    if (only.isEmpty() || only.contains(QLatin1String("debt_list"))) {
        sqlite3* h = b.db->handle();
        sqlite3_stmt* insert = nullptr;
        check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h);
        check(sqlite3_prepare_v2(h, "INSERT INTO Borrow(BName,BDate,BPro,BMoney,AName,FName,Remark,RMoney) VALUES(?,?,?,?,?,?,?,?)", -1,
                                 &insert, nullptr), h);
        const QByteArray book = b.state.CurrentBookName.toUtf8();
        const QList<QByteArray> people = {"张三", "李四", "王五"}, accounts = {"现金", "银行卡"}, members = {"爸爸", "妈妈"};
        for (int i = 0; i < n; ++i) {
            const QByteArray date = QDate(2016, 1, 1).addDays(i % 3650).toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
            sqlite3_bind_text(insert, 1, book.constData(), int(book.size()), SQLITE_STATIC);
            sqlite3_bind_text(insert, 2, date.constData(), int(date.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, people[i % 3].constData(), int(people[i % 3].size()), SQLITE_STATIC);
            sqlite3_bind_int64(insert, 4, i % 4 ? 100 + (qint64(i) * 7919) % 1000000 : 0);
            sqlite3_bind_text(insert, 5, accounts[i % 2].constData(), int(accounts[i % 2].size()), SQLITE_STATIC);
            sqlite3_bind_text(insert, 6, members[i % 2].constData(), int(members[i % 2].size()), SQLITE_STATIC);
            sqlite3_bind_text(insert, 7, "", 0, SQLITE_STATIC);
            sqlite3_bind_int64(insert, 8, (qint64(i) * 31) % 50000);
            check(sqlite3_step(insert), h);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);

        EntryService debts(*b.dm, EntryKind::Debt);
        auto bare = [&] {
            QElapsedTimer timer;
            timer.start();
            sqlite3_stmt* stmt = nullptr;
            check(sqlite3_prepare_v2(h, "SELECT count(*), sum(BMoney) FROM Borrow WHERE BName=?", -1, &stmt, nullptr), h);
            sqlite3_bind_text(stmt, 1, book.constData(), int(book.size()), SQLITE_STATIC);
            check(sqlite3_step(stmt), h);
            volatile qint64 sink = sqlite3_column_int64(stmt, 0) + sqlite3_column_int64(stmt, 1);
            (void)sink;
            sqlite3_finalize(stmt);
            return double(timer.nsecsElapsed());
        };
        bare();
        std::vector<double> ratios, ms;
        for (int run = 0; run < kRuns; ++run) {
            const double floor = bare();
            QElapsedTimer timer;
            timer.start();
            QueryTableModel model(*b.db);
            model.setMoneyColumns({QStringLiteral("债务金额"), QStringLiteral("已还金额")});
            model.setQuery(debts.listSql({}), debts.listParams({}));
            showRows(model, 0);
            volatile qint64 total = debts.summary({}).total.saturated().cents();
            (void)total;
            const double list = double(timer.nsecsElapsed());
            ratios.push_back(list / floor);
            ms.push_back(list / 1e6);
        }
        std::printf("debt_list: %.1f ms\n", median(ms));
        std::printf("ratio debt_list %.2f\n", median(ratios));
        std::fflush(stdout);
    }

    // The journal opened on every row of the book: its totals, its count and first rows.
    if (only.isEmpty() || only.contains(QLatin1String("journal_open"))) {
        bareJournalCountAndSums(b);
        std::vector<double> ratios, ms;
        for (int run = 0; run < kRuns; ++run) {
            const double floor = bareJournalCountAndSums(b);
            QElapsedTimer timer;
            timer.start();
            ListFilterValues v;
            v.names = QList<std::optional<QString>>(journalDescriptor().names.size());
            v.sortItem = -1;
            const ListFilter f(journalDescriptor(), b.state.CurrentBookName, v);
            const ListTotals totals = f.totals(*b.db);
            QueryTableModel model(*b.db);
            model.setMoneyColumns({QStringLiteral("收入"), QStringLiteral("支出"), QStringLiteral("本次余额")});
            model.setQuery(f.listQuery());
            showRows(model, 0);
            const double open = double(timer.nsecsElapsed());
            if (totals.count != n || model.rowCount() != n)
                throw std::runtime_error("journal rows missing");
            ratios.push_back(open / floor);
            ms.push_back(open / 1e6);
        }
        std::printf("journal_open: %.1f ms\n", median(ms));
        std::printf("ratio journal_open %.2f\n", median(ratios));
        std::fflush(stdout);
    }

    // Scrolled from the first row to the last, a screen at a time.
    {
        EntryService income(*b.dm, EntryKind::Income);
        QueryTableModel model(*b.db);
        model.setQuery(income.listSql({}), income.listParams({}));
        for (int r = 0; r < n; r += 20)
            showRows(model, r);
        showRows(model, std::max(0, n - 40));
        std::printf("scrolled to the end: %d blocks and %d keys kept\n", model.cachedBlocks(), model.rememberedKeys());
        std::printf("memory VmHWM %s VmRSS %s (target < 200 MiB)\n", qPrintable(procStatus("VmHWM:")),
                    qPrintable(procStatus("VmRSS:")));
    }
    return 0;
}
