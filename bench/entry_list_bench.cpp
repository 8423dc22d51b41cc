// Opening the income list on a book with a million incomes: the grid model's
// first rows plus the count and total labels, against the bare count and sum
// statements alone (the floor).  Target: at most 2 times the floor.

#include "data/program_state.h"
#include "bookkeeping/entry_service.h"
#include "data/database.h"
#include "ui/query_table_model.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>

namespace {

struct MillionIncomes {
    QTemporaryDir dir;
    std::unique_ptr<Database> db;
    ProgramState state;
    std::unique_ptr<TfrmDM> dm;

    MillionIncomes()
    {
        const char* env = std::getenv("ACCOUNT_BENCH_ROWS");
        const int rows = env ? std::atoi(env) : 1000000;
        const QString path = dir.filePath(QStringLiteral("db.hlx"));
        Database::create(path);
        db = std::make_unique<Database>(path);
        state.CurrentBookName = QStringLiteral("我的家庭账簿");
        dm = std::make_unique<TfrmDM>(*db, state);
        Transaction tx(*db);
        const QString sql = QStringLiteral("INSERT INTO InTable(BName,IDate,IName,IMoney,AName,FName,Remark) VALUES(?,?,?,?,?,?,?)");
        const QStringList cats = {QStringLiteral("工资"), QStringLiteral("奖金"), QStringLiteral("分红")};
        for (int i = 0; i < rows; ++i)
            db->run(sql, {state.CurrentBookName, QDate(2016, 1, 1).addDays(i % 3650).toString(QStringLiteral("yyyy-MM-dd")),
                          cats[i % 3], qint64(100 + (i * 7919) % 1000000), QStringLiteral("现金"), QStringLiteral("爸爸"),
                          QString()});
        tx.commit();
    }
};

MillionIncomes& book()
{
    static MillionIncomes b;
    return b;
}

double listNs = 0, floorNs = 0;

void OpenIncomeList(benchmark::State& st)
{
    MillionIncomes& b = book();
    EntryService income(*b.dm, EntryKind::Income);
    const ListCondition all;
    for (auto _ : st) {
        QElapsedTimer timer;
        timer.start();
        QueryTableModel model(*b.db);
        model.setMoneyColumns({QStringLiteral("金额")});
        model.setQuery(income.listSql(all), income.listParams(all));
        QString first;
        for (int r = 0; r < 100; ++r)
            first = model.index(r, 3).data().toString();
        const auto summary = income.summary(all);
        benchmark::DoNotOptimize(first);
        benchmark::DoNotOptimize(summary.total);
        listNs = double(timer.nsecsElapsed());
    }
}

void BareCountAndSum(benchmark::State& st)
{
    MillionIncomes& b = book();
    for (auto _ : st) {
        QElapsedTimer timer;
        timer.start();
        const QVariant n = b.db->scalar(QStringLiteral("SELECT count(*) FROM InTable WHERE BName=?"), {b.state.CurrentBookName});
        const QVariant s = b.db->scalar(QStringLiteral("SELECT sum(IMoney) FROM InTable WHERE BName=?"), {b.state.CurrentBookName});
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(s);
        floorNs = double(timer.nsecsElapsed());
    }
}

} // namespace

BENCHMARK(BareCountAndSum)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenIncomeList)->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    book();   // the data is made once, outside the measurements
    benchmark::RunSpecifiedBenchmarks();
    if (listNs > 0 && floorNs > 0) {
        const double ratio = listNs / floorNs;
        std::printf("income list open / bare count and sum: %.2f (target <= 2) %s\n", ratio, ratio <= 2 ? "OK" : "OVER TARGET");
    }
    benchmark::Shutdown();
    return 0;
}
