// Trials of the shared family book: several separate programs (the real main
// window, offscreen, see shared_book_program.cpp) on one server book at once.
// Each books, edits, deletes and repays through the windows and says what it
// saved; afterwards the book is read from outside and must hold exactly that:
// every record with its amount and accounts, every balance the naive sum of
// the reported saves, the book check clean, and every program saw the others'
// incomes in its open list.  A program killed while it books leaves nothing
// half-written; a server restart under working programs loses nothing they
// reported saved.  Server runs only (CTest "server:").
// ACCOUNT_SHARED_TRIAL_PROGRAMS ("2,4") and ACCOUNT_SHARED_TRIAL_ACTIONS run more.

#include "support/qstring_print.h"
#include "support/test_database.h"

#include "books/book_check_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <random>

namespace {

const QStringList kAccounts{QStringLiteral("现金"), QStringLiteral("银行卡"), QStringLiteral("支付宝")};

// How long another program may take to show an income in its open list before
// the trial counts it as not seen live (the aim is about a second; this is the
// limit under a loaded test machine).
constexpr qint64 kSeenWithinMs = 5000;

struct Record {
    QString kind;
    QString owner;
    qint64 cents = 0;
    QString account, target;
    qint64 repaid = 0;     // a debt's repayments
    qint64 savedAt = 0;
};

// One program of the trial, with everything it printed.
struct Program {
    QString tag;
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    QByteArray out;
    QList<QStringList> lines;   // "<ms> <event> ..." split at spaces
    qint64 readyAt = 0;

    void read()
    {
        out += process->readAllStandardOutput();
        qsizetype end;
        while ((end = out.indexOf('\n')) >= 0) {
            const QStringList f = QString::fromUtf8(out.left(end)).split(u' ');
            out.remove(0, end + 1);
            if (f.size() >= 2 && f[1] == QLatin1String("ready"))
                readyAt = f[0].toLongLong();
            lines << f;
        }
    }
    bool said(const char* event) const
    {
        return std::any_of(lines.begin(), lines.end(), [event](const QStringList& f) { return f.value(1) == QLatin1String(event); });
    }
    int count(const QStringList& events) const
    {
        return int(std::count_if(lines.begin(), lines.end(), [&](const QStringList& f) { return events.contains(f.value(1)); }));
    }
};

const QString kBook = QStringLiteral("共享账簿");

struct Trial {
    QString address;
    std::unique_ptr<Database> book;
    std::vector<Program> programs;

    // The trial's book, with a member, three accounts and a category of each
    // kind, in an empty database (a new one on the run's server by default).
    explicit Trial(QString where = createServerDatabase()) : address(std::move(where))
    {
        Database::create(address);
        book = std::make_unique<Database>(address);
        ProgramState state;
        state.CurrentBookName = kBook;
        TfrmDM dm(*book, state);
        Transaction tx(*book);
        book->run(QStringLiteral("INSERT INTO SBook(BName,BPass,BDate,Remark,thePX,theJZPX) VALUES(?,'','2024-01-01','',5,3)"), {kBook});
        book->run(QStringLiteral("INSERT INTO SMRX(BName) VALUES(?)"), {kBook});
        dm.NewFamily(QStringLiteral("爸爸"));
        for (const QString& a : kAccounts)
            dm.NewAccount(a, QStringLiteral("爸爸"));
        dm.mySaveNew(NameList::Income, QStringLiteral("工资"));
        dm.mySaveNew(NameList::Expense, QStringLiteral("食品"));
        tx.commit();
    }

    void start(int n, int actions, const QString& mode = {})
    {
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/shared_book_program");
        std::mt19937 rng(std::random_device{}());
        for (int i = 0; i < n; ++i) {
            Program& p = programs.emplace_back();
            p.tag = QStringLiteral("P%1").arg(programs.size());
            const unsigned seed = rng();
            QStringList args{address, kBook, p.tag, QString::number(seed), QString::number(actions)};
            if (!mode.isEmpty())
                args << mode;
            std::printf("%s: seed %u\n", qPrintable(p.tag), seed);
            p.process->start(program, args);
            ASSERT_TRUE(p.process->waitForStarted()) << program.toStdString();
        }
    }

    // Reads what the programs print until `done` holds for all of them (or a
    // program ends or the time is up: the test fails).
    void until(const std::function<bool(Program&)>& done, int seconds = 300)
    {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            bool all = true;
            for (Program& p : programs) {
                if (p.process->state() == QProcess::Running)
                    p.process->waitForReadyRead(20);
                p.read();
                if (done(p))
                    continue;
                all = false;
                ASSERT_EQ(p.process->state(), QProcess::Running)
                    << p.tag.toStdString() << " ended early: " << p.process->readAllStandardError().toStdString();
            }
            if (all)
                return;
            ASSERT_LT(clock.elapsed(), seconds * 1000) << "the programs did not finish in time";
        }
    }

    // Gives the last bookings time to reach every open list: reads until each
    // program has shown every income the others reported, or a few seconds passed.
    void settle()
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kSeenWithinMs) {
            const QMap<QString, Record> records = ledger();
            bool all = true;
            for (Program& p : programs) {
                p.process->waitForReadyRead(20);
                p.read();
                for (auto r = records.begin(); r != records.end() && all; ++r)
                    if (r->kind == QLatin1String("income") && r->owner != p.tag)
                        all = std::any_of(p.lines.begin(), p.lines.end(), [&](const QStringList& f) {
                            return f.value(1) == QLatin1String("seen") && QStringLiteral("income ") + f.value(3) == r.key();
                        });
            }
            if (all)
                return;
        }
    }

    void quitAll()
    {
        for (Program& p : programs) {
            if (p.process->state() != QProcess::Running)
                continue;
            p.process->write("quit\n");
            p.process->closeWriteChannel();
        }
        for (Program& p : programs) {
            if (p.process->state() == QProcess::Running) {
                EXPECT_TRUE(p.process->waitForFinished(60000)) << p.tag.toStdString();
            }
            p.read();
            const QByteArray err = p.process->readAllStandardError();
            if (p.process->exitStatus() == QProcess::NormalExit) {
                EXPECT_EQ(p.process->exitCode(), 0) << p.tag.toStdString() << ": " << err.toStdString();
            }
        }
    }

    // The records the programs said they left, keyed by "kind id"; the
    // refused bookings' marks.
    QMap<QString, Record> ledger(QStringList* refusedMarks = nullptr) const
    {
        QMap<QString, Record> records;
        int repayments = 0;
        for (const Program& p : programs)
            for (const QStringList& f : p.lines) {
                const QString event = f.value(1);
                if (event == QLatin1String("saved") || event == QLatin1String("edited")) {
                    Record& r = records[f[2] + u' ' + f[3]];
                    r.kind = f[2];
                    r.owner = p.tag;
                    r.cents = f[4].toLongLong();
                    r.account = f[5];
                    r.target = f[6] == QLatin1String("-") ? QString() : f[6];
                    if (event == QLatin1String("saved"))
                        r.savedAt = f[0].toLongLong();
                } else if (event == QLatin1String("deleted")) {
                    records.remove(f[2] + u' ' + f[3]);
                } else if (event == QLatin1String("repaid")) {
                    records[QStringLiteral("debt ") + f[2]].repaid += f[3].toLongLong();
                    // The repayment leaves from its own account: kept as a record of its own.
                    Record& out = records[QStringLiteral("repayment %1 %2").arg(p.tag, f[0]) + u' ' + QString::number(++repayments)];
                    out.kind = QStringLiteral("repayment");
                    out.cents = f[3].toLongLong();
                    out.account = f[4];
                } else if (event == QLatin1String("refused") && refusedMarks && f.size() > 3 && f[3].startsWith(u'#')) {
                    *refusedMarks << f[3];
                }
            }
        return records;
    }
};

// The book's records of every kind, keyed and written as the ledger is.
QMap<QString, QString> bookRecords(Database& db)
{
    QMap<QString, QString> rows;
    const struct { const char* kind; const char* sql; } tables[] = {
        {"income", "SELECT ID, IMoney, AName, '' FROM InTable"},
        {"expense", "SELECT ID, OMoney, AName, '' FROM OutTable"},
        {"transfer", "SELECT ID, CMoney, OldN, NewN FROM ChangeT"},
        {"debt", "SELECT ID, BMoney + RMoney, AName, RMoney FROM Borrow"},
    };
    for (const auto& table : tables) {
        QSqlQuery& q = db.run(QString::fromLatin1(table.sql));
        while (q.next())
            rows[QStringLiteral("%1 %2").arg(QLatin1String(table.kind)).arg(q.value(0).toLongLong())] =
                QStringLiteral("%1 %2 %3").arg(q.value(1).toLongLong()).arg(q.value(2).toString(), q.value(3).toString());
        q.finish();
    }
    return rows;
}

// Where the book and the reports part: "key: book …, reported …".
template <class Value>
QStringList differences(const QMap<QString, Value>& book, const QMap<QString, Value>& reported)
{
    QStringList found;
    QStringList keys = book.keys() + reported.keys();
    keys.removeDuplicates();
    for (const QString& k : keys)
        if (!book.contains(k) || !reported.contains(k) || book[k] != reported[k])
            found << QStringLiteral("%1: book %2, reported %3")
                         .arg(k, book.contains(k) ? QVariant(book[k]).toString() : QStringLiteral("none"),
                              reported.contains(k) ? QVariant(reported[k]).toString() : QStringLiteral("none"));
    return found;
}

QString written(const Record& r)
{
    return QStringLiteral("%1 %2 %3").arg(r.cents).arg(r.account, r.kind == QLatin1String("debt") ? QString::number(r.repaid) : r.target);
}

// Each account's balance as the naive sum of what the programs reported.
QMap<QString, qint64> expectedBalances(const QMap<QString, Record>& records)
{
    QMap<QString, qint64> balance;
    for (const QString& a : kAccounts)
        balance[a] = 0;
    for (const Record& r : records) {
        if (r.kind == QLatin1String("income") || r.kind == QLatin1String("debt"))
            balance[r.account] += r.cents;
        else if (r.kind == QLatin1String("expense") || r.kind == QLatin1String("repayment"))
            balance[r.account] -= r.cents;
        else if (r.kind == QLatin1String("transfer")) {
            balance[r.account] -= r.cents;
            balance[r.target] += r.cents;
        }
    }
    return balance;
}

QMap<QString, qint64> bookBalances(Database& db)
{
    QMap<QString, qint64> balance;
    QSqlQuery& q = db.run(QStringLiteral("SELECT AName, AMoney FROM SAccount"));
    while (q.next())
        balance[q.value(0).toString()] = q.value(1).toLongLong();
    q.finish();
    return balance;
}

// The book read from outside holds exactly what the programs reported: the
// book check is clean, every record with its amount and accounts, every
// balance the naive sum, nothing of a refused booking; and every action ended
// in one report.
void expectTheBookAsReported(Trial& trial, int actions, int n)
{
    Database& db = *trial.book;
    EXPECT_EQ(BookCheckService(db).check(), QStringList());
    QStringList refusedMarks;
    const QMap<QString, Record> records = trial.ledger(&refusedMarks);
    QMap<QString, QString> expected;
    for (auto r = records.begin(); r != records.end(); ++r)
        if (r->kind != QLatin1String("repayment"))
            expected[r.key()] = written(*r);
    EXPECT_EQ(differences(bookRecords(db), expected), QStringList());
    EXPECT_EQ(differences(bookBalances(db), expectedBalances(records)), QStringList());
    for (const QString& mark : refusedMarks)
        for (const char* table : {"InTable", "OutTable", "ChangeT", "Borrow"})
            EXPECT_FALSE(db.exists(QStringLiteral("SELECT 1 FROM %1 WHERE Remark LIKE ?").arg(QLatin1String(table)), {mark + u'%'}))
                << "refused, but written: " << mark.toStdString();
    int saved = 0, refused = 0;
    for (const Program& p : trial.programs) {
        EXPECT_EQ(p.count({"saved", "edited", "deleted", "repaid", "refused"}), actions) << p.tag.toStdString();
        saved += p.count({"saved", "edited", "deleted", "repaid"});
        refused += p.count({"refused"});
        for (const QStringList& f : p.lines)
            if (f.value(1) == QLatin1String("refused"))
                std::printf("%s: %s\n", qPrintable(p.tag), qPrintable(f.mid(1).join(u' ')));
    }
    EXPECT_GT(saved, 0);
    std::printf("%d programs: %d actions saved, %d refused\n", n, saved, refused);
}

int actionsPerProgram()
{
    return qEnvironmentVariableIsSet("ACCOUNT_SHARED_TRIAL_ACTIONS") ? qEnvironmentVariableIntValue("ACCOUNT_SHARED_TRIAL_ACTIONS") : 25;
}

class SharedBookTrial : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureQtApp();
        if (testServer().isEmpty())
            GTEST_SKIP() << "a trial of programs on a server book";
    }
};

TEST_F(SharedBookTrial, ProgramsOnOneBookSeeEachOtherAndLoseNothing)
{
    QList<int> counts{2, 4};
    if (const QString given = qEnvironmentVariable("ACCOUNT_SHARED_TRIAL_PROGRAMS"); !given.isEmpty()) {
        counts.clear();
        for (const QString& n : given.split(u','))
            counts << n.toInt();
    }
    const int actions = actionsPerProgram();
    for (int n : counts) {
        SCOPED_TRACE(n);
        Trial trial;
        trial.start(n, actions);
        trial.until([](Program& p) { return p.said("finished"); });
        trial.settle();
        trial.quitAll();
        if (HasFatalFailure())
            return;

        const QMap<QString, Record> records = trial.ledger();
        expectTheBookAsReported(trial, actions, n);
        // Each program's open list showed the others' incomes, soon after they were saved.
        QList<qint64> delays;
        for (const Program& p : trial.programs) {
            QMap<qint64, qint64> seenAt;
            for (const QStringList& f : p.lines)
                if (f.value(1) == QLatin1String("seen"))
                    seenAt[f[3].toLongLong()] = f[0].toLongLong();
            for (auto r = records.begin(); r != records.end(); ++r) {
                if (r->kind != QLatin1String("income") || r->owner == p.tag || r->savedAt < p.readyAt)
                    continue;
                const qint64 id = r.key().section(u' ', 1).toLongLong();
                ASSERT_TRUE(seenAt.contains(id)) << p.tag.toStdString() << " never showed income " << id << " of " << r->owner.toStdString();
                const qint64 delay = std::max<qint64>(0, seenAt[id] - r->savedAt);
                EXPECT_LE(delay, kSeenWithinMs) << p.tag.toStdString() << " showed income " << id << " late";
                delays << delay;
            }
        }
        ASSERT_FALSE(delays.isEmpty());
        std::sort(delays.begin(), delays.end());
        std::printf("%d programs: %lld incomes seen by the others, median %lld ms, slowest %lld ms\n",
                    n, static_cast<long long>(delays.size()), static_cast<long long>(delays[delays.size() / 2]),
                    static_cast<long long>(delays.last()));
    }
}

TEST_F(SharedBookTrial, AProgramKilledWhileBookingLeavesNothingHalfWritten)
{
    Trial trial;
    trial.start(1, actionsPerProgram());
    trial.start(1, 1000, QStringLiteral("book-only"));
    Program& victim = trial.programs[1];
    // Killed at some moment of its work, after a few saves.
    const int after = 3 + std::random_device{}() % 5;
    trial.until([&](Program& p) { return &p == &victim ? p.count({"saved"}) >= after : true; });
    if (HasFatalFailure())
        return;
    QThread::msleep(std::random_device{}() % 150);
    victim.process->kill();
    victim.process->waitForFinished();
    victim.read();
    trial.until([&](Program& p) { return &p == &victim || p.said("finished"); });
    trial.quitAll();
    if (HasFatalFailure())
        return;

    Database& db = *trial.book;
    EXPECT_EQ(BookCheckService(db).check(), QStringList());
    const QMap<QString, Record> records = trial.ledger();
    QMap<QString, QString> book = bookRecords(db);
    // The killed program's last booking may have been saved without being
    // reported: at most one record that nobody reported, and it is the victim's.
    const QStringList unreported = [&] {
        QStringList keys;
        for (auto r = book.begin(); r != book.end(); ++r)
            if (!records.contains(r.key()))
                keys << r.key();
        return keys;
    }();
    EXPECT_LE(unreported.size(), 1) << unreported.join(u',').toStdString();
    for (const QString& key : unreported) {
        const QString table = key.startsWith(QLatin1String("income")) ? QStringLiteral("InTable")
                              : key.startsWith(QLatin1String("expense")) ? QStringLiteral("OutTable")
                                                                         : QStringLiteral("ChangeT");
        EXPECT_TRUE(db.exists(QStringLiteral("SELECT 1 FROM %1 WHERE ID=? AND Remark LIKE ?").arg(table),
                              {key.section(u' ', 1).toLongLong(), QStringLiteral("#%1-%%").arg(victim.tag)}))
            << key.toStdString();
        book.remove(key);
    }
    QMap<QString, QString> expected;
    for (auto r = records.begin(); r != records.end(); ++r)
        if (r->kind != QLatin1String("repayment"))
            expected[r.key()] = written(*r);
    EXPECT_EQ(differences(book, expected), QStringList());
}

TEST_F(SharedBookTrial, ProgramsRideOutAServerRestartAndLoseNothingSaved)
{
    // A server of its own: restarting the run's shared one would cut off the other tests.
    const QString script = QStringLiteral(ACCOUNT_SOURCE_DIR "/tests/support/pg_server.sh");
    const QString folder = QStringLiteral(ACCOUNT_PROGRAM_DIR "/pg-restart-programs");
    auto server = [&](const char* action) {
        QProcess run;
        run.start(QStringLiteral("sh"), {script, QLatin1String(action), folder});
        if (!run.waitForFinished(120000) || run.exitCode() != 0)
            ADD_FAILURE() << "pg_server.sh " << action << ": " << run.readAllStandardError().toStdString();
        return QString::fromUtf8(run.readAllStandardOutput()).trimmed();
    };
    const QString address = server("start");
    ASSERT_FALSE(address.isEmpty());
    {
        Trial trial(address);
        const int actions = std::max(actionsPerProgram(), 30);
        trial.start(3, actions);
        // The server goes down and comes back while every program is at work.
        trial.until([](Program& p) { return p.count({"saved"}) >= 4; });
        if (!HasFatalFailure()) {
            for (const Program& p : trial.programs)
                EXPECT_FALSE(p.said("finished")) << p.tag.toStdString() << " finished before the restart: more actions";
            server("restart");
            trial.until([](Program& p) { return p.said("finished"); });
            trial.quitAll();
        }
        if (!HasFatalFailure()) {
            for (const Program& p : trial.programs) {
                EXPECT_TRUE(p.said("lost")) << p.tag.toStdString();
                EXPECT_TRUE(p.said("reconnected")) << p.tag.toStdString();
            }
            // The trial's own connection broke too.
            trial.book = std::make_unique<Database>(address);
            expectTheBookAsReported(trial, actions, 3);
        }
    }
    server("stop");
}

} // namespace
