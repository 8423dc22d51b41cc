// What both engines must do alike: a commit that fails is a failure, names
// compare and sort by one rule.  Runs on a data file and, with
// --account-server=ADDRESS, on a server.

#include "support/qstring_print.h"
#include "support/test_database.h"
#include "ui/action_guard.h"
#include "support/scripted_messages.h"

#include "data/dialect.h"
#include "masterdata/account_service.h"

#include <gtest/gtest.h>

namespace {

bool onServer() { return !testServer().isEmpty(); }

} // namespace

// Two serializable transactions that each read what the other writes (write
// skew): the other program commits first, so the server can only refuse this
// action at its COMMIT.  That refusal is a collision like any other: the
// whole action runs again and its row is there exactly once.
TEST(Commit, ACommitTheServerRefusesRunsTheWholeActionAgain)
{
    if (!onServer())
        GTEST_SKIP() << "a file takes its write lock before the action reads";
    TestDatabase t;
    Database& db = t.db();
    Database other(t.path());
    int attempts = 0;
    db.runAction([&] {
        ++attempts;
        Transaction tx(db);
        db.scalar(QStringLiteral("SELECT count(*) FROM SFamily WHERE BName=?"), {QStringLiteral("家庭账簿")});
        db.run(QStringLiteral("INSERT INTO UThing(BName,TDate,FName,Title,Detail,Summary) VALUES(?,?,?,?,?,?)"),
               {QStringLiteral("家庭账簿"), QStringLiteral("2024-05-01"), QStringLiteral("爸爸"), QStringLiteral("只写一次"),
                QString(), QString()});
        if (attempts == 1) {
            Transaction otx(other);
            other.scalar(QStringLiteral("SELECT count(*) FROM UThing WHERE BName=?"), {QStringLiteral("家庭账簿")});
            other.run(QStringLiteral("INSERT INTO SFamily(FName,BName) VALUES(?,?)"),
                      {QStringLiteral("妈妈"), QStringLiteral("家庭账簿")});
            otx.commit();
        }
        tx.commit();
    });
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM UThing WHERE Title=?"), {QStringLiteral("只写一次")}).toInt(), 1);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM SFamily WHERE FName=?"), {QStringLiteral("妈妈")}).toInt(), 1);
    EXPECT_FALSE(db.inTransaction());
}

// A window's action goes through the same retry as every other action: a
// collision runs it again whole, and one that keeps colliding is refused
// with the message, nothing of it written.
TEST(Commit, AWindowsActionThatCollidesRunsAgainThenIsRefused)
{
    if (!onServer())
        GTEST_SKIP() << "collisions are the server's";
    TestDatabase t;
    Database& db = t.db();
    ScriptedMessageService messages;
    int attempts = 0;
    auto collide = [&] {
        ++attempts;
        Transaction tx(db);
        db.run(QStringLiteral("INSERT INTO UThing(BName,TDate,FName,Title,Detail,Summary) VALUES('家庭账簿','2024-05-01','爸爸','碰撞','','')"));
        throw DbError(serverConflictMessage(), false, true);
    };
    EXPECT_FALSE(guardAction(messages, nullptr, collide));
    EXPECT_EQ(attempts, Database::kActionAttempts);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.last().text, serverConflictMessage());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM UThing")).toInt(), 0);

    attempts = 0;
    EXPECT_TRUE(guardAction(messages, nullptr, [&] {
        if (++attempts < 3)
            throw DbError(serverConflictMessage(), false, true);
    }));
    EXPECT_EQ(attempts, 3);
    EXPECT_EQ(messages.shown.size(), 1);
}

// A failed COMMIT other than a collision is a failure: the action is not
// run again and nothing of it is there.
TEST(Commit, ACommitRefusedForAnotherReasonIsAFailure)
{
    if (!onServer())
        GTEST_SKIP() << "a deferred constraint checked at commit is the server's";
    TestDatabase t;
    Database& db = t.db();
    db.execScript(QStringLiteral(
        "CREATE FUNCTION refuse_at_commit() RETURNS trigger LANGUAGE plpgsql AS $f$"
        " BEGIN RAISE EXCEPTION 'refused at commit' USING ERRCODE = '23514'; END $f$;"
        "CREATE CONSTRAINT TRIGGER refuse_at_commit AFTER INSERT ON uthing DEFERRABLE INITIALLY DEFERRED"
        " FOR EACH ROW EXECUTE FUNCTION refuse_at_commit();"));
    int attempts = 0;
    try {
        db.runAction([&] {
            ++attempts;
            Transaction tx(db);
            db.run(QStringLiteral("INSERT INTO UThing(BName,TDate,FName,Title,Detail,Summary) VALUES('家庭账簿','2024-05-01','爸爸','不留下','','')"));
            tx.commit();
        });
        ADD_FAILURE() << "the refused commit was taken as saved";
    } catch (const DbError& e) {
        EXPECT_FALSE(e.conflict());
        EXPECT_TRUE(e.message().contains(QStringLiteral("refused at commit"))) << e.message().toStdString();
    }
    EXPECT_EQ(attempts, 1);
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM UThing")).toInt(), 0);
}

namespace {

// Makes the server plan even a small statement in parallel, as it does on
// its own for a large book.
void forceParallelPlans(Database& db)
{
    db.execScript(QStringLiteral("SET parallel_setup_cost = 0; SET parallel_tuple_cost = 0;"
                                 " SET min_parallel_table_scan_size = 0; SET max_parallel_workers_per_gather = 2"));
    try {
        db.execScript(QStringLiteral("SET debug_parallel_query = on"));
    } catch (const DbError&) {
        db.execScript(QStringLiteral("SET force_parallel_mode = on"));   // its name before PostgreSQL 16
    }
}

} // namespace

// Names sorted in GBK order (a character GBK lacks counting as "?") also in a
// parallel plan, on a new database and on one an earlier build made (whose
// GBK functions claimed to be safe in parallel workers).
TEST(GbkOrder, NamesSortInGbkOrderInParallelPlans)
{
    if (!onServer())
        GTEST_SKIP() << "parallel plans are the server's";
    for (const bool earlierBuild : {false, true}) {
        SCOPED_TRACE(earlierBuild ? "a database of the earlier build" : "a new database");
        TestDatabase t;
        for (const char* name : {"支付宝", "现金", "🙂卡", "abc"})
            writeOnce(t.db(), QStringLiteral("INSERT INTO UList(BName, AName) VALUES('家庭账簿', ?)"), {QString::fromUtf8(name)});
        if (earlierBuild)
            t.db().execScript(QStringLiteral("ALTER FUNCTION gbk_key(text) PARALLEL SAFE; ALTER FUNCTION gbk_char(text) PARALLEL SAFE"));
        Database db(t.path());
        db.addMissingTables();   // what the program does when it opens a book database
        forceParallelPlans(db);
        EXPECT_EQ(joinedRows(db, QStringLiteral("SELECT AName FROM UList WHERE BName = ? ORDER BY AName COLLATE GBK"),
                             {QStringLiteral("家庭账簿")}),
                  QStringLiteral("🙂卡,abc,现金,支付宝"));
    }
}

// A book database an earlier build made lacks the later tables and indexes:
// the program's opening adds them in one go, and the check of such a book
// before it is opened names only what is really wrong.
TEST(Upgrade, AnEarlierServerBookGainsTheLaterTablesAndIndexesWhenOpened)
{
    if (!onServer())
        GTEST_SKIP() << "a data file gains them through its own check";
    TestDatabase t;
    t.db().execScript(QStringLiteral("DROP TABLE Budget; DROP TABLE BudgetNotice; DROP INDEX UList_BName_AName_theDate"));
    {
        Database before(t.path());
        const QStringList problems = before.check();
        EXPECT_FALSE(problems.join(u'\n').contains(QStringLiteral("budget"), Qt::CaseInsensitive)) << problems.join(u'\n').toStdString();
        EXPECT_TRUE(problems.contains(QStringLiteral("缺少索引 ulist_bname_aname_thedate"))) << problems.join(u'\n').toStdString();
    }
    Database db(t.path());
    db.addMissingTables();   // what the program does when it opens a book database
    EXPECT_EQ(db.check(), QStringList());
    {
        Transaction tx(db);
        db.run(QStringLiteral("INSERT INTO Budget(BName,theT,theType,FName,theMonth,BMoney) VALUES(?,?,?,?,?,?)"),
               {QStringLiteral("家庭账簿"), QStringLiteral("OutD"), QStringLiteral("食品"), QString(), QStringLiteral("2024-05"), 60000});
        tx.commit();
    }
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM Budget")).toInt(), 1);
}

// One name rule on both engines: letter case is ignored for ASCII letters
// only.  Names that differ in the case of a full-width, accented or Greek
// letter are two accounts, each with its own balance; an ASCII variant finds
// the account it names.  On a server book an earlier build made (citext,
// which folds every letter) the rule holds once the program has opened it.
TEST(NameRule, LetterCaseIsIgnoredForAsciiLettersOnly)
{
    const struct {
        const char* first;
        const char* second;
        bool one;
    } cases[] = {
        {"Visa卡", "VISA卡", true},
        {"Ａ卡", "ａ卡", false},   // full-width letters
        {"Σ基金", "σ基金", false},
        {"École", "école", false},
    };
    for (const bool earlierBuild : {false, true}) {
        if (earlierBuild && !onServer())
            continue;
        SCOPED_TRACE(earlierBuild ? "a server book of the earlier build" : "a new book");
        TestDatabase t;
        if (earlierBuild) {
            t.db().execScript(QStringLiteral(
                "CREATE EXTENSION IF NOT EXISTS citext; DROP INDEX SAccount_BName_AName; DROP INDEX UList_BName_AName_theDate;"
                " ALTER TABLE SAccount ALTER COLUMN AName TYPE citext; ALTER TABLE UList ALTER COLUMN AName TYPE citext;"
                " CREATE INDEX SAccount_BName_AName ON SAccount(BName, AName);"
                " CREATE INDEX UList_BName_AName_theDate ON UList(BName, AName, theDate, theIn, theOut)"));
        }
        Database db(t.path());
        db.addMissingTables();   // what the program does when it opens a book database
        if (onServer())
            EXPECT_FALSE(db.exists(Dialect::caseFoldingNameColumnsQuery()));
        EXPECT_EQ(db.check(), QStringList());
        TfrmDM dm(db, t.state());
        AccountService accounts(dm);
        for (const auto& c : cases) {
            const QString first = QString::fromUtf8(c.first), second = QString::fromUtf8(c.second);
            SCOPED_TRACE(second.toStdString());
            const std::optional<Refusal> added = accounts.add({0, "现金", "爸爸", first, "100", ""});
            ASSERT_FALSE(added.has_value()) << added->message.toStdString();
            const std::optional<Refusal> refused = accounts.add({0, "现金", "爸爸", second, "7", ""});
            EXPECT_EQ(refused.has_value(), c.one);
            auto balanceOf = [&](const QString& name) {
                return db.scalar(QStringLiteral("SELECT AMoney FROM SAccount WHERE BName='家庭账簿' AND AName=?"), {name}).toLongLong();
            };
            auto rows = [&](const QString& name) {
                return db.scalar(QStringLiteral("SELECT count(*) FROM UList WHERE BName='家庭账簿' AND AName=?"), {name}).toInt();
            };
            EXPECT_EQ(balanceOf(first), 10000);
            EXPECT_EQ(balanceOf(second), c.one ? 10000 : 700);
            EXPECT_EQ(rows(second), c.one ? rows(first) : 1);
        }
        EXPECT_EQ(db.check(), QStringList());
    }
}
