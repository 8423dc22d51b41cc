// Fault trial: every user action, with a failure forced at each of its writes
// in turn, leaves the data file exactly as it was, and the next action works.

#include "support/qstring_print.h"
#include "support/test_database.h"
#include "support/trial_actions.h"

#include "books/book_check_service.h"

#include <gtest/gtest.h>

namespace {

// A failure at the k-th row any statement writes (k = 0: none).  Temporary
// triggers on every table of the file count the writes.
void armFaults(Database& db)
{
    db.execScript(QStringLiteral("CREATE TEMP TABLE fault(n INTEGER, k INTEGER); INSERT INTO fault VALUES(0,0);"));
    QStringList tables;
    QSqlQuery& q = db.run(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'"));
    while (q.next())
        tables << q.value(0).toString();
    q.finish();
    for (const QString& table : tables)
        for (const char* op : {"INSERT", "UPDATE", "DELETE"})
            db.execScript(QStringLiteral("CREATE TEMP TRIGGER fault_%1_%2 BEFORE %2 ON main.%1 BEGIN"
                                         " UPDATE fault SET n=n+1;"
                                         " SELECT RAISE(ABORT, 'forced failure') FROM fault WHERE n=k; END;")
                              .arg(table, QLatin1String(op)));
}

void failAt(Database& db, int k)
{
    db.execScript(QStringLiteral("UPDATE fault SET n=0, k=%1").arg(k));
}

TEST(FaultTrial, AFailureAtAnyWriteOfAnyActionLeavesTheFileAsItWas)
{
    TestDatabase t;
    prepareTrialBook(t.dm());
    armFaults(t.db());
    unsigned seed = 1;
    for (const TrialAction& action : trialActions()) {
        // How many rows the action writes, learnt inside a guard that is then
        // abandoned; a choice that writes nothing (an empty day) gives way to the next.
        int writes = 0;
        for (int tries = 0; writes == 0 && tries < 20; ++tries, ++seed) {
            failAt(t.db(), 0);
            Transaction probe(t.db());
            std::mt19937 rng(seed);
            action.run(t.dm(), rng);
            writes = t.db().scalar(QStringLiteral("SELECT n FROM fault")).toInt();
        }
        --seed;
        ASSERT_GT(writes, 0) << action.name;
        for (int k = 1; k <= writes; ++k) {
            const QString before = t.dump();
            failAt(t.db(), k);
            std::mt19937 rng(seed);
            EXPECT_THROW(action.run(t.dm(), rng), DbError) << action.name << " write " << k;
            ASSERT_EQ(t.dump(), before) << action.name << " failing at write " << k << " of " << writes;
        }
        // Then the same action goes through.
        failAt(t.db(), 0);
        std::mt19937 rng(seed++);
        action.run(t.dm(), rng);
        ASSERT_EQ(BookCheckService(t.db()).check(), QStringList()) << action.name;
    }
}

} // namespace
