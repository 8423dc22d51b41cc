// The income list on a book with a million incomes: opening it as its window
// does (count, total, first rows); on the open list, a jump to a block in the
// middle, to the last block, and to the middle after each title click.  Each
// case runs beside the bare statement that returns the same rows on the same
// connection (that block in that order by LIMIT/OFFSET; for opening, also the
// count and total) and prints "ratio <name> <median>" (target: at most 2).
// The debt list and the journal of a million rows are opened the same way.
// Then the list is scrolled to its end and the process memory printed
// (target: under 200 MiB).

#include "bench_support.h"
#include "bookkeeping/entry_service.h"
#include "data/database.h"
#include "data/program_state.h"
#include "output/list_filter.h"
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

// The journal's floor: count and both totals of the book's rows.
double bareJournalCountAndSums(MillionIncomes& b)
{
    return bareRows(b.db->handle(), "SELECT count(*), sum(theIn), sum(theOut) FROM UList WHERE BName=?",
                    {b.state.CurrentBookName.toUtf8()});
}

// Times opening the list and showing its first rows, or, with `action`, that
// action on the list already open.
double timeList(MillionIncomes& b, const std::function<void(QueryTableModel&)>& action)
{
    QElapsedTimer timer;
    timer.start();
    QueryTableModel model(*b.db);
    openIncomeList(model, *b.dm, b.rows);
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

    // Each case against the bare statement that returns the same rows: the
    // block read at that place in that order (and, for opening, the count and total).
    const int block = QueryTableModel::kBlock;
    const int middle = n / 2, middleFirst = middle / block * block;
    const int lastFirst = std::max(0, n - 40) / block * block;
    sqlite3* h = b.db->handle();
    const QByteArray book = b.state.CurrentBookName.toUtf8();
    auto bareBlock = [h, book, block](const char* order, qint64 offset, qint64 limit) {
        const QByteArray sql = QByteArray("SELECT ID, IDate, IName, IMoney, AName, FName, Remark FROM InTable WHERE BName=? ORDER BY ")
            + order + " LIMIT ? OFFSET ?";
        return bareRows(h, sql.constData(), {book}, {limit, offset});
    };
    struct Case {
        const char* name;
        std::function<void(QueryTableModel&)> after;   // empty: opening the list
        std::function<double()> floor;
    };
    auto sortedMiddle = [middle](const char* title) {
        return [middle, title](QueryTableModel& m) {
            m.toggleSort(m.columnOf(QString::fromUtf8(title)));
            showRows(m, middle);
        };
    };
    auto sortedFloor = [&](const char* order) { return [=] { return bareBlock(order, middleFirst, block); }; };
    const Case cases[] = {
        {"first_block", {},
         [&] {
             return bareRows(h, "SELECT count(*), sum(IMoney) FROM InTable WHERE BName=?", {book})
                 + bareBlock("IDate, ID", 0, block);
         }},
        {"middle_block", [middle](QueryTableModel& m) { showRows(m, middle); }, sortedFloor("IDate, ID")},
        {"last_block", [n](QueryTableModel& m) { showRows(m, std::max(0, n - 40)); },
         [&] { return bareBlock("IDate DESC, ID DESC", 0, n - lastFirst); }},
        {"date_sorted_middle", sortedMiddle("日期"), sortedFloor("IDate, ID")},
        {"category_sorted_middle", sortedMiddle("收入类别"), sortedFloor("IName, ID")},
        {"amount_sorted_middle", sortedMiddle("金额"), sortedFloor("IMoney, ID")},
        {"remark_sorted_middle", sortedMiddle("备注"), sortedFloor("Remark, ID")},
    };
    // The floor of a step on the open list is taken where that step is: on
    // the list just opened, after its count and total have read the book, so
    // that neither finds the other's pages in the cache.
    auto floorOf = [&b](const Case& c) {
        if (!c.after)
            return c.floor();
        double floor = 0;
        timeList(b, [&](QueryTableModel&) { floor = c.floor(); });
        return floor;
    };
    // ACCOUNT_BENCH_CASES="first_block amount_sorted_middle" runs only those.
    const QStringList only = QString::fromLocal8Bit(qgetenv("ACCOUNT_BENCH_CASES")).split(u' ', Qt::SkipEmptyParts);
    for (const Case& c : cases) {
        if (!only.isEmpty() && !only.contains(QLatin1String(c.name)))
            continue;
        c.floor();   // warms the page cache for both
        timeList(b, c.after);
        std::vector<double> ratios, ms, floors;
        for (int run = 0; run < kRuns; ++run) {
            // Alternate which goes first, so neither gains from the other's cache.
            double floor = 0, list = 0;
            if (run % 2 == 0) {
                floor = floorOf(c);
                list = timeList(b, c.after);
            } else {
                list = timeList(b, c.after);
                floor = floorOf(c);
            }
            ratios.push_back(list / floor);
            ms.push_back(list / 1e6);
            floors.push_back(floor / 1e6);
        }
        std::printf("%s: %.3f ms, bare statement %.3f ms\n", c.name, median(ms), median(floors));
        std::printf("ratio %s %.2f (target <= 2)\n", c.name, median(ratios));
        std::fflush(stdout);
    }

    // The debt list: as many debts, opened as the debt window opens it (the
    // list with its first screen, then the count and total labels).
    if (only.isEmpty() || only.contains(QLatin1String("debt_list"))) {
        sqlite3_stmt* insert = nullptr;
        check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h);
        check(sqlite3_prepare_v2(h, "INSERT INTO Borrow(BName,BDate,BPro,BMoney,AName,FName,Remark,RMoney) VALUES(?,?,?,?,?,?,?,?)", -1,
                                 &insert, nullptr), h);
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
        // The floor: the count and total, and the first block in the list's order.
        auto bare = [&] {
            return bareRows(h, "SELECT count(*), sum(BMoney) FROM Borrow WHERE BName=?", {book})
                + bareRows(h, "SELECT ID, BDate, BPro, BMoney, AName, FName, RMoney, Remark FROM Borrow WHERE BName=? "
                              "ORDER BY BDate, ID LIMIT ?", {book}, {block});
        };
        bare();
        std::vector<double> ratios, ms;
        for (int run = 0; run < kRuns; ++run) {
            const double floor = bare();
            QElapsedTimer timer;
            timer.start();
            const EntryService::Summary summary = debts.summary({});
            QueryTableModel model(*b.db);
            model.setMoneyColumns({QStringLiteral("债务金额"), QStringLiteral("已还金额")});
            model.setQuery(debts.listQuery({}), summary.count);
            showRows(model, 0);
            volatile qint64 total = summary.total.saturated().cents();
            (void)total;
            const double list = double(timer.nsecsElapsed());
            ratios.push_back(list / floor);
            ms.push_back(list / 1e6);
        }
        std::printf("debt_list: %.1f ms\n", median(ms));
        std::printf("ratio debt_list %.2f (target <= 2)\n", median(ratios));
        std::fflush(stdout);
    }

    // The journal opened on every row of the book: its totals, its count and
    // first rows, against the bare count and sums and the first block in ID order.
    if (only.isEmpty() || only.contains(QLatin1String("journal_open"))) {
        auto bare = [&] {
            return bareJournalCountAndSums(b)
                + bareRows(h, "SELECT theDate, theType, Remark, theIn, theOut, AName, AMoney, FName, theE, ID FROM UList "
                              "WHERE BName=? ORDER BY ID LIMIT ?", {book}, {block});
        };
        bare();
        std::vector<double> ratios, ms;
        for (int run = 0; run < kRuns; ++run) {
            const double floor = bare();
            QElapsedTimer timer;
            timer.start();
            ListFilterValues v;
            v.names = QList<std::optional<QString>>(journalDescriptor().names.size());
            v.sortItem = -1;
            const ListFilter f(journalDescriptor(), b.state.CurrentBookName, v);
            const ListTotals totals = f.totals(*b.db);
            QueryTableModel model(*b.db);
            model.setMoneyColumns({QStringLiteral("收入"), QStringLiteral("支出"), QStringLiteral("本次余额")});
            model.setQuery(f.listQuery(), totals.count);
            showRows(model, 0);
            const double open = double(timer.nsecsElapsed());
            if (totals.count != n || model.rowCount() != n)
                throw std::runtime_error("journal rows missing");
            ratios.push_back(open / floor);
            ms.push_back(open / 1e6);
        }
        std::printf("journal_open: %.1f ms\n", median(ms));
        std::printf("ratio journal_open %.2f (target <= 2)\n", median(ratios));
        std::fflush(stdout);
    }

    // Scrolled from the first row to the last, a screen at a time.
    {
        EntryService income(*b.dm, EntryKind::Income);
        QueryTableModel model(*b.db);
        model.setQuery(income.listQuery({}));
        for (int r = 0; r < n; r += 20)
            showRows(model, r);
        showRows(model, std::max(0, n - 40));
        std::printf("scrolled to the end: %d blocks and %d keys kept\n", model.cachedBlocks(), model.rememberedKeys());
        std::printf("memory VmHWM %s VmRSS %s (target < 200 MiB)\n", qPrintable(procStatus("VmHWM:")),
                    qPrintable(procStatus("VmRSS:")));
    }
    return 0;
}
