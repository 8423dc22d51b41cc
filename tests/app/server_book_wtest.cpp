// A book on a PostgreSQL server from the program's own windows: 连接服务器账簿…
// switches to it, the title and 关于 say which source is open, the next start
// opens it again (its password from the keyring), a server that is gone is
// said so with the data file offered, and 打开本机数据文件 goes back.  Runs on
// the throwaway server that the test run starts.

#include "bookkeeping/entry_service.h"
#include "bookkeeping/entry_window.h"
#include "bookkeeping/journal_window.h"
#include "books/backup_service.h"
#include "reports/result_list_window.h"
#include "ui/query_table_model.h"
#include "books/open_book_dialog.h"
#include "books/server_connections.h"
#include "data/data_copy.h"
#include "data/server_address.h"
#include "data/server_probe.h"
#include "support/other_program.h"
#include "support/test_database.h"
#include "support/window_helpers.h"

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QUrl>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>

namespace {

const QString kHome = QStringLiteral("家庭账簿");
const QString kServerBook = QStringLiteral("共享账簿");

// The program with the start-up's and the switch's book dialog recorded, not shown.
struct Program : ProgramWindow {
    QStringList dialogsRun;

    WindowTable windows()
    {
        WindowTable table = programWindows();
        for (WindowEntry& e : table) {
            const QString name = e.name;
            if (name == QLatin1String("TfrmOpenBook") || name == QLatin1String("TfrmNewBook"))
                e.create = [this, name](AppContext&) -> QWidget* {
                    dialogsRun << name;
                    return nullptr;
                };
        }
        return table;
    }
    // Starts as after a last session on `source`: a server book, or the program's own data file.
    bool startOn(const QString& source)
    {
        ServerConnectionList(dir.filePath(QStringLiteral("settings.ini"))).setLastSource(source);
        return start(windows());
    }
    ~Program() { main.reset(); }
};

// The book of these tests: one member, one account, one income category.
void fillBook(TfrmDM& dm)
{
    dm.NewFamily(QStringLiteral("爸爸"));
    dm.NewAccount(QStringLiteral("现金"), QStringLiteral("爸爸"));
    dm.mySaveNew(NameList::Income, QStringLiteral("工资"));
}

// Gives the empty server database at `address` the tables and that book.
void fillServerBook(const QString& address)
{
    Database::create(address);
    ProgramWindow::addBookTo(address, kServerBook, fillBook);
}

// A server database holding that book.
ServerAddress serverBook()
{
    const QString address = createServerDatabase();
    fillServerBook(address);
    const auto parts = ServerAddress::fromUri(address);
    if (!parts)
        qFatal("the test server's address does not read as one");
    return *parts;
}

// Two computers on one server book: the first has booked incomes of
// `amounts`, the second shows its income list with the `chosen` one
// selected.  False when a step failed.
struct TwoComputers {
    Program a, b;
    QList<qint64> ids;
    EntryWindow* list = nullptr;

    bool start(std::initializer_list<const char*> amounts, int chosen)
    {
        const ServerAddress server = serverBook();
        for (Program* p : {&a, &b}) {
            if (!p->startOn(server.uri()))
                return false;
            p->openBook(kServerBook);
        }
        for (const char* amount : amounts) {
            qint64 id = 0;
            if (EntryService(*a.ctx().dm, EntryKind::Income)
                    .add({QStringLiteral("2024-05-01"), QStringLiteral("工资"), QString::fromLatin1(amount), QStringLiteral("现金"),
                          QString(), QStringLiteral("爸爸"), QString()}, &id))
                return false;
            ids << id;
        }
        list = qobject_cast<EntryWindow*>(b.open("ActIncome", "TfrmInTable"));
        return list && list->selectId(ids.value(chosen));
    }
};

// Starts, restarts or stops a throwaway server of the test's own in `folder`;
// what pg_server.sh printed (the address, on start).
QString ownServer(const QString& action, const QString& folder)
{
    QProcess run;
    run.start(QStringLiteral("sh"), {QStringLiteral(ACCOUNT_SOURCE_DIR "/tests/support/pg_server.sh"), action, folder});
    if (!run.waitForFinished(120000) || run.exitCode() != 0)
        qFatal("pg_server.sh %s failed: %s", qPrintable(action), run.readAllStandardError().constData());
    return QString::fromUtf8(run.readAllStandardOutput()).trimmed();
}

void fillConnection(QDialog* dialog, const ServerAddress& a)
{
    type(dialog, "EdHost", a.host);
    child<QSpinBox>(dialog, QStringLiteral("EdPort"))->setValue(a.port);
    type(dialog, "EdDatabase", a.database);
    type(dialog, "EdUser", a.user);
}

} // namespace

class ServerBookTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QApplication::setQuitOnLastWindowClosed(false);
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY2(!testServer().isEmpty(), "no test server (ACCOUNT_TEST_SERVER)");
    }

    void probeTellsWhatTheDatabaseIs()
    {
        const ServerAddress book = serverBook();
        const ServerProbeResult reached = probeServer(book, QString());
        QCOMPARE(reached.fault, ServerFault::None);
        // The test server is reached over its socket: the result says it is not encrypted.
        QVERIFY(!reached.encrypted);
        QVERIFY2(reached.message.endsWith(QStringLiteral("（未加密）")), qPrintable(reached.message));
        ServerAddress empty = book;
        empty.database = ServerAddress::fromUri(createServerDatabase())->database;
        QCOMPARE(probeServer(empty, QString()).fault, ServerFault::NotOurData);
        ServerAddress missing = book;
        missing.database = QStringLiteral("no_such_book_database");
        const ServerProbeResult r = probeServer(missing, QString());
        QCOMPARE(r.fault, ServerFault::NoDatabase);
        QVERIFY(r.message.startsWith(QStringLiteral("服务器上没有数据库“no_such_book_database”")));
        ServerAddress nowhere = book;
        nowhere.host = QStringLiteral("/nonexistent-socket-folder");
        QCOMPARE(probeServer(nowhere, QString()).fault, ServerFault::Unreachable);
    }

    void switchesToTheServerAndBack()
    {
        const ServerAddress server = serverBook();
        Program p;
        p.addBook(kHome);
        QVERIFY(p.start(p.windows()));
        p.main->show();
        QCOMPARE(p.dialogsRun, QStringList{QStringLiteral("TfrmOpenBook")});
        QVERIFY(!p.db().onServer());

        bool missed = false;
        onDialog(QStringLiteral("ServerConnectDialog"), [&](QDialog* d) {
            fillConnection(d, server);
            click(d, "ButConnect");
        }, &missed);
        trigger(p.main.get(), "ActConnectServer");
        QVERIFY(!missed);
        QVERIFY(p.db().onServer());
        QCOMPARE(p.dialogsRun.last(), QStringLiteral("TfrmOpenBook"));
        QCOMPARE(p.ctx().dm->pickList(PickList::Books), QStringList{kServerBook});
        p.openBook(kServerBook);
        QCOMPARE(p.main->windowTitle(), kServerBook + QStringLiteral(" — 服务器账簿 ") + server.displayName());

        // 关于 names the server, not the data file.
        onDialog(QStringLiteral("TfrmAbout"), [&](QDialog* d) {
            // The test server is reached over its socket: not encrypted, and said so.
            QCOMPARE(label(d, "LabDataFile"), QStringLiteral("服务器账簿：") + server.displayName() + QStringLiteral("（未加密）"));
            d->accept();
        }, &missed);
        trigger(p.main.get(), "ActAbout");
        QVERIFY(!missed);

        // The next start opens the server book again.
        p.main.reset();
        p.dialogsRun.clear();
        QVERIFY(p.start(p.windows()));
        QVERIFY(p.db().onServer());
        QCOMPARE(p.ctx().dm->pickList(PickList::Books), QStringList{kServerBook});

        // 打开本机数据文件 goes back, and the start after that stays on the file.
        trigger(p.main.get(), "ActOpenLocalFile");
        QVERIFY(!p.db().onServer());
        QCOMPARE(p.ctx().dm->pickList(PickList::Books), QStringList{kHome});
        QCOMPARE(p.main->windowTitle(), kProgramTitle);
        p.main.reset();
        QVERIFY(p.start(p.windows()));
        QVERIFY(!p.db().onServer());
    }

    void othersChangesShowWithinASecond()
    {
        const ServerAddress server = serverBook();
        Program a, b;
        for (Program* p : {&a, &b}) {
            QVERIFY(p->startOn(server.uri()));
            QVERIFY(p->db().onServer());
            p->openBook(kServerBook);
        }
        auto income = [](Program& p, const char* amount) {
            EntryService s(*p.ctx().dm, EntryKind::Income);
            QVERIFY(!s.add({QStringLiteral("2024-05-01"), QStringLiteral("工资"), QString::fromLatin1(amount),
                            QStringLiteral("现金"), QString(), QStringLiteral("爸爸"), QString()}));
        };
        income(a, "100");
        income(a, "200");
        QTRY_VERIFY_WITH_TIMEOUT(b.main->statusText(3).contains(QStringLiteral("300.00")), 3000);

        auto* list = qobject_cast<EntryWindow*>(b.open("ActIncome", "TfrmInTable"));
        QVERIFY2(list, qPrintable(b.messages.texts().join(u'|')));
        QCOMPARE(list->model()->rowCount(), 2);
        list->selectRow(1);
        const qint64 chosen = list->currentId();

        // A booking on the other computer: the list grows, the place stays.
        income(a, "50");
        QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(), 3, 3000);
        QCOMPARE(list->currentId(), chosen);
        QVERIFY(b.main->statusText(3).contains(QStringLiteral("350.00")));

        // While an entry is being edited nothing in it is overwritten; the
        // list follows once the edit ends.
        list->ButMedClick();
        QCOMPARE(list->state(), RecordWindow::State::EntryEdit);
        income(a, "25");
        // The other computer's booking has come (its total is shown) and the list was not read again.
        QTRY_VERIFY_WITH_TIMEOUT(b.main->statusText(3).contains(QStringLiteral("375.00")), 3000);
        QCOMPARE(list->model()->rowCount(), 3);
        QCOMPARE(list->state(), RecordWindow::State::EntryEdit);
        list->ButCanClick();
        QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(), 4, 3000);
        QCOMPARE(list->currentId(), chosen);

        // An edit of a record the other computer changed meanwhile is not
        // saved over it; one it deleted neither.
        const EntryFields changed{QStringLiteral("2024-05-01"), QStringLiteral("工资"), QStringLiteral("999"),
                                  QStringLiteral("现金"), QString(), QStringLiteral("爸爸"), QStringLiteral("另一台电脑")};
        list->ButMedClick();
        QVERIFY(!EntryService(*a.ctx().dm, EntryKind::Income).edit(chosen, changed));
        list->ButSaveEditClick();
        QCOMPARE(b.messages.last().text, QStringLiteral("该记录已被其他用户修改，修改没有保存。已重新读取该记录，请重新修改。"));
        QCOMPARE(list->state(), RecordWindow::State::Browse);
        QCOMPARE(a.db().scalar(QStringLiteral("SELECT Remark FROM InTable WHERE ID=?"), {chosen}).toString(),
                 QStringLiteral("另一台电脑"));
        QCOMPARE(list->currentId(), chosen);

        list->ButMedClick();
        QVERIFY(!EntryService(*a.ctx().dm, EntryKind::Income).remove(chosen));
        list->ButSaveEditClick();
        QCOMPARE(b.messages.last().text, QStringLiteral("该记录已被其他用户删除，修改没有保存。"));
        QVERIFY(!a.db().exists(QStringLiteral("SELECT 1 FROM InTable WHERE ID=?"), {chosen}));
        QCOMPARE(list->model()->rowCount(), 3);
    }

    // The open result list and journal follow the other computer's booking
    // and delete as the booking windows do, at the record the user is on.
    void resultListAndJournalFollowOthersChanges_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("table");
        QTest::newRow("income list") << "ActQueryIn" << "TfrmP_In" << "InTable";
        QTest::newRow("journal") << "ActJournal" << "TfrmPage3" << "UList";
    }

    void resultListAndJournalFollowOthersChanges()
    {
        QFETCH(QString, action);
        QFETCH(QString, window);
        QFETCH(QString, table);
        TwoComputers c;
        QVERIFY(c.start({"100", "200"}, 0));
        auto& [a, b, ids, list] = c;
        auto* w = qobject_cast<ResultListWindow*>(b.open(qPrintable(action), qPrintable(window)));
        QVERIFY(w);
        // What the other computer's book holds, read there.
        auto counted = [&] {
            return a.db().scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE BName=?").arg(table), {kServerBook}).toInt();
        };
        // The user is on the first booking's row (which stays).
        const qint64 on = a.db().scalar(QStringLiteral("SELECT min(ID) FROM %1 WHERE BName=?").arg(table), {kServerBook}).toLongLong();
        child<QCheckBox>(w, "CheckBox1")->setChecked(false);   // every date
        press(w, "BitBtn1");
        QCOMPARE(w->model()->rowCount(), counted());
        for (int row = 0; row < w->model()->rowCount(); ++row)
            if (w->model()->id(row) == on)
                w->grid()->selectRow(row);
        QCOMPARE(w->model()->id(w->grid()->currentIndex().row()), on);

        const int before = counted();
        QVERIFY(!EntryService(*a.ctx().dm, EntryKind::Income)
                     .add({QStringLiteral("2024-05-03"), QStringLiteral("工资"), QStringLiteral("50"), QStringLiteral("现金"),
                           QString(), QStringLiteral("爸爸"), QString()}));
        QVERIFY(counted() > before);
        QTRY_COMPARE_WITH_TIMEOUT(w->model()->rowCount(), counted(), 3000);
        QCOMPARE(w->model()->id(w->grid()->currentIndex().row()), on);

        const int booked = counted();
        QVERIFY(!EntryService(*a.ctx().dm, EntryKind::Income).remove(ids[1]));
        QVERIFY(counted() != booked);
        QTRY_COMPARE_WITH_TIMEOUT(w->model()->rowCount(), counted(), 3000);
        QCOMPARE(w->model()->id(w->grid()->currentIndex().row()), on);
    }

    // An edit begun before this program has read the other computer's save
    // of the same record starts from the record as saved, and what the user
    // leaves alone keeps the other's values.
    void anEditBegunRightAfterAnothersSaveKeepsItsValues()
    {
        TwoComputers c;
        QVERIFY(c.start({"100"}, 0));
        auto& [a, b, ids, list] = c;
        const qint64 id = ids[0];

        // Saved on the other computer; no event has reached this program's list yet.
        QVERIFY(!EntryService(*a.ctx().dm, EntryKind::Income)
                     .edit(id, {QStringLiteral("2024-05-02"), QStringLiteral("工资"), QStringLiteral("250"), QStringLiteral("现金"),
                                QString(), QStringLiteral("爸爸"), QStringLiteral("另一台电脑")}));
        QCOMPARE(list->model()->value(list->currentRow(), QStringLiteral("金额")).toLongLong(), 10000);
        list->ButMedClick();
        QCOMPARE(list->state(), RecordWindow::State::EntryEdit);
        QCOMPARE(child<QLineEdit>(list, QStringLiteral("DBMoney"))->text(), QStringLiteral("250.00"));
        QCOMPARE(child<QLineEdit>(list, QStringLiteral("DBRemark"))->text(), QStringLiteral("另一台电脑"));
        QCOMPARE(child<QDateEdit>(list, QStringLiteral("DateTimePicker1"))->date(), QDate(2024, 5, 2));
        list->ButSaveEditClick();
        QVERIFY2(list->state() == RecordWindow::State::Browse, qPrintable(b.messages.texts().join(u'|')));
        QCOMPARE(a.db().scalar(QStringLiteral("SELECT IDate||' '||IMoney||' '||Remark FROM InTable WHERE ID=?"), {id}).toString(),
                 QStringLiteral("2024-05-02 25000 另一台电脑"));
        QCOMPARE(a.ctx().dm->RetAMoney(QStringLiteral("现金")).cents(), 25000);
    }

    // Both computers delete the same record: while the second one's question
    // is open its list learns of the first delete; the answer deletes nothing
    // else, and says why nothing was deleted.
    void aDeleteQuestionBelongsToTheRecordAskedAbout()
    {
        TwoComputers c;
        QVERIFY(c.start({"10", "20", "30"}, 1));
        auto& [a, b, ids, list] = c;

        QSignalSpy heard(&b.db(), &Database::changedElsewhere);
        b.messages.clear();
        b.messages.whileNextQuestionOpen([&] {
            QVERIFY(!EntryService(*a.ctx().dm, EntryKind::Income).remove(ids[1]));
            QTRY_VERIFY_WITH_TIMEOUT(heard.count() > 0, 3000);
            // The dashboard follows: the open windows were told in the same step.
            QTRY_VERIFY_WITH_TIMEOUT(b.main->statusText(3).contains(QStringLiteral("40.00")), 3000);
        });
        b.messages.answer(true);
        list->ButDelClick();
        QCOMPARE(b.messages.texts(), (QStringList{QStringLiteral("确认要删除吗？该删除将不可恢复！"), QStringLiteral("该记录已被其他用户删除。")}));
        QCOMPARE(a.db().scalar(QStringLiteral("SELECT count(*) FROM InTable WHERE ID IN (?, ?)"), {ids[0], ids[2]}).toInt(), 2);
        QCOMPARE(a.ctx().dm->RetAMoney(QStringLiteral("现金")).cents(), 4000);
        QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(), 2, 3000);
    }

    // The list learns that the selected record was deleted on the other
    // computer: no neighbour becomes current in its place, and 修改 or 删除
    // clicked next says the record is gone and changes nothing.
    void aRecordDeletedElsewhereLeavesNoNeighbourToActOn()
    {
        TwoComputers c;
        QVERIFY(c.start({"10", "20", "30"}, 1));
        auto& [a, b, ids, list] = c;
        QVERIFY(!EntryService(*a.ctx().dm, EntryKind::Income).remove(ids[1]));
        QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(), 2, 3000);
        QCOMPARE(list->currentRow(), -1);
        QCOMPARE(child<QLineEdit>(list, QStringLiteral("DBMoney"))->text(), QString());

        b.messages.clear();
        list->ButMedClick();
        QCOMPARE(list->state(), RecordWindow::State::Browse);
        b.messages.answer(true);
        list->ButDelClick();
        QCOMPARE(b.messages.texts(), (QStringList{QStringLiteral("该记录已被其他用户删除。"), QStringLiteral("该记录已被其他用户删除。")}));
        QCOMPARE(a.db().scalar(QStringLiteral("SELECT count(*) FROM InTable")).toInt(), 2);

        // Choosing a record again works as before.
        QVERIFY(list->selectId(ids[2]));
        list->ButMedClick();
        QCOMPARE(list->state(), RecordWindow::State::EntryEdit);
        QCOMPARE(child<QLineEdit>(list, QStringLiteral("DBMoney"))->text(), QStringLiteral("30.00"));
        list->ButCanClick();
    }

    // An edit begun on a record the other computer deleted a moment before
    // (this list has not heard of it yet) says so and edits nothing.
    void anEditOfARecordJustDeletedElsewhereSaysSo()
    {
        TwoComputers c;
        QVERIFY(c.start({"10", "20"}, 0));
        auto& [a, b, ids, list] = c;
        QVERIFY(!EntryService(*a.ctx().dm, EntryKind::Income).remove(ids[0]));
        list->ButMedClick();
        QCOMPARE(b.messages.last().text, QStringLiteral("该记录已被其他用户删除。"));
        QCOMPARE(list->state(), RecordWindow::State::Browse);
        QCOMPARE(list->model()->rowCount(), 1);
        QCOMPARE(list->currentRow(), -1);
    }

    // Another program's change that lands just before the save of an edit
    // (it holds the row while the save starts, and commits a moment later) is
    // not saved over: the edit is refused and nothing of it is written.
    void anEditOvertakenAsItIsSavedIsRefused_data()
    {
        QTest::addColumn<bool>("server");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("stored");   // IMoney and Remark after it
        for (const bool server : {false, true}) {
            const char* where = server ? "server" : "data file";
            QTest::addRow("%s, remark", where) << server << "UPDATE InTable SET Remark='另一台电脑' WHERE ID=?" << "10000 另一台电脑";
            QTest::addRow("%s, amount only", where) << server << "UPDATE InTable SET IMoney=IMoney+1 WHERE ID=?" << "10001 ";
        }
    }

    void anEditOvertakenAsItIsSavedIsRefused()
    {
        QFETCH(bool, server);
        QFETCH(QString, change);
        QFETCH(QString, stored);
        Program p;
        const QString source = server ? serverBook().uri() : p.dataFile();
        if (!server)
            ProgramWindow::addBookTo(source, kServerBook, fillBook);
        QVERIFY(p.startOn(source));
        QCOMPARE(p.db().onServer(), server);
        p.openBook(kServerBook);
        qint64 id = 0;
        QVERIFY(!EntryService(*p.ctx().dm, EntryKind::Income)
                     .add({QStringLiteral("2024-05-01"), QStringLiteral("工资"), QStringLiteral("100"), QStringLiteral("现金"),
                           QString(), QStringLiteral("爸爸"), QString()}, &id));
        auto* list = qobject_cast<EntryWindow*>(p.open("ActIncome", "TfrmInTable"));
        QVERIFY(list);
        QVERIFY(list->selectId(id));
        list->ButMedClick();
        typeInto(child<QLineEdit>(list, QStringLiteral("DBMoney")), QStringLiteral("777"));
        const QString journalBefore = p.db().scalar(QStringLiteral("SELECT count(*) FROM UList")).toString();

        OtherProgramChanging other(p.db(), source, change, {id});
        list->ButSaveEditClick();
        other.join();
        QVERIFY2(other.met(), "the save did not meet the other program's change");

        QCOMPARE(p.messages.last().text, QStringLiteral("该记录已被其他用户修改，修改没有保存。已重新读取该记录，请重新修改。"));
        QCOMPARE(list->state(), RecordWindow::State::Browse);
        QCOMPARE(p.db().scalar(QStringLiteral("SELECT IMoney||' '||Remark FROM InTable WHERE ID=?"), {id}).toString(), stored);
        QCOMPARE(p.db().scalar(QStringLiteral("SELECT count(*) FROM UList")).toString(), journalBefore);
        QCOMPARE(p.ctx().dm->RetAMoney(QStringLiteral("现金")).cents(), 10000);
    }

    // A repayment (or a debt increase) that collides with another program's
    // change of the same account is run again, not refused: both are kept.
    void aRepaymentThatCollidesIsRunAgain_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("debt");   // BMoney/RMoney
        QTest::addColumn<qint64>("cash");
        QTest::newRow("repayment") << "R1" << "ButOK" << "300" << "70000/30000" << qint64(100000 + 10000 - 30000);
        QTest::newRow("increase") << "Z1" << "ButSave" << "200" << "120000/0" << qint64(100000 + 10000 + 20000);
    }

    void aRepaymentThatCollidesIsRunAgain()
    {
        QFETCH(QString, command);
        QFETCH(QString, button);
        QFETCH(QString, amount);
        QFETCH(QString, debt);
        QFETCH(qint64, cash);
        const QString source = serverBook().uri();
        Program p;
        QVERIFY(p.startOn(source));
        p.openBook(kServerBook, [](ProgramState& s) { s.DefaultAccount = QStringLiteral("现金"); });
        QVERIFY(!EntryService(*p.ctx().dm, EntryKind::Debt)
                     .add({QStringLiteral("2024-05-01"), QStringLiteral("张三"), QStringLiteral("1000"), QStringLiteral("现金"),
                           QString(), QStringLiteral("爸爸"), QString()}));
        auto* w = qobject_cast<EntryWindow*>(p.open("ActBorrow", "TfrmBorrow"));
        QVERIFY(w);
        w->selectRow(0);

        // The other program adds 100 to 现金 and commits a moment after the
        // repayment has begun.
        OtherProgramChanging other(p.db(), source, QStringLiteral("UPDATE SAccount SET AMoney=AMoney+10000 WHERE AName=?"),
                                   {QStringLiteral("现金")});
        bool shown = false;
        onNextDialog([&](QDialog* d) {
            shown = true;
            typeInto(child<QLineEdit>(d, QStringLiteral("EdtMoney")), amount);
            click(d, qPrintable(button));
            // A refused one leaves the dialog open.
            if (d->isVisible())
                d->reject();
        });
        trigger(w, qPrintable(command));
        other.join();
        QVERIFY2(other.met(), "the repayment did not collide with the other program's change");
        QVERIFY(shown);
        QCOMPARE(p.messages.texts(), QStringList());
        QCOMPARE(p.db().scalar(QStringLiteral("SELECT BMoney||'/'||RMoney FROM Borrow")).toString(), debt);
        QCOMPARE(p.ctx().dm->RetAMoney(QStringLiteral("现金")).cents(), cash);
    }

    // An edit of a journal row that another program is changing at that
    // moment is run again once the other commits, not refused.
    void aJournalEditThatCollidesIsRunAgain()
    {
        const QString source = serverBook().uri();
        Program p;
        QVERIFY(p.startOn(source));
        p.openBook(kServerBook);
        QVERIFY(!EntryService(*p.ctx().dm, EntryKind::Income)
                     .add({QStringLiteral("2024-05-01"), QStringLiteral("工资"), QStringLiteral("100"), QStringLiteral("现金"),
                           QString(), QStringLiteral("爸爸"), QString()}));
        const qint64 row = p.db().scalar(QStringLiteral("SELECT max(ID) FROM UList")).toLongLong();
        TfrmPage3_M dialog(p.ctx(), row);
        type(&dialog, "Edit2", QStringLiteral("改过的说明"));

        OtherProgramChanging other(p.db(), source, QStringLiteral("UPDATE UList SET Remark=? WHERE ID=?"),
                                   {QStringLiteral("另一台电脑"), row});
        dialog.ButSaveClick();
        other.join();
        QVERIFY2(other.met(), "the journal edit did not collide with the other program's change");
        QCOMPARE(p.messages.texts(), QStringList{QStringLiteral("资金流动日志 修改成功！")});
        QCOMPARE(p.db().scalar(QStringLiteral("SELECT Remark FROM UList WHERE ID=?"), {row}).toString(), QStringLiteral("改过的说明"));
    }

    // The connection breaks right after a booking committed, before the list
    // is read again: the window says the booking is saved (it is), not that
    // it was lost.
    void aBookingStandsWhenTheConnectionBreaksRightAfterIt()
    {
        const QString source = serverBook().uri();
        Program p;
        QVERIFY(p.startOn(source));
        p.openBook(kServerBook);
        auto* w = qobject_cast<EntryWindow*>(p.open("ActIncome", "TfrmInTable"));
        QVERIFY(w);
        const qint64 backend = p.db().scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
        Database admin(source);
        const auto cut = connect(&p.db(), &Database::committed, &p.db(), [&] {
            admin.scalar(QStringLiteral("SELECT pg_terminate_backend(?, 5000)"), {backend});
        });
        w->ButNewClick();
        choose(w, "ComboBox1", QStringLiteral("工资"));
        choose(w, "ComboBox2", QStringLiteral("现金"));
        choose(w, "ComboBox3", QStringLiteral("爸爸"));
        typeInto(child<QLineEdit>(w, QStringLiteral("DBMoney")), QStringLiteral("88"));
        w->ButSaveClick();
        disconnect(cut);
        QVERIFY2(w->state() == RecordWindow::State::Browse, qPrintable(p.messages.texts().join(u'|')));
        for (const QString& said : p.messages.texts())
            QVERIFY2(!said.contains(QStringLiteral("没有保存")), qPrintable(said));
        QCOMPARE(admin.scalar(QStringLiteral("SELECT MONEYSUM(IMoney) FROM InTable")).toLongLong(), 8800);
        // The list follows once the connection is made again.
        QTRY_COMPARE_WITH_TIMEOUT(w->model()->rowCount(), 1, 5000);
    }

    void uploadDownloadAndBackupComeOutEqual()
    {
        Program p;
        p.addBook(kHome, [](TfrmDM& dm) {
            dm.NewFamily(QStringLiteral("妈妈"));
            dm.NewAccount(QStringLiteral("银行卡"), QStringLiteral("妈妈"));
            dm.mySaveNew(NameList::Income, QStringLiteral("工资"));
            EntryService s(dm, EntryKind::Income);
            if (s.add({QStringLiteral("2024-03-01"), QStringLiteral("工资"), QStringLiteral("8000.50"), QStringLiteral("银行卡"),
                       QString(), QStringLiteral("妈妈"), QStringLiteral("三月")}))
                qFatal("seed booking refused");
        });
        QVERIFY(p.start(p.windows()));
        p.openBook(kHome);

        // Into a database that holds books nothing is uploaded.
        const ServerAddress full = serverBook();
        bool missed = false;
        onDialog(QStringLiteral("ServerConnectDialog"), [&](QDialog* d) {
            fillConnection(d, full);
            click(d, "ButConnect");
            QVERIFY(label(d, "LabResult").contains(QStringLiteral("已有账簿，不会覆盖")));
            d->reject();
        }, &missed);
        trigger(p.main.get(), "ActUpload");
        QVERIFY(!missed);
        QVERIFY(!p.db().onServer());

        const ServerAddress target = *ServerAddress::fromUri(createServerDatabase());
        onDialog(QStringLiteral("ServerConnectDialog"), [&](QDialog* d) {
            fillConnection(d, target);
            click(d, "ButConnect");
        }, &missed);
        p.messages.answer(true);   // and use the server book from now on
        trigger(p.main.get(), "ActUpload");
        QVERIFY(!missed);
        QVERIFY(p.db().onServer());
        QCOMPARE(compareDataSources(p.dataFile(), target.uri()), QStringList());

        p.openBook(kHome);
        const QString downloaded = p.dir.filePath(QStringLiteral("下载的账簿.hlx"));
        p.messages.answerSave(downloaded);
        trigger(p.main.get(), "ActDownload");
        QCOMPARE(p.messages.last().caption, QStringLiteral("下载到数据文件"));
        QCOMPARE(compareDataSources(downloaded, target.uri()), QStringList());
        QCOMPARE(QFile::permissions(downloaded) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

        // A backup of the server book is a normal data file equal to it.
        const QString backup = p.dir.filePath(QStringLiteral("备份.hlx"));
        p.db().backupTo(backup);
        QCOMPARE(compareDataSources(backup, target.uri()), QStringList());
        QVERIFY(Database::checkFile(backup).isEmpty());
    }

    void restoreOntoTheServerOnlyWhenAlone()
    {
        const ServerAddress server = serverBook();
        // The data file to restore: a book of its own.
        Program source;
        source.addBook(kHome, [](TfrmDM& dm) { dm.NewFamily(QStringLiteral("奶奶")); });
        const QString before = source.dir.filePath(QStringLiteral("server-before.hlx"));

        Program a, b;
        for (Program* p : {&a, &b}) {
            QVERIFY(p->startOn(server.uri()));
        }
        a.db().backupTo(before);

        BackupService restoreA(*a.ctx().dm, a.dir.path());
        QVERIFY(!restoreA.restore(source.dataFile()));
        // Refused, naming who is connected (the program and its computer), and nothing kept of the attempt.
        const QString refusal = restoreA.lastProblems().join(u' ');
        QVERIFY2(refusal.contains(QStringLiteral("请先关闭它们")), qPrintable(refusal));
        QVERIFY2(refusal.contains(QStringLiteral("个程序连接着这个服务器账簿：") + applicationName() + QStringLiteral("（")), qPrintable(refusal));
        QCOMPARE(QDir(a.dir.filePath(QStringLiteral("Backup"))).entryList({QStringLiteral("恢复前-*")}, QDir::Files), QStringList());
        QCOMPARE(compareDataSources(before, server.uri()), QStringList());

        b.main.reset();
        // The server lets go of the closed program's connection a moment later.
        bool restored = false;
        for (int i = 0; i < 50 && !(restored = restoreA.restore(source.dataFile())); ++i)
            QTest::qWait(100);
        QVERIFY(restored);
        QCOMPARE(compareDataSources(source.dataFile(), server.uri()), QStringList());
        QCOMPARE(a.ctx().dm->pickList(PickList::Books), QStringList{kHome});
        // The server's books as they were are kept in a data file first.
        QVERIFY(QFile::exists(restoreA.lastSafetyCopy()));
        QCOMPARE(compareDataSources(restoreA.lastSafetyCopy(), before), QStringList());
    }

    void aServerRestartLosesNothingSaved()
    {
        // A server of its own: restarting the shared one would cut off the other tests.
        const QString folder = QStringLiteral(ACCOUNT_PROGRAM_DIR "/pg-restart-trial");
        auto server = [&](const QString& action) { return ownServer(action, folder); };
        QUrl maintenance(server(QStringLiteral("start")));
        QUrl address = maintenance;
        address.setPath(QStringLiteral("/postgres"));
        const QString book = address.toString();
        fillServerBook(book);
        Program p;
        QVERIFY(p.startOn(book));
        p.openBook(kServerBook);

        // Each booking either reports saved or says it was not; what said saved is kept.
        qint64 saved = 0;
        int refused = 0;
        auto income = [&](qint64 cents) {
            EntryService s(*p.ctx().dm, EntryKind::Income);
            try {
                if (!s.add({QStringLiteral("2024-05-01"), QStringLiteral("工资"), QString::number(cents / 100),
                            QStringLiteral("现金"), QString(), QStringLiteral("爸爸"), QString()}))
                    saved += cents;
            } catch (const DbError& e) {
                QVERIFY2(e.message().startsWith(QStringLiteral("与服务器账簿的连接断开了")) ||
                             e.message().startsWith(QStringLiteral("无法连接服务器账簿")),
                         qPrintable(e.message()));
                ++refused;
            }
        };
        income(10000);
        QSignalSpy reconnected(&p.db(), &Database::serverReconnected);
        server(QStringLiteral("restart"));
        for (int i = 0; i < 20 && saved < 30000; ++i) {
            income(20000);
            QTest::qWait(100);
        }
        QVERIFY(saved >= 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!p.db().connectionLost(), 5000);
        QVERIFY(reconnected.count() >= 1);
        QVERIFY(!p.main->windowTitle().contains(QStringLiteral("连接已断开")));
        QCOMPARE(p.db().scalar(QStringLiteral("SELECT MONEYSUM(IMoney) FROM InTable")).toLongLong(), saved);
        QCOMPARE(p.ctx().dm->RetAMoney(QStringLiteral("现金")).cents(), saved);
        p.main.reset();
        server(QStringLiteral("stop"));
    }

    // The database password is changed while the program runs: once its
    // connection breaks, the program says the password was refused and asks
    // for the new one, without trying the old one again every second.
    void aPasswordChangedMeanwhileIsAskedFor()
    {
        try {
            passwordChangedMeanwhile();
        } catch (const DbError& e) {
            QFAIL(qPrintable(e.message()));
        }
    }

private:
    void passwordChangedMeanwhile()
    {
        // A server of its own: its log-in rules change.
        const QString folder = QStringLiteral(ACCOUNT_PROGRAM_DIR "/pg-password-trial");
        auto server = [&](const QString& action) { return ownServer(action, folder); };
        QUrl address(server(QStringLiteral("start")));
        address.setPath(QStringLiteral("/postgres"));
        const QString book = address.toString();
        fillServerBook(book);
        {
            // From now on the server asks for the password.
            Database admin(book);
            admin.execScript(QStringLiteral("ALTER ROLE account PASSWORD 'old-secret'"));
            QFile hba(folder + QStringLiteral("/data/pg_hba.conf"));
            QVERIFY(hba.open(QIODevice::WriteOnly | QIODevice::Truncate));
            hba.write("local all all scram-sha-256\n");
            hba.close();
            admin.scalar(QStringLiteral("SELECT pg_reload_conf()"));
        }
        Database::setServerPassword(book, QStringLiteral("old-secret"));
        Program p;
        QVERIFY(p.startOn(book));
        QVERIFY(p.db().onServer());
        p.openBook(kServerBook);

        const qint64 backend = p.db().scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
        Database admin(book);
        admin.execScript(QStringLiteral("ALTER ROLE account PASSWORD 'new-secret'"));
        admin.scalar(QStringLiteral("SELECT pg_terminate_backend(?, 5000)"), {backend});

        auto refusedLogIns = [&] {
            QFile log(folder + QStringLiteral("/server.log"));
            return log.open(QIODevice::ReadOnly) ? log.readAll().count("password authentication failed") : -1;
        };
        int asked = 0;
        int refusedWhileAsking = 0;
        bool missed = false;
        onDialog(QStringLiteral("ServerConnectDialog"), [&](QDialog* d) {
            ++asked;
            QVERIFY(label(d, "LabResult").contains(QStringLiteral("服务器拒绝了密码")));
            QVERIFY(!child<QLineEdit>(d, QStringLiteral("EdHost"))->isEnabled());
            // A few seconds with the question open: the old password is not tried again and again.
            QTest::qWait(3500);
            refusedWhileAsking = refusedLogIns();
            type(d, "EdPassword", QStringLiteral("new-secret"));
            click(d, "ButConnect");
        }, &missed);
        QTRY_VERIFY_WITH_TIMEOUT(asked > 0 || missed, 15000);
        QVERIFY(!missed);
        QCOMPARE(asked, 1);
        QCOMPARE(refusedWhileAsking, 1);
        QTRY_VERIFY_WITH_TIMEOUT(!p.db().connectionLost(), 5000);
        QVERIFY(!EntryService(*p.ctx().dm, EntryKind::Income)
                     .add({QStringLiteral("2024-05-01"), QStringLiteral("工资"), QStringLiteral("10"), QStringLiteral("现金"),
                           QString(), QStringLiteral("爸爸"), QString()}));
        p.main.reset();
        server(QStringLiteral("stop"));
    }

private slots:
    void aServerThatIsGoneOffersTheDataFile()
    {
        ServerAddress gone = serverBook();
        gone.host = QStringLiteral("/nonexistent-socket-folder");
        Program p;
        p.addBook(kHome);
        ServerConnectionList(p.dir.filePath(QStringLiteral("settings.ini"))).setLastSource(gone.uri());

        // Declined: the program ends.  What is wrong is said in Chinese, not in the driver's words.
        p.messages.answer(false);
        QVERIFY(!p.start(p.windows()));
        const QString said = p.messages.last().text;
        QVERIFY(said.startsWith(QStringLiteral("无法打开服务器账簿 ") + gone.displayName()));
        QVERIFY2(said.contains(QStringLiteral("服务器没有响应或拒绝连接")), qPrintable(said));
        QVERIFY2(!said.contains(QStringLiteral("No such file")) && !said.contains(QStringLiteral("connection to server")), qPrintable(said));
        QVERIFY(said.endsWith(QStringLiteral("是否打开本机的数据文件？")));

        // Accepted, and the server kept as the default: the data file opens
        // now, the next start tries the server again.
        const ServerConnectionList settings(p.dir.filePath(QStringLiteral("settings.ini")));
        p.main.reset();
        p.messages.clear();
        p.messages.answer(true);
        p.messages.answer(true);
        QVERIFY(p.start(p.windows()));
        QVERIFY(!p.db().onServer());
        QCOMPARE(p.messages.shown.size(), 2);
        QVERIFY(p.messages.last().text.startsWith(QStringLiteral("以后启动时仍先连接服务器账簿 ") + gone.displayName()));
        QCOMPARE(settings.lastSource(), gone.uri());

        // Accepted, and the data file made the default: the next start opens it.
        p.main.reset();
        p.messages.answer(true);
        p.messages.answer(false);
        QVERIFY(p.start(p.windows()));
        QVERIFY(!p.db().onServer());
        QCOMPARE(settings.lastSource(), QString());
    }
};

QTEST_MAIN(ServerBookTest)
#include "server_book_wtest.moc"
