// The server engine against the bare statements of the same work run through
// the same driver (Qt's PostgreSQL driver) on the same data: bookings in one
// transaction against the three writes a booking is made of (the record, the
// account's balance, the journal row), the income list opened and shown in its
// middle against the bare statements that give the same rows (count and
// total, the block by LIMIT/OFFSET), and the monthly cross table against one
// GROUP BY.  Prints "ratio server-booking <median>", "ratio server-list-open",
// "ratio server-list-middle" and "ratio server-cross-table <median>".  With --account-server=ADDRESS it works
// on that server (a database of its own is made and dropped); without, it
// starts a throwaway server of its own (BenchServer).

#include "bench_support.h"
#include "bookkeeping/entry_service.h"
#include "data/database.h"
#include "data/program_state.h"
#include "reports/report_service.h"
#include "ui/query_table_model.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>
#include <stdexcept>

namespace {

constexpr int kRuns = 3;
const QString kBook = QStringLiteral("我的家庭账簿");
const QStringList kAccounts{QStringLiteral("现金"), QStringLiteral("工资卡")};
const QStringList kCategories{QStringLiteral("工资"), QStringLiteral("奖金"), QStringLiteral("利息")};

struct ServerBook {
    const BenchServer& server;
    QString name, address;
    std::unique_ptr<Database> db;
    ProgramState state;
    std::unique_ptr<TfrmDM> dm;

    ServerBook(const BenchServer& s, int n)
        : server(s), name(QStringLiteral("bench%1_%2").arg(QCoreApplication::applicationPid()).arg(n)),
          address(s.createDatabase(name))
    {
        Database::create(address);
        db = std::make_unique<Database>(address);
        state.CurrentBookName = kBook;
        state.TodayText = QStringLiteral("2026-01-01");
        state.EntrySortOrder = QStringLiteral("2");   // by date, then by entry
        dm = std::make_unique<TfrmDM>(*db, state);
        Transaction tx(*db);
        db->run(QStringLiteral("INSERT INTO SBook(BName,BDate) VALUES(?,'2016-01-01')"), {kBook});
        db->run(QStringLiteral("INSERT INTO SMRX(BName) VALUES(?)"), {kBook});
        dm->NewFamily(QStringLiteral("爸爸"));
        for (const QString& a : kAccounts)
            dm->NewAccount(a, QStringLiteral("爸爸"));
        for (const QString& c : kCategories)
            dm->mySaveNew(NameList::Income, c);
        tx.commit();
    }
    ~ServerBook()
    {
        dm.reset();
        db.reset();
        server.dropDatabase(name);
    }
};

EntryFields booking(int i)
{
    return {QDate(2016, 1, 1).addDays(i % 3650).toString(QStringLiteral("yyyy-MM-dd")), kCategories[i % kCategories.size()],
            Money::fromCents(100 + (qint64(i) * 7919) % 1000000).toPlain(), kAccounts[i % kAccounts.size()], QString(),
            QStringLiteral("爸爸"), QString()};
}

double serviceBookings(ServerBook& b, int n)
{
    QElapsedTimer timer;
    timer.start();
    Transaction tx(*b.db);
    EntryService service(*b.dm, EntryKind::Income);
    for (int i = 0; i < n; ++i)
        if (service.add(booking(i)))
            throw std::runtime_error("booking refused");
    tx.commit();
    return double(timer.nsecsElapsed()) / n;
}

// The floor: the three statements of a booking, prepared once, through the same driver.
double bareBookings(ServerBook& b, int n)
{
    QSqlDatabase c = b.db->connection();
    QSqlQuery record(c), balance(c), journal(c);
    record.prepare(QStringLiteral("INSERT INTO InTable(BName,IDate,IName,IMoney,AName,FName,Remark) VALUES(?,?,?,?,?,?,?) RETURNING ID"));
    balance.prepare(QStringLiteral("UPDATE SAccount SET AMoney=AMoney+? WHERE AName=? AND BName=? RETURNING AMoney"));
    journal.prepare(QStringLiteral("INSERT INTO UList(theDate,theType,Remark,theIn,theOut,AName,AMoney,FName,BName,theT,theID,theE)"
                                   " VALUES(?,?,?,?,0,?,?,?,?,'收入',?,'新增')"));
    std::vector<EntryFields> rows;
    for (int i = 0; i < n; ++i)
        rows.push_back(booking(i));
    QElapsedTimer timer;
    timer.start();
    QSqlQuery(c).exec(QStringLiteral("BEGIN ISOLATION LEVEL SERIALIZABLE"));
    for (const EntryFields& f : rows) {
        const qint64 cents = Money::parse(f.amount)->cents();
        const QString remark = f.remark.isNull() ? QStringLiteral("") : f.remark;   // text columns hold "", never NULL
        for (const QVariant& v : QVariantList{kBook, f.date, f.category, cents, f.account, f.member, remark})
            record.addBindValue(v);
        if (!record.exec() || !record.next())
            throw std::runtime_error(record.lastError().text().toStdString());
        const qint64 id = record.value(0).toLongLong();
        for (const QVariant& v : QVariantList{cents, f.account, kBook})
            balance.addBindValue(v);
        if (!balance.exec() || !balance.next())
            throw std::runtime_error(balance.lastError().text().toStdString());
        const qint64 after = balance.value(0).toLongLong();
        for (const QVariant& v : QVariantList{f.date, f.category, remark, cents, f.account, after, f.member, kBook, id})
            journal.addBindValue(v);
        if (!journal.exec())
            throw std::runtime_error(journal.lastError().text().toStdString());
    }
    QSqlQuery(c).exec(QStringLiteral("COMMIT"));
    return double(timer.nsecsElapsed()) / n;
}

double crossTable(Database& db)
{
    QElapsedTimer timer;
    timer.start();
    const CrossTableReport r = crossTableReport(db, kBook, crossTables()[0]);
    if (r.months.isEmpty())
        throw std::runtime_error("empty cross table");
    return double(timer.nsecsElapsed());
}

// The floor: one GROUP BY giving the same sums, every row read.
double bareGroupBy(Database& db)
{
    QElapsedTimer timer;
    timer.start();
    QSqlQuery q(db.connection());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT substr(IDate,1,7), IName, sum(IMoney) FROM InTable WHERE BName=? GROUP BY 1, 2"));
    q.addBindValue(kBook);
    if (!q.exec())
        throw std::runtime_error(q.lastError().text().toStdString());
    qint64 rows = 0;
    while (q.next())
        rows += q.value(2).toString().size() + q.value(0).toString().size() + q.value(1).toString().size();
    if (rows == 0)
        throw std::runtime_error("empty group by");
    return double(timer.nsecsElapsed());
}

// Opening the income list as its window does (count and total, the first
// rows), then, with `middle`, the rows in its middle: nanoseconds of each.
std::pair<double, double> listTimes(ServerBook& b, int rows)
{
    QElapsedTimer timer;
    timer.start();
    QueryTableModel model(*b.db);
    openIncomeList(model, *b.dm, rows);
    const double open = double(timer.nsecsElapsed());
    timer.restart();
    showRows(model, rows / 2);
    return {open, double(timer.nsecsElapsed())};
}

// The floor of the list: its rows by LIMIT/OFFSET (and for opening the count and total), every value read.
double bareList(Database& db, bool open, int offset)
{
    QElapsedTimer timer;
    timer.start();
    QSqlQuery q(db.connection());
    q.setForwardOnly(true);
    if (open) {
        q.prepare(QStringLiteral("SELECT count(*), sum(IMoney) FROM InTable WHERE BName=?"));
        q.addBindValue(kBook);
        if (!q.exec() || !q.next())
            throw std::runtime_error(q.lastError().text().toStdString());
    }
    q.prepare(QStringLiteral("SELECT ID, IDate, IName, IMoney, AName, FName, Remark FROM InTable WHERE BName=?"
                             " ORDER BY IDate, ID LIMIT ? OFFSET ?"));
    q.addBindValue(kBook);
    q.addBindValue(QueryTableModel::kBlock);
    q.addBindValue(offset / QueryTableModel::kBlock * QueryTableModel::kBlock);
    if (!q.exec())
        throw std::runtime_error(q.lastError().text().toStdString());
    QString text;
    while (q.next())
        for (int c = 0; c < 7; ++c)
            text = q.value(c).toString();
    return double(timer.nsecsElapsed());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        const BenchServer server(argc, argv);
        const int n = envOr("ACCOUNT_BENCH_ROWS", 20000);
        std::vector<double> bookRatios, crossRatios, bookNs, bareNs, crossNs, groupNs, openRatios, middleRatios;
        for (int run = 0; run < kRuns; ++run) {
            ServerBook service(server, run * 2), bare(server, run * 2 + 1);
            bookNs.push_back(serviceBookings(service, n));
            bareNs.push_back(bareBookings(bare, n));
            bookRatios.push_back(bookNs.back() / bareNs.back());
            crossNs.push_back(crossTable(*service.db));
            groupNs.push_back(bareGroupBy(*service.db));
            crossRatios.push_back(crossNs.back() / groupNs.back());
            const auto [open, middle] = listTimes(service, n);
            openRatios.push_back(open / bareList(*service.db, true, 0));
            middleRatios.push_back(middle / bareList(*service.db, false, n / 2));
        }
        std::printf("%d incomes in one transaction on the server: bare three writes %.0f ns/row, booking %.0f ns/row\n", n,
                    median(bareNs), median(bookNs));
        std::printf("ratio server-booking %.2f\n", median(bookRatios));
        std::printf("cross table over %d incomes: one GROUP BY %.1f ms, cross table %.1f ms\n", n, median(groupNs) / 1e6,
                    median(crossNs) / 1e6);
        std::printf("ratio server-cross-table %.2f\n", median(crossRatios));
        std::printf("ratio server-list-open %.2f\n", median(openRatios));
        std::printf("ratio server-list-middle %.2f\n", median(middleRatios));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "server_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
