// Executing 10,000 due plans in one run against the floor of the same work
// done bare: for each plan the record insert, the balance update, the journal
// insert and the plan's state, through the plain SQLite C API on the same
// file in the same run.  Prints "ratio plans_execute <median>" (target <= 10).

#include "bench_support.h"
#include "data/database.h"
#include "data/program_state.h"
#include "datagen/sample_book.h"
#include "plans/plan_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>

namespace {

// main expects every one of these plans to execute, with no failures.
int planCount() { return envOr("ACCOUNT_BENCH_PLANS", 10000); }

struct Fixture : BenchBook {
    // Today is fixed at 2030-01-01, after every plan date: dates are 2020-01-01 plus i % 3000
    // days, at most 2999 days on, in March 2028, so every plan is due.
    explicit Fixture(int plans) : BenchBook(QStringLiteral("db.hlx"), [](ProgramState& s) { s.TodayText = QStringLiteral("2030-01-01"); })
    {
        Transaction tx(*db);
        dm->NewFamily(QStringLiteral("爸爸"));
        for (const QString& a : sampleAccounts())
            dm->NewAccount(a, QStringLiteral("爸爸"));
        const QStringList incomes = sampleIncomeCategories(), expenses = sampleExpenseCategories(), accounts = sampleAccounts();
        for (const QString& c : incomes)
            dm->mySaveNew(NameList::Income, c);
        for (const QString& c : expenses)
            dm->mySaveNew(NameList::Expense, c);
        for (int i = 0; i < plans; ++i) {
            // Two of every three plans are income (i = 1, 2, 4, 5...), every third an expense;
            // names and accounts are taken round-robin from the sample lists.
            const bool income = i % 3 != 0;
            db->run(QStringLiteral("INSERT INTO UPlan(BName,PType,PDate,PName,PMoney,AName,FName,PState,Remark) VALUES(?,?,?,?,?,?,?,'否','')"),
                    {state.CurrentBookName, income ? QStringLiteral("收入") : QStringLiteral("支出"),
                     QDate(2020, 1, 1).addDays(i % 3000).toString(QStringLiteral("yyyy-MM-dd")),
                     income ? incomes[i % incomes.size()] : expenses[i % expenses.size()], 100 + (i * 7919) % 100000,
                     accounts[i % accounts.size()], QStringLiteral("爸爸")});
        }
        tx.commit();
    }
};

struct Stmt {
    sqlite3_stmt* s = nullptr;
    Stmt(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
    ~Stmt() { sqlite3_finalize(s); }
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which the callers rely on since they pass
    // toUtf8() temporaries that die at the end of the call.
    void text(int i, const QByteArray& v) { sqlite3_bind_text(s, i, v.constData(), int(v.size()), SQLITE_TRANSIENT); }
    void step()
    {
        // Any result but SQLITE_DONE aborts; reset lets the statement run again and keeps its
        // bindings, which is why every parameter is bound anew for each plan.
        if (sqlite3_step(s) != SQLITE_DONE) {
            std::fprintf(stderr, "%s\n", sqlite3_errmsg(sqlite3_db_handle(s)));
            std::abort();
        }
        sqlite3_reset(s);
    }
};

// The bare work of the run, rolled back afterwards so that the plans wait again.
double bareSeconds(Fixture& f, const QList<PlanRow>& plans)
{
    sqlite3* h = f.db->handle();
    QElapsedTimer timer;
    timer.start();
    // One IMMEDIATE transaction around all plans, with the COMMIT inside the timed span.
    sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    {
        Stmt state(h, "UPDATE UPlan SET PState='是' WHERE ID=?");
        Stmt in(h, "INSERT INTO InTable(BName,IDate,IName,IMoney,AName,FName,Remark) VALUES(?,?,?,?,?,?,?)");
        Stmt out(h, "INSERT INTO OutTable(BName,ODate,OName,OMoney,AName,FName,Remark) VALUES(?,?,?,?,?,?,?)");
        Stmt balance(h, "UPDATE SAccount SET AMoney=AMoney+? WHERE BName=? AND AName=?");
        // ?6 appears twice, and AMoney is read from SAccount by subquery, so the balance update
        // must step first for the journal to hold the balance after the plan.
        Stmt journal(h, "INSERT INTO UList(theDate,theType,Remark,theIn,theOut,AName,AMoney,FName,BName,theT,theID,theE) "
                        "VALUES(?1,?2,?3,?4,?5,?6,(SELECT AMoney FROM SAccount WHERE BName=?8 AND AName=?6),?7,?8,?9,?10,'新增')");
        const QByteArray book = f.state.CurrentBookName.toUtf8();
        for (const PlanRow& p : plans) {
            const bool income = p.type == QStringLiteral("收入");
            sqlite3_bind_int64(state.s, 1, p.id);
            state.step();
            Stmt& record = income ? in : out;
            record.text(1, book);
            record.text(2, p.date.toUtf8());
            record.text(3, p.name.toUtf8());
            sqlite3_bind_int64(record.s, 4, p.amount.cents());
            record.text(5, p.account.toUtf8());
            record.text(6, p.member.toUtf8());
            record.text(7, p.remark.toUtf8());
            record.step();
            // Taken right after the record insert; it becomes theID, pairing the journal row with
            // the InTable or OutTable row named in theT.
            const sqlite3_int64 id = sqlite3_last_insert_rowid(h);
            // Income adds the amount to the account; an expense subtracts it.
            sqlite3_bind_int64(balance.s, 1, income ? p.amount.cents() : -p.amount.cents());
            balance.text(2, book);
            balance.text(3, p.account.toUtf8());
            balance.step();
            journal.text(1, p.date.toUtf8());
            journal.text(2, p.name.toUtf8());
            journal.text(3, p.remark.toUtf8());
            sqlite3_bind_int64(journal.s, 4, income ? p.amount.cents() : 0);
            sqlite3_bind_int64(journal.s, 5, income ? 0 : p.amount.cents());
            journal.text(6, p.account.toUtf8());
            journal.text(7, p.member.toUtf8());
            journal.text(8, book);
            journal.text(9, income ? "InTable" : "OutTable");
            sqlite3_bind_int64(journal.s, 10, id);
            journal.step();
        }
    }
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    const double seconds = timer.nsecsElapsed() / 1e9;
    // Back to waiting plans and untouched balances for the measured run.
    sqlite3_exec(h, "UPDATE UPlan SET PState='否'; DELETE FROM InTable; DELETE FROM OutTable; DELETE FROM UList; "
                    "UPDATE SAccount SET AMoney=0;", nullptr, nullptr, nullptr);
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int n = planCount();
    std::vector<double> ratios;
    for (int run = 0; run < 5; ++run) {
        Fixture f(n);
        PlanService plans(*f.dm);
        const QList<PlanRow> due = plans.rows(plans.dueBy(f.state.TodayText));
        // The bare floor runs first and resets the plans, so the measured run executes the same
        // due list.
        const double bare = bareSeconds(f, due);
        QElapsedTimer timer;
        timer.start();
        int steps = 0;
        // The progress callback is counted to check that it fires once per plan.
        const PlanRunResult r = plans.execute(due, f.state.TodayText, [&](int) { ++steps; });
        const double ours = timer.nsecsElapsed() / 1e9;
        // Any shortfall, failure or missed progress step ends the bench with exit code 1 before a
        // ratio is formed.
        if (r.executed != n || !r.failures.isEmpty() || steps != n) {
            std::fprintf(stderr, "run %d: executed %d of %d, %d failures\n", run, r.executed, n, int(r.failures.size()));
            return 1;
        }
        std::printf("run %d: %d plans executed in %.3f s, bare %.3f s\n", run, n, ours, bare);
        // For example 2.4 s against a bare 0.3 s gives 8.0.
        ratios.push_back(ours / bare);
    }
    std::printf("ratio plans_execute %.2f\n", median(ratios));
    return 0;
}
