// The main window on a real data file: start-up, the book menus, the booking
// guards, one working window at a time, the dashboard, exit and backup, and the
// desktop commands.

#include "reports/dashboard.h"
#include "app/dashboard_widget.h"
#include "app/help_window.h"
#include "app/main_window.h"
#include "program/single_instance.h"
#include "bookkeeping/entry_window.h"
#include "books/backup_dialog.h"
#include "books/backup_service.h"
#include "data/file_modes.h"
#include "data/private_copy.h"
#include "support/own_temp_folder.h"
#include "data/database.h"
#include "support/window_helpers.h"
#include "ui/action_guard.h"
#include "ui/figure_label.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QLocalSocket>
#include <QScopeGuard>
#include <QScrollBar>
#include <QLineEdit>
#include <QWindow>
#include <QTextBrowser>
#include <QMenu>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <optional>
#include <unistd.h>

namespace {

// A stand-in for the windows later parts provide: records how it was opened.
class ProbeWindow : public QWidget, public AccountTypeQuery {
public:
    // The last account type handed to showAccountType; stays empty when the window was never
    // typed.
    QString type;
    // Records whether the window was already shown when its type arrived; dashboardPictures
    // expects false, so typing must come before show.
    bool visibleWhenTyped = true;
    // When set, closeEvent ignores the close, so the window stays open;
    // aRefusingWindowKeepsItsPlace uses it.
    bool refuseClose = false;
    void showAccountType(const QString& t) override
    {
        type = t;
        visibleWhenTyped = isVisible();
    }

protected:
    // Ignoring the event keeps the window open; the main window has to keep such a window in place
    // rather than open the next one.
    void closeEvent(QCloseEvent* e) override
    {
        if (refuseClose)
            e->ignore();
        else
            e->accept();
    }
};

// The program as tests drive it: each working window in the table becomes a ProbeWindow, and each
// dialog other than the about box becomes a recorder that appends its name to dialogsRun and
// creates nothing.
struct Shell : ProgramWindow {
    // A copy of the program's window table; the constructor edits this copy and start hands it on.
    WindowTable windows = programWindows();
    QStringList dialogsRun;

    QString folder() const { return dir.path(); }
    QString database() const { return dataFile(); }

    Shell(bool withDatabase = true) : ProgramWindow(withDatabase)
    {
        // Every working window exists as a probe; dialogs are recorded and not shown.
        for (WindowEntry& e : windows) {
            // The name is copied so the lambda captures a value, not a reference into the table.
            const QString name = e.name;
            // TfrmAbout keeps its real create function, so aboutBox can read and click the real
            // dialog.
            if (e.kind == WindowKind::Working)
                e.create = [](AppContext&) -> QWidget* { return new ProbeWindow; };
            else if (name != QLatin1String("TfrmAbout"))
                e.create = [this, name](AppContext&) -> QWidget* {
                    // Returning nullptr means nothing is shown and no modal loop runs, so start-up
                    // goes straight on after the recorded dialog.
                    dialogsRun << name;
                    return nullptr;
                };
        }
    }

    // The windows go before the record they write to.
    ~Shell() { main.reset(); }

    // Statements on the file before the program starts.
    void seed(const QStringList& statements)
    {
        // seed opens its own connection to the file, runs every statement in one committed
        // transaction, and closes it at the end of the scope, all before start.
        Database db(database());
        Transaction tx(db);
        for (const QString& s : statements)
            db.run(s);
        tx.commit();
    }

    // Replaces the create function of the entry with that name; it only has effect when called
    // before start, which takes the table. An unknown name changes nothing.
    void setEntry(const QString& name, std::function<QWidget*(AppContext&)> create)
    {
        for (WindowEntry& e : windows)
            if (e.name == name)
                e.create = std::move(create);
    }

    // False when start-up ends early, as with a missing or foreign data file.
    bool start() { return ProgramWindow::start(windows); }

    // The program as the user meets it: started, a book opened, shown.
    void startWithBook(const QString& book = QStringLiteral("家庭账簿"))
    {
        // When start fails, QVERIFY records the failure and returns before openBook is tried.
        QVERIFY(start());
        openBook(book);
    }

    // Actions are found by object name; nullptr when none has that name.
    QAction* action(const char* name) { return main->findChild<QAction*>(QLatin1String(name)); }
    void trigger(const char* name)
    {
        // A missing action fails the test with its name, instead of crashing on a null pointer.
        QAction* a = action(name);
        QVERIFY2(a, name);
        a->trigger();
    }
    // The open working windows' names joined by commas; an empty string when none is open, which
    // many tests compare against.
    QString openWindow() const { return main->workingWindows().openNames().join(u','); }
    QString label(const char* name) const
    {
        // A missing label gives a marker text naming it, so a comparison fails with a readable
        // value instead of crashing.
        auto* l = main->findChild<QLabel*>(QLatin1String(name));
        return l ? l->text() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
    }
};

QString book(const QString& name)
{
    // Two statements: the book row in SBook with an empty password and fixed figures, and its row
    // in SMRX. The name is pasted into the SQL as it is, so it must hold no single quote.
    return QStringLiteral("INSERT INTO SBook(BName,BPass,BDate,Remark,thePX,theJZPX) VALUES('%1','','2024-01-01','',5,3);"
                          "INSERT INTO SMRX(BName) VALUES('%1')")
        .arg(name);
}

QStringList split(const QString& statements)
{
    // Splits on every ';', dropping empty pieces; a ';' inside a quoted value would cut a
    // statement in two.
    return statements.split(u';', Qt::SkipEmptyParts);
}

// Starts the program itself offscreen on the program folder `home`; a
// runtime folder of its own when `runtime` is given (as another log-in has).
void startProgram(QProcess& program, const QString& home, const QString& runtime, const QStringList& args = {})
{
    // Starting from the system environment keeps the child's search paths; only the program
    // folder, the runtime folder and the display platform are set over it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ACCOUNT_HOME"), home);
    // With no runtime given the child keeps the inherited XDG_RUNTIME_DIR, which
    // aSecondStartHandsItsFileToTheRunningProgram relies on to reach the test's socket.
    if (!runtime.isEmpty())
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // The offscreen platform lets the child make windows with no display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    // start does not wait; each caller waits for the process to be started.
    program.start(QStringLiteral(ACCOUNT_PROGRAM_DIR "/Account"), args);
}

// The book that most tests seed with book() and open.
const QString kBook = QStringLiteral("家庭账簿");

} // namespace

// Qt Test runs the private slots in declared order; each slot ending in _data fills the rows for
// the slot of the same name, which then runs once per row.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before the first test.
    void initTestCase()
    {
        // Without this, closing the main window in the exit and updater tests would end the
        // application and the test run with it.
        QApplication::setQuitOnLastWindowClosed(false);
        // Test mode points standard paths at test folders, so writing the manual out touches none
        // of the user's own folders.
        QStandardPaths::setTestModeEnabled(true);   // the manual is written out for 帮助
    }
    void secondInstanceIsRefused();
    void commandLine();
    void aFileGivenOpensOrABackupIsLookedAt();
    void aDeleteInABackupIsRefusedBeforeItsQuestion();
    void aBackupGivenAtStartGoesStraightToItsLogIn();
    void aSecondStartHandsItsFileToTheRunningProgram();
    void copiesLeftByAProgramThatDiedAreRemovedAtStart();
    void interruptedWorkIsClearedAtStart();
    void missingDatabaseEndsStartUp_data();
    void missingDatabaseEndsStartUp();
    void foreignFileEndsStartUp();
    void startUpChoosesTheBookDialog_data();
    void startUpChoosesTheBookDialog();
    void startUpTidiesUpdaterFiles();
    void startUpComputesTheDashboardOnce();
    void bookMenusFollowTheOpenBook();
    void menuBarAndShortcuts();
    void shortcutsNeedAnOpenBook();
    void guardsBeforeBookings_data();
    void guardsBeforeBookings();
    void oneWorkingWindowAtATime();
    void aRefusingWindowKeepsItsPlace();
    void closingWindowsRefreshesTheDashboard();
    void exitAsksAndBacksUp_data();
    void exitAsksAndBacksUp();
    void dashboardFigures_data();
    void dashboardFigures();
    void dateLine_data();
    void dateLine();
    void statusBarPanels();
    void largeFiguresShowWhole();
    void duePlansAtStart_data();
    void duePlansAtStart();
    void dashboardPictures_data();
    void dashboardPictures();
    void calculator_data();
    void calculator();
    void helpWebsiteAndPrinter();
    void updaterHandOff_data();
    void updaterHandOff();
    void aboutBox();
    void engineErrorsAreShown();
};

void MainWindowTest::secondInstanceIsRefused()
{
    // The program itself runs on a data file (with its own runtime folder, as
    // another log-in would); a second program on the same file is refused.
    Shell shell;
    // The child is given a runtime folder of its own, so the refusal below cannot come from the
    // child's runtime folder being shared with the test.
    QTemporaryDir runtime;
    QProcess first;
    startProgram(first, shell.folder(), runtime.path());
    QVERIFY(first.waitForStarted());
    const QString lockPath = SingleInstance::lockPathFor(shell.database());
    // The lock file appearing shows the child got far enough to claim the data file; a cold start
    // gets up to 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(lockPath), 20000);

    // Records each message instead of showing it, so count, caption, text and icon can be checked.
    ScriptedMessageService messages;
    SingleInstance second(shell.database());
    // Another process holds the file: the claim fails and shows exactly one warning.
    QVERIFY(!TfrmMain::claimSingleInstance(second, messages));
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.last().caption, QStringLiteral("警告"));
    QCOMPARE(messages.last().text, QStringLiteral("Quorvel 已经打开了！"));
    QCOMPARE(messages.last().icon, MessageService::Icon::Warning);

    // Another data file is another program's business.
    Shell other;
    SingleInstance elsewhere(other.database());
    // A different data file is claimed at once and adds no message, so the count stays at 1.
    QVERIFY(TfrmMain::claimSingleInstance(elsewhere, messages));
    QCOMPARE(messages.shown.size(), 1);

    // The same file through a link to it, or through a link to its folder
    // (the program folder named by a link), is the same program's.
    QTemporaryDir links;
    // A symbolic link to the data file and one to the program folder; each path below must be
    // traced back to the locked file.
    QVERIFY(QFile::link(shell.database(), links.filePath(QStringLiteral("linked.hlx"))));
    QVERIFY(QFile::link(shell.folder(), links.filePath(QStringLiteral("home"))));
    // The data file sits at Data/db.hlx in the program folder, here reached through the folder
    // link.
    for (const QString& path : {links.filePath(QStringLiteral("linked.hlx")), links.filePath(QStringLiteral("home/Data/db.hlx"))}) {
        SingleInstance throughLink(path);
        QVERIFY2(!TfrmMain::claimSingleInstance(throughLink, messages), qPrintable(path));
        QCOMPARE(messages.last().text, QStringLiteral("Quorvel 已经打开了！"));
    }
    // Cleared so the next count starts from zero.
    messages.clear();

    // Once the first program is gone, the file is free again.
    first.kill();
    // Waiting for the exit makes sure the process is gone; after a kill it had no chance to tidy
    // up, yet the claim below must succeed.
    first.waitForFinished();
    // This process now holds the lock itself, which the hard-link check relies on.
    QVERIFY(TfrmMain::claimSingleInstance(second, messages));
    // A second name of the same file (a hard link) is known by its device and inode.
    QVERIFY(::link(QFile::encodeName(shell.database()).constData(), QFile::encodeName(links.filePath(QStringLiteral("second-name.hlx"))).constData()) == 0);
    SingleInstance secondName(links.filePath(QStringLiteral("second-name.hlx")));
    QVERIFY(!TfrmMain::claimSingleInstance(secondName, messages));
    // Exactly one refusal was added since the clear.
    QCOMPARE(messages.shown.size(), 1);
    messages.clear();
    // A folder with no data file is no reason to refuse: start-up reports the missing file.
    SingleInstance nowhere(shell.dir.filePath(QStringLiteral("missing/db.hlx")));
    // Claiming succeeds silently, so start-up can go on to report the missing file itself.
    QVERIFY(TfrmMain::claimSingleInstance(nowhere, messages));
    QVERIFY(messages.shown.isEmpty());
}

void MainWindowTest::commandLine()
{
    // Usage when asked, exit 0; a mistake gets the usage on stderr and 2.  No
    // window is needed for either.
    const struct { QStringList args; int exit; bool usageOut, usageErr; } runs[] = {
        {{QStringLiteral("--help")}, 0, true, false},
        {{QStringLiteral("-h")}, 0, true, false},
        {{QStringLiteral("--bogus")}, 2, false, true},
    };
    // A fresh process per row with ACCOUNT_HOME pointing at a folder that does not exist:
    // arguments are handled before any program folder is read.
    for (const auto& r : runs) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ACCOUNT_HOME"), QStringLiteral("/nonexistent"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(ACCOUNT_PROGRAM_DIR "/Account"), r.args);
        // A run that hangs fails after 20 seconds instead of blocking the suite.
        QVERIFY(p.waitForFinished(20000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(p.exitCode(), r.exit);
        QCOMPARE(out.startsWith(QStringLiteral("用法：Account")), r.usageOut);
        QCOMPARE(err.contains(QStringLiteral("用法：Account")), r.usageErr);
    }
}

// In a backup that is only looked at, 删除 and 全部删除 say at once that
// nothing can be changed: no question is asked whose Yes could not be done.
void MainWindowTest::aDeleteInABackupIsRefusedBeforeItsQuestion()
{
    Shell shell;
    // addBook seeds the book through the data module; add returns an error when it refuses, and
    // qFatal stops at once since every count below would then be wrong.
    shell.addBook(QStringLiteral("家庭账簿"), [](TfrmDM& dm) {
        dm.NewFamily(QStringLiteral("爸爸"));
        dm.NewAccount(QStringLiteral("现金"), QStringLiteral("爸爸"));
        if (EntryService(dm, EntryKind::Income).add({QStringLiteral("2024-03-01"), QStringLiteral("工资"), QStringLiteral("100"),
                                                      QStringLiteral("现金"), QString(), QStringLiteral("爸爸"), QString()}))
            qFatal("seed booking refused");
    });
    shell.startWithBook();
    const QString backup = shell.dir.filePath(QStringLiteral("2024-03-15.hlx"));
    // A copy of the live data, with the one income row in it.
    shell.db().backupTo(backup);
    // Opening the backup leaves the open book behind, so the book has to be opened again inside
    // the backup.
    shell.main->openFileGiven(backup);
    QCOMPARE(shell.main->viewedBackup(), backup);
    shell.openBook(QStringLiteral("家庭账簿"));

    // The real entry list, built on the shell's context rather than through the window table, so
    // its own delete commands run.
    EntryWindow list(shell.ctx(), EntryKind::Income);
    QCOMPARE(list.model()->rowCount(), 1);
    list.selectRow(0);
    const QString refusal = QStringLiteral("这个数据文件只能查看，不能修改（例如正在查看的备份）。本次操作没有保存任何内容。");
    // Both commands, the single delete and the delete of all rows, run in turn; the messages are
    // cleared before each so exactly the refusal and no question must appear.
    for (const std::function<void()>& command : {std::function<void()>([&] { list.ButDelClick(); }), std::function<void()>([&] { list.D2Click(); })}) {
        shell.messages.clear();
        command();
        QCOMPARE(shell.messages.texts(), QStringList{refusal});
    }
    // The one row is still there after both attempts.
    QCOMPARE(list.model()->rowCount(), 1);
}

void MainWindowTest::aFileGivenOpensOrABackupIsLookedAt()
{
    Shell shell;
    QString offered;
    // The real restore dialog is made; once control is back in the event loop it reads its path
    // field into offered and rejects itself, so the test never blocks on it.
    shell.setEntry(QStringLiteral("TfrmRecover"), [&](AppContext& ctx) -> QWidget* {
        auto* recover = new TfrmRecover(ctx);
        QTimer::singleShot(0, recover, [&offered, recover] {
            offered = recover->findChild<QLineEdit*>(QStringLiteral("EdtPath"))->text();
            recover->reject();
        });
        return recover;
    });
    shell.addBook(QStringLiteral("家庭账簿"));
    shell.startWithBook();
    // The message count before the steps, to prove the own data file adds none.
    const int shown = shell.messages.shown.size();

    // The program's own data file: nothing more to do.
    shell.main->openFileGiven(shell.database());
    QVERIFY(offered.isEmpty());
    QCOMPARE(shell.messages.shown.size(), shown);
    QVERIFY(shell.main->viewedBackup().isEmpty());

    // A backup, then a later change of the program's own data.
    const QString backup = shell.dir.filePath(QStringLiteral("2024-03-15.hlx"));
    shell.db().backupTo(backup);
    // Counts SMRB rows through the context's database, so it reads whichever file is open at the
    // time: the backup while viewing.
    auto remembered = [&shell] { return shell.ctx().db->scalar(QStringLiteral("SELECT count(*) FROM SMRB")).toInt(); };
    const int inBackup = remembered();
    {
        // One row added after the backup, so the own data has inBackup + 1 rows and the backup
        // inBackup.
        Transaction tx(shell.db());
        shell.db().run(QStringLiteral("INSERT INTO SMRB(BName) VALUES('后来的账簿')"));
        tx.commit();
    }
    {
        // A fixed modification time on the backup, so any write made while viewing or restoring
        // would show as a changed time.
        QFile stamp(backup);
        QVERIFY(stamp.open(QIODevice::ReadWrite));
        stamp.setFileTime(QDateTime(QDate(2024, 3, 15), QTime(20, 0)), QFileDevice::FileModificationTime);
    }
    // The backup's time and bytes as they were, checked again after the restore dialog.
    const QDateTime backupTime = QFileInfo(backup).lastModified();
    QFile original(backup);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray backupBytes = original.readAll();
    original.close();

    // Opened to be looked at: its books, browse only, a bar that says so.
    shell.dialogsRun.clear();
    shell.main->openFileGiven(backup);
    QCOMPARE(shell.main->viewedBackup(), backup);
    // The count comes from the backup: the row added later is absent.
    QCOMPARE(remembered(), inBackup);
    // No book is open while viewing, so the log-in for the backup's books runs, and only that
    // dialog.
    QVERIFY(!shell.state().bookOpen());
    QCOMPARE(shell.dialogsRun, QStringList{QStringLiteral("TfrmOpenBook")});
    auto* bar = shell.main->findChild<QToolBar*>(QStringLiteral("ViewBar"));
    QVERIFY(bar && bar->isVisible());
    // The view bar's text names the backup by its full path, with the platform's separators.
    QVERIFY(shell.main->findChild<QLabel*>(QStringLiteral("ViewText"))->text().contains(QDir::toNativeSeparators(backup)));
    shell.openBook(QStringLiteral("家庭账簿"));
    // The title names the book and the backup's file name.
    QCOMPARE(shell.main->windowTitle(), QStringLiteral("家庭账簿（只读备份：2024-03-15.hlx）"));

    // A window's write is refused with the message; nothing changes anywhere.
    const bool wrote = guardAction(shell.messages, shell.main.get(), [&shell] {
        // The write goes through a transaction as any window's would; guardAction returns false
        // when the read-only file refuses it and shows the message.
        Transaction tx(*shell.ctx().db);
        shell.ctx().dm->NewFamily(QStringLiteral("新成员"));
        tx.commit();
    });
    // Nothing was written, and the refusal is the message last shown.
    QVERIFY(!wrote);
    QCOMPARE(shell.messages.last().text, QStringLiteral("这个数据文件只能查看，不能修改（例如正在查看的备份）。本次操作没有保存任何内容。"));

    // 恢复此备份: back on the program's own data, in the restore dialog with the backup chosen.
    QVERIFY(offered.isEmpty());
    // 恢复此备份 leaves the viewed backup before the restore dialog opens, so the dialog runs on the
    // program's own data with the backup's path filled in.
    click(shell.main.get(), "ButRestoreViewed");
    // QTRY waits because the dialog reads its field from the event loop.
    QTRY_COMPARE(offered, QDir::toNativeSeparators(backup));
    QVERIFY(shell.main->viewedBackup().isEmpty());
    QVERIFY(!bar->isVisible());
    // Canonical paths are compared, so links or relative parts in either path do not matter.
    QCOMPARE(QFileInfo(shell.ctx().db->path()).canonicalFilePath(), QFileInfo(shell.database()).canonicalFilePath());
    // Back on the own data: the row added after the backup counts again.
    QCOMPARE(remembered(), inBackup + 1);

    QVERIFY(original.open(QIODevice::ReadOnly));
    // Viewing and the restore dialog left the backup's bytes untouched.
    QCOMPARE(original.readAll(), backupBytes);
    original.close();
    // Nor did they change its modification time.
    QCOMPARE(QFileInfo(backup).lastModified(), backupTime);

    // Looked at again and left by 关闭备份: the log-in of the program's own books.
    shell.main->openFileGiven(backup);
    QVERIFY(!shell.main->viewedBackup().isEmpty());
    shell.dialogsRun.clear();
    // 关闭备份 ends the viewing and runs the own books' log-in.
    click(shell.main.get(), "ButEndViewing");
    QVERIFY(shell.main->viewedBackup().isEmpty());
    QCOMPARE(shell.dialogsRun, QStringList{QStringLiteral("TfrmOpenBook")});
    QCOMPARE(remembered(), inBackup + 1);

    // Not a data file of this program: said so, the program's own data stays open.
    const QString text = shell.dir.filePath(QStringLiteral("note.hlx"));
    // A file with the data file's extension but text inside, which cannot be opened as a data
    // file.
    QFile f(text);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a database");
    f.close();
    shell.main->openFileGiven(text);
    QVERIFY(shell.main->viewedBackup().isEmpty());
    // The message begins with the file named in quotes; the rest, a reason, is not pinned.
    QVERIFY2(shell.messages.last().text.startsWith(QStringLiteral("无法打开备份文件“%1”").arg(QDir::toNativeSeparators(text))),
             qPrintable(shell.messages.last().text));

    // A file that is not there is said so.
    shell.main->openFileGiven(shell.dir.filePath(QStringLiteral("gone.hlx")));
    // A missing file gets only this one line, naming its path.
    QCOMPARE(shell.messages.last().text,
             QStringLiteral("文件不存在：") + QDir::toNativeSeparators(shell.dir.filePath(QStringLiteral("gone.hlx"))));
}

void MainWindowTest::aBackupGivenAtStartGoesStraightToItsLogIn()
{
    // Started by the file manager on a backup: the backup's log-in is the
    // first question, the program's own books are not asked for.
    Shell shell;
    shell.addBook(kBook);
    const QString backup = shell.dir.filePath(QStringLiteral("2024-03-15.hlx"));
    // A temporary connection copies the data file before any window exists.
    Database(shell.database()).backupTo(backup);
    // make builds the main window from the table without starting it, so FormCreate can be given
    // the file from the command line.
    shell.make(shell.windows);
    QVERIFY(shell.main->FormCreate(backup));
    // FormCreate asks nothing itself; the log-in only comes once the window is shown.
    QVERIFY(shell.dialogsRun.isEmpty());
    shell.main->show();
    // QTRY waits because viewing begins from the event loop after show.
    QTRY_COMPARE(shell.main->viewedBackup(), backup);
    QCOMPARE(shell.dialogsRun, QStringList{QStringLiteral("TfrmOpenBook")});
    // The open database is the backup, browse only.
    QVERIFY(BackupService::viewOnly(*shell.ctx().db));

    // A file that cannot be looked at is said so; then the program's own log-in follows.
    Shell other;
    other.addBook(kBook);
    const QString text = other.dir.filePath(QStringLiteral("note.hlx"));
    QFile f(text);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a database");
    f.close();
    other.make(other.windows);
    QVERIFY(other.main->FormCreate(text));
    other.main->show();
    // After the message about the unreadable file, the own books' log-in follows.
    QTRY_COMPARE(other.dialogsRun, QStringList{QStringLiteral("TfrmOpenBook")});
    QVERIFY(other.main->viewedBackup().isEmpty());
    QVERIFY(other.messages.last().text.startsWith(QStringLiteral("无法打开备份文件“%1”").arg(QDir::toNativeSeparators(text))));
    // The database left open is the program's own data file.
    QCOMPARE(QFileInfo(other.ctx().db->path()).canonicalFilePath(), QFileInfo(other.database()).canonicalFilePath());
}

void MainWindowTest::aSecondStartHandsItsFileToTheRunningProgram()
{
    Shell shell;
    shell.addBook(kBook);
    shell.startWithBook();
    const QString backup = shell.dir.filePath(QStringLiteral("2024-03-15.hlx"));
    shell.db().backupTo(backup);

    // This test is the running program: it holds the lock and listens in a
    // runtime folder of its own.
    QTemporaryDir runtime;
    // The runtime variable as it was, or none, so the guard below can put it back for the tests
    // after this one.
    const std::optional<QByteArray> runtimeBefore =
        qEnvironmentVariableIsSet("XDG_RUNTIME_DIR") ? std::optional(qgetenv("XDG_RUNTIME_DIR")) : std::nullopt;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    // The guard runs however the test ends, including an early return from a failed QVERIFY.
    auto restoreRuntime = qScopeGuard([&] { runtimeBefore ? qputenv("XDG_RUNTIME_DIR", *runtimeBefore) : qunsetenv("XDG_RUNTIME_DIR"); });
    SingleInstance first(shell.database());
    // This process holds the file's lock as the running program would.
    QVERIFY(first.tryLock());
    // A file handed over on the socket reaches the main window just as it would in the program.
    connect(&first, &SingleInstance::fileHandedOver, shell.main.get(), &TfrmMain::takeHandedOverFile);
    QVERIFY(first.listen());
    // The socket lives in the runtime folder the test set.
    QVERIFY(first.socketName().startsWith(runtime.path() + u'/'));
    // No permission bits for group or others: only the owner may connect.
    QCOMPARE(FileModes::modeOf(first.socketName()) & 077u, 0u);

    // The file manager starts the program again with the backup, relative
    // to its folder, on the program folder named through a link.
    QTemporaryDir links;
    QVERIFY(QFile::link(shell.folder(), links.filePath(QStringLiteral("home"))));
    QProcess second;
    // The backup is named relative to this working folder; the second start must turn it into a
    // full path before handing it over.
    second.setWorkingDirectory(shell.dir.path());
    // Counted now to prove the running program shows no message for a handed-over file.
    const int shown = shell.messages.shown.size();
    shell.dialogsRun.clear();
    // The second start gets the program folder through a link and the file by a relative name, and
    // inherits the test's runtime folder, so it finds the running program's socket.
    startProgram(second, links.filePath(QStringLiteral("home")), QString(), {QStringLiteral("2024-03-15.hlx")});
    QVERIFY(second.waitForStarted());
    // It ends quietly once the running program has the file; that one shows the backup browse only.
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 30000);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QTRY_COMPARE(shell.main->viewedBackup(), backup);
    QVERIFY(BackupService::viewOnly(*shell.ctx().db));
    QVERIFY(!shell.state().bookOpen());
    // The backup's log-in is the one dialog run.
    QCOMPARE(shell.dialogsRun, QStringList{QStringLiteral("TfrmOpenBook")});
    QCOMPARE(shell.messages.shown.size(), shown);

    // Only one well-formed message naming an existing data file by its full
    // path is acted on; everything else is answered "no" and changes nothing.
    QCOMPARE(shell.main->endViewing(), true);
    // A file whose first bytes resemble a database header but which is not a data file.
    const QString text = shell.dir.filePath(QStringLiteral("note.hlx"));
    QFile f(text);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("SQLite format 2 and more text than a header");
    f.close();
    // send connects, writes the message and gathers the answer until a newline arrives or the
    // other side closes, up to 10 seconds; no connection within 5 seconds gives a fixed text.
    auto send = [&first](const QByteArray& message) {
        QLocalSocket socket;
        socket.connectToServer(first.socketName());
        if (!socket.waitForConnected(5000))
            return QByteArray("no connection");
        socket.write(message);
        socket.flush();
        QByteArray answer;
        QTest::qWaitFor([&] {
            answer += socket.readAll();
            return answer.contains('\n') || socket.state() == QLocalSocket::UnconnectedState;
        }, 10000);
        return answer;
    };
    // The accepted form is this command line, then the full path and a newline, and nothing after.
    const QByteArray open = "quorvel-open\n";
    // Each refused message with what is wrong with it, named on failure.
    const struct { const char* what; QByteArray message; } refused[] = {
        {"relative path", open + "2024-03-15.hlx\n"},
        {"missing file", open + QFile::encodeName(shell.dir.filePath(QStringLiteral("gone.hlx"))) + '\n'},
        {"a folder", open + QFile::encodeName(shell.dir.path()) + '\n'},
        {"not a database", open + QFile::encodeName(text) + '\n'},
        {"something after the path", open + QFile::encodeName(backup) + "\nquorvel-open\n/etc/passwd\n"},
        {"another command", QByteArray("quorvel-delete\n") + QFile::encodeName(backup) + '\n'},
        {"no end", open + QByteArray(20000, 'a')},
    };
    // Anything not starting with ok counts as refused, including no answer at all.
    for (const auto& r : refused)
        QVERIFY2(!send(r.message).startsWith("ok"), r.what);
    // A short pause gives a wrongly accepted message time to take effect before checking that
    // nothing changed.
    QTest::qWait(300);
    QVERIFY(shell.main->viewedBackup().isEmpty());
    QCOMPARE(shell.messages.shown.size(), shown);
    // The well-formed message is answered ok, and the backup is then viewed.
    QCOMPARE(send(open + QFile::encodeName(backup) + '\n'), QByteArray("ok\n"));
    QTRY_COMPARE(shell.main->viewedBackup(), backup);
}

void MainWindowTest::copiesLeftByAProgramThatDiedAreRemovedAtStart()
{
    Shell shell;
    shell.addBook(kBook);
    const QString backup = shell.dir.filePath(QStringLiteral("2024-03-15.hlx"));
    Database(shell.database()).backupTo(backup);
    // The folder the test searches for private copies.
    OwnTemporaryFolder temporary;
    QTemporaryDir runtime;

    // The program looks at a backup (its private copy in the temporary
    // folder) and dies without tidying up.
    QProcess program;
    startProgram(program, shell.folder(), runtime.path(), {backup});
    QVERIFY(program.waitForStarted());
    // The private copy folders found, by their name prefix.
    auto copies = [&temporary] {
        return QDir(temporary.path()).entryList({TemporaryCopyFolder::namePrefix() + QStringLiteral("*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    };
    // Waits until there is exactly one copy and its viewed.hlx is as large as the backup, so the
    // copy is complete.
    QTRY_VERIFY_WITH_TIMEOUT(copies().size() == 1 &&
                                 QFileInfo(temporary.filePath(copies().first() + QStringLiteral("/viewed.hlx"))).size() ==
                                     QFileInfo(backup).size(),
                             30000);
    // Half a second more, so the kill comes while the program is viewing the backup.
    QTest::qWait(500);
    program.kill();
    program.waitForFinished();
    // The folder the dead program left behind.
    const QString left = copies().value(0);
    QVERIFY(!left.isEmpty());

    // A copy in use by a program that runs stays; the dead one's goes at the next start.
    TemporaryCopyFolder inUse;
    QVERIFY(inUse.isValid());
    QVERIFY(shell.start());
    // Only the live process's folder remains; the dead one's was removed.
    QCOMPARE(copies(), QStringList{QFileInfo(inUse.path()).fileName()});
}

void MainWindowTest::interruptedWorkIsClearedAtStart()
{
    Shell shell;
    QDir().mkpath(shell.dir.filePath(QStringLiteral("Backup")));
    // Leftovers are files of half-done restores, creations and backup writes; kept are the data
    // file and a finished backup.
    const QStringList leftovers{QStringLiteral("Data/db.hlx.restoring"), QStringLiteral("Data/db.hlx.creating"),
                                QStringLiteral("Data/db.hlx.restoring-journal"), QStringLiteral("Backup/2024-03-15.hlx.writing")};
    const QStringList kept{QStringLiteral("Data/db.hlx"), QStringLiteral("Backup/2024-03-14.hlx")};
    // The finished backup is written here too; the data file already exists.
    for (const QString& name : leftovers + QStringList{kept.last()}) {
        QFile f(shell.dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("half");
    }
    // start removes each leftover and keeps each file in kept.
    QVERIFY(shell.start());
    for (const QString& name : leftovers)
        QVERIFY2(!QFileInfo::exists(shell.dir.filePath(name)), qPrintable(name));
    for (const QString& name : kept)
        QVERIFY2(QFileInfo::exists(shell.dir.filePath(name)), qPrintable(name));
}

void MainWindowTest::missingDatabaseEndsStartUp_data()
{
    // One row without and one with a product page set in Account.ini.
    QTest::addColumn<QString>("productPage");
    QTest::newRow("no product page") << QString();
    QTest::newRow("product page set") << QStringLiteral("https://example.com/account");
}

void MainWindowTest::missingDatabaseEndsStartUp()
{
    QFETCH(QString, productPage);
    // No data file is made, so start-up meets a missing database.
    Shell shell(false);
    if (!productPage.isEmpty()) {
        QFile ini(shell.dir.filePath(QStringLiteral("Account.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // The product page is read from the [Web] section's Product key.
        ini.write("[Web]\nProduct=" + productPage.toUtf8() + "\n");
    }
    QVERIFY(!shell.start());
    // One message, naming the missing file's absolute path, with no caption.
    QCOMPARE(shell.messages.texts(), QStringList{QStringLiteral("Quorvel 的 数据库文件 不存在，请尽快与我们联系！\n缺少的文件：%1")
                                                     .arg(QDir(shell.dir.path()).absoluteFilePath(QStringLiteral("Data/db.hlx")))});
    QCOMPARE(shell.messages.last().caption, QString());
    // The product page is opened once, and only when it is set.
    QCOMPARE(shell.desktop.openedUrls.size(), productPage.isEmpty() ? 0 : 1);
    if (!productPage.isEmpty())
        QCOMPARE(shell.desktop.openedUrls.first(), QUrl(productPage));
    // No later step ran.
    QVERIFY(!QFileInfo::exists(shell.dir.filePath(QStringLiteral("Backup"))));
    // No dialog ran after the failure either.
    QVERIFY(shell.dialogsRun.isEmpty());
}

void MainWindowTest::foreignFileEndsStartUp()
{
    // The Data folder and a file of 4096 'x' bytes where the data file belongs: there is a file,
    // but it is not a data file.
    Shell shell(false);
    QDir().mkpath(shell.dir.filePath(QStringLiteral("Data")));
    QFile f(shell.database());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    // start fails with one critical message and runs no dialog.
    QVERIFY(!shell.start());
    QCOMPARE(shell.messages.shown.size(), 1);
    QCOMPARE(shell.messages.last().icon, MessageService::Icon::Critical);
    QVERIFY(shell.dialogsRun.isEmpty());
}

void MainWindowTest::startUpChoosesTheBookDialog_data()
{
    QTest::addColumn<QStringList>("seed");
    QTest::addColumn<QString>("dialog");
    // With no book the first-book wizard runs; with one book the log-in does.
    QTest::newRow("no book: first-book wizard") << QStringList() << QStringLiteral("TfrmNewBook");
    QTest::newRow("books: log-in") << split(book(kBook)) << QStringLiteral("TfrmOpenBook");
}

void MainWindowTest::startUpChoosesTheBookDialog()
{
    QFETCH(QStringList, seed);
    QFETCH(QString, dialog);
    Shell shell;
    shell.seed(seed);
    QVERIFY(shell.start());
    QCOMPARE(shell.dialogsRun, QStringList{dialog});
    const ProgramState& s = shell.main->state();
    // Today's date, in the form the program stores dates in.
    QCOMPARE(s.TodayText, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    QCOMPARE(s.VersionText, QStringLiteral("5.3.0.5"));
    QVERIFY(!s.bookOpen());
    // start creates the Backup folder.
    QVERIFY(QFileInfo(shell.dir.filePath(QStringLiteral("Backup"))).isDir());
    QCOMPARE(shell.main->size(), QSize(1024, 618));
    // The window is maximized only when the screen is lower than 630 pixels.
    const bool small = QGuiApplication::primaryScreen()->geometry().height() < 630;
    QCOMPARE(bool(shell.main->windowState() & Qt::WindowMaximized), small);
}

void MainWindowTest::startUpTidiesUpdaterFiles()
{
    Shell shell;
    const QDir dir(shell.folder());
    dir.mkpath(QStringLiteral("Update"));
    auto write = [&](const QString& name, const QByteArray& content) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    };
    // An old updater at the top and a new one in Update/: start-up moves the new one over the old.
    write(QStringLiteral("Update.exe"), "old updater");
    write(QStringLiteral("Update/Update.exe"), "new updater");
    write(QStringLiteral("Update/AccountUp.exe"), "new account-up");
    const QStringList leftovers = {QStringLiteral("Update/Update.zip"), QStringLiteral("Update/Account.zip"),
                                   QStringLiteral("Update/InDate.zip"), QStringLiteral("Update/AccountUp.zip"),
                                   QStringLiteral("AccountUp.zip")};
    // Each leftover archive gets dummy content; all must be gone after start.
    for (const QString& name : leftovers)
        write(name, "x");
    // AccountUp.exe at the top was never written, so its absence below shows start-up did not copy
    // the one in Update/ up.
    QVERIFY(shell.start());

    QFile updater(dir.filePath(QStringLiteral("Update.exe")));
    QVERIFY(updater.open(QIODevice::ReadOnly));
    QCOMPARE(updater.readAll(), QByteArray("new updater"));
    for (const QString& gone : leftovers + QStringList{QStringLiteral("Update/Update.exe"), QStringLiteral("AccountUp.exe")})
        QVERIFY2(!QFileInfo::exists(dir.filePath(gone)), qPrintable(gone));
    // Only the updater's own copy of AccountUp.exe stays in Update/.
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("Update/AccountUp.exe"))));
}

void MainWindowTest::startUpComputesTheDashboardOnce()
{
    Shell shell;
    // 100000 cents of cash shows as 1,000.00 and an income of 2500 cents as 25.00.
    shell.seed(split(book(kBook)) +
               QStringList{QStringLiteral("INSERT INTO SAccount(AName,BName,AMoney) VALUES('现金','%1',100000)").arg(kBook),
                           QStringLiteral("INSERT INTO InTable(BName,IDate,IName,IMoney) VALUES('%1','2024-05-01','工资',2500)").arg(kBook)});
    // The log-in as the real one ends: the book is opened through the shell.
    shell.setEntry(QStringLiteral("TfrmOpenBook"), [](AppContext& c) -> QWidget* {
        // A plain dialog that, once running, names the book and calls bookOpened as the real
        // log-in would, then accepts itself.
        auto* login = new QDialog;
        QTimer::singleShot(0, login, [login, ctx = &c] {
            ctx->state->CurrentBookName = kBook;
            ctx->shell->bookOpened();
            login->accept();
        });
        return login;
    });
    QVERIFY(shell.start());
    shell.main->show();
    QVERIFY(QTest::qWaitForWindowExposed(shell.main.get()));
    QCoreApplication::processEvents();
    // Exactly one dashboard calculation, though both opening the book and showing the window could
    // cause one.
    QCOMPARE(shell.main->dashboardRefreshes(), 1);
    QCOMPARE(shell.label("LabCash"), QStringLiteral("1,000.00"));
    QVERIFY(shell.main->statusText(3).startsWith(QStringLiteral("收入：25.00 ")));
}

void MainWindowTest::bookMenusFollowTheOpenBook()
{
    Shell shell;
    shell.seed(split(book(kBook)));
    QVERIFY(shell.start());
    TfrmMain& main = *shell.main;

    // Items shown with or without a book, those shown only with one (separators included, by
    // object name), and the menus hidden without a book.
    const char* const alwaysShown[] = {"ActNewBook", "ActOpenBook", "ActExit"};
    const char* const bookItems[] = {"ActCloseBook", "SepBook1", "ActBookManage", "ActChangePass", "SepBook2",
                                     "ActPrintSetup", "SepBook3", "ActBackup", "ActRecover"};
    const char* const bookMenus[] = {"MenuBase", "MenuEntry", "MenuPlan", "MenuImport", "MenuReport", "MenuTools"};
    // check compares every listed visibility, and the toolbar's enabled state, with whether a book
    // is open.
    auto check = [&](bool open) {
        for (const char* name : alwaysShown)
            QVERIFY2(shell.action(name)->isVisible(), name);
        QVERIFY(main.findChild<QMenu*>(QStringLiteral("MenuHelp"))->menuAction()->isVisible());
        QVERIFY(main.findChild<QMenu*>(QStringLiteral("MenuBook"))->menuAction()->isVisible());
        for (const char* name : bookItems)
            QVERIFY2(shell.action(name)->isVisible() == open, name);
        for (const char* name : bookMenus)
            QVERIFY2(main.findChild<QMenu*>(QLatin1String(name))->menuAction()->isVisible() == open, name);
        QCOMPARE(main.findChild<QToolBar*>(QStringLiteral("ToolBar1"))->isEnabled(), open);
    };

    check(false);
    QCOMPARE(main.windowTitle(), QStringLiteral("Quorvel记账软件"));

    // Naming the book in the state and calling bookOpened is what the log-in does.
    main.state().CurrentBookName = kBook;
    main.bookOpened();
    check(true);
    QCOMPARE(main.windowTitle(), kBook);

    // 关闭账簿: menus hidden, no book, no working window, zeros; the caption stays.
    writeOnce(shell.db(), QStringLiteral("INSERT INTO SFamily(FName,BName) VALUES('爸爸',?)"), {kBook});
    writeOnce(shell.db(), QStringLiteral("INSERT INTO SAccount(AName,BName,AMoney) VALUES('现金',?,100000)"), {kBook});
    // mySum calculates the dashboard again, so the new account's 100000 cents show as 1,000.00.
    main.mySum();
    QCOMPARE(shell.label("LabCash"), QStringLiteral("1,000.00"));
    // A working window is opened so closing the book can be seen closing it too.
    shell.trigger("ActFamily");
    QCOMPARE(shell.openWindow(), QStringLiteral("TfrmFamily"));
    shell.trigger("ActCloseBook");
    check(false);
    QVERIFY(!main.state().bookOpen());
    QCOMPARE(shell.openWindow(), QString());
    QCOMPARE(shell.label("LabCash"), QStringLiteral("0.00"));
    QCOMPARE(shell.label("LabNet"), QStringLiteral("0.00"));
    QCOMPARE(main.windowTitle(), kBook);
}

void MainWindowTest::menuBarAndShortcuts()
{
    Shell shell;
    QVERIFY(shell.start());
    QStringList headings;
    for (QAction* a : shell.main->menuBar()->actions())
        headings << a->text();
    // The headings with their mnemonic letters.
    QCOMPARE(headings, (QStringList{QStringLiteral("账簿【&Z】"), QStringLiteral("基础设置【&B】"), QStringLiteral("记账【&W】"),
                                    QStringLiteral("计划【&P】"), QStringLiteral("导入【&D】"), QStringLiteral("报表中心【&R】"),
                                    QStringLiteral("工具【&T】"), QStringLiteral("帮助【&H】")}));
    const std::pair<const char*, const char*> shortcuts[] = {{"ActIncome", "Ctrl+I"}, {"ActExpense", "Ctrl+O"},
                                                             {"ActTransfer", "Ctrl+A"}, {"ActBorrow", "Ctrl+B"},
                                                             {"ActDebt", "Ctrl+D"},   {"ActTZ", "Ctrl+T"}};
    for (const auto& [name, keys] : shortcuts)
        QCOMPARE(shell.action(name)->shortcut(), QKeySequence(QLatin1String(keys)));
    // Every menu item opens a window of the table or runs a command.
    const WindowTable windows = programWindows();
    // Each menu row names an object that must exist; a row with a window name must name an entry
    // of the window table.
    for (const MenuRow& row : programMenus()) {
        QVERIFY2(shell.main->findChild<QObject*>(QLatin1String(row.object)), row.object);
        // An empty window name marks a command rather than a window.
        if (*row.window)
            QVERIFY2(std::any_of(windows.begin(), windows.end(), [&](const WindowEntry& e) { return e.name == QLatin1String(row.window); }),
                     row.window);
    }

    auto* toolBar = shell.main->findChild<QToolBar*>(QStringLiteral("ToolBar1"));
    QStringList captions;
    for (QAction* a : toolBar->actions()) {
        captions << a->text();
        // Each toolbar action has an icon that renders at 32 pixels, and each button is 64 by 64.
        QVERIFY2(!a->icon().pixmap(32, 32).isNull(), qPrintable(a->text()));
        QCOMPARE(toolBar->widgetForAction(a)->size(), QSize(64, 64));
    }
    QCOMPARE(captions.join(u' '), QStringLiteral("家庭成员 账户管理 收入 支出 转账 债务 债权 投资 新建计划 查看计划 今日计划 收支统计 帮助 主界面 预算"));
}

void MainWindowTest::shortcutsNeedAnOpenBook()
{
    Shell shell;
    shell.seed(split(book(kBook)));
    QVERIFY(shell.start());
    shell.main->show();
    QVERIFY(QTest::qWaitForWindowActive(shell.main.get()));
    QTest::keyClick(shell.main.get(), Qt::Key_I, Qt::ControlModifier);
    QCOMPARE(shell.openWindow(), QString());
    QVERIFY(shell.messages.shown.isEmpty());

    shell.main->state().CurrentBookName = kBook;
    shell.main->bookOpened();
    // With a book but no member, the guard opens TfrmFamily in place of the income window.
    QTest::keyClick(shell.main.get(), Qt::Key_I, Qt::ControlModifier);
    QCOMPARE(shell.openWindow(), QStringLiteral("TfrmFamily"));   // the guard ran
}

void MainWindowTest::guardsBeforeBookings_data()
{
    QTest::addColumn<QStringList>("seed");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QStringList>("messages");
    const QString member = QStringLiteral("INSERT INTO SFamily(FName,BName) VALUES('妈妈','%1')").arg(kBook);
    const QString account = QStringLiteral("INSERT INTO SAccount(AName,BName) VALUES('现金','%1')").arg(kBook);
    // Rows of another book, which must not satisfy the guards of this one.
    const QString elsewhere = QStringLiteral("INSERT INTO SFamily(FName,BName) VALUES('爸爸','别的账簿');"
                                             "INSERT INTO SAccount(AName,BName) VALUES('现金','别的账簿')");
    // No member in this book: the member window opens with the message asking for members.
    QTest::newRow("no member") << split(elsewhere) + QStringList{account} << QStringLiteral("TfrmFamily")
                               << QStringList{QStringLiteral("您还没有录入 家庭成员，请先录入 家庭成员！")};
    // A member but no account: the account window opens with its message.
    QTest::newRow("member, no account") << split(elsewhere) + QStringList{member} << QStringLiteral("TfrmA_Manage")
                                        << QStringList{QStringLiteral("您还没有录入 账户名称，请先录入 账户名称！")};
    // Both present: the income window opens and nothing is said.
    QTest::newRow("member and account") << QStringList{member, account} << QStringLiteral("TfrmInTable") << QStringList();
}

void MainWindowTest::guardsBeforeBookings()
{
    QFETCH(QStringList, seed);
    QFETCH(QString, window);
    QFETCH(QStringList, messages);
    Shell shell;
    shell.seed(split(book(kBook)) + seed);
    shell.startWithBook();
    // A plan window is opened first; the income command must replace it.
    shell.trigger("ActPlanView");
    QCOMPARE(shell.openWindow(), QStringLiteral("TfrmPlan_V"));
    shell.trigger("ActIncome");
    QCOMPARE(shell.openWindow(), window);
    QCOMPARE(shell.messages.texts(), messages);
    if (!messages.isEmpty())
        QCOMPARE(shell.messages.last().caption, QString());
}

void MainWindowTest::oneWorkingWindowAtATime()
{
    Shell shell;
    shell.seed(split(book(kBook)) + split(QStringLiteral("INSERT INTO SFamily(FName,BName) VALUES('妈妈','%1');"
                                                         "INSERT INTO SAccount(AName,BName) VALUES('现金','%1')")
                                              .arg(kBook)));
    shell.startWithBook();
    auto* stack = shell.main->findChild<QStackedWidget*>();
    // With no working window the stack shows the dashboard.
    QCOMPARE(stack->currentWidget(), static_cast<QWidget*>(shell.main->dashboard()));

    shell.trigger("ActIncome");
    // QPointer turns null once the window is deleted, which the next check relies on.
    QPointer<QWidget> income = shell.main->workingWindows().window(QStringLiteral("TfrmInTable"));
    QVERIFY(income);
    QCOMPARE(stack->currentWidget(), static_cast<QWidget*>(shell.main->mdiArea()));
    // The working window fills the area, maximized.
    QVERIFY(shell.main->mdiArea()->subWindowList().first()->isMaximized());

    shell.trigger("ActExpense");
    QVERIFY(!income);   // released, not just hidden
    QCOMPARE(shell.openWindow(), QStringLiteral("TfrmOutTable"));
    // The area holds one sub-window, the new one.
    QCOMPARE(shell.main->mdiArea()->subWindowList().size(), 1);

    // The window closes itself (its 退出 button): the frame goes with it.
    QPointer<QWidget> expense = shell.main->workingWindows().window(QStringLiteral("TfrmOutTable"));
    // The window closes itself, as its own 退出 button would.
    expense->close();
    // Deletion comes later in the event loop, hence QTRY.
    QTRY_VERIFY(!expense);
    QCOMPARE(shell.openWindow(), QString());
    QCOMPARE(stack->currentWidget(), static_cast<QWidget*>(shell.main->dashboard()));

    // 主界面 leaves no working window open.
    shell.trigger("ActAccounts");
    QCOMPARE(shell.openWindow(), QStringLiteral("TfrmA_Manage"));
    shell.trigger("ToolButton14");
    QCOMPARE(shell.openWindow(), QString());
    QCOMPARE(stack->currentWidget(), static_cast<QWidget*>(shell.main->dashboard()));
}

void MainWindowTest::aRefusingWindowKeepsItsPlace()
{
    Shell shell;
    shell.seed(split(book(kBook)));
    shell.startWithBook();
    shell.trigger("ActFamily");
    auto* family = static_cast<ProbeWindow*>(shell.main->workingWindows().window(QStringLiteral("TfrmFamily")));
    // While it refuses, the switch to contacts is abandoned and the family window stays.
    family->refuseClose = true;
    shell.trigger("ActContacts");
    QCOMPARE(shell.openWindow(), QStringLiteral("TfrmFamily"));
    family->refuseClose = false;
    // Once it accepts the close, the contacts window takes its place.
    shell.trigger("ActContacts");
    QCOMPARE(shell.openWindow(), QStringLiteral("TfrmP_Manage"));
}

void MainWindowTest::closingWindowsRefreshesTheDashboard()
{
    Shell shell;
    shell.seed(split(book(kBook)) + split(QStringLiteral("INSERT INTO SFamily(FName,BName) VALUES('妈妈','%1');"
                                                         "INSERT INTO SAccount(AName,BName) VALUES('现金','%1')")
                                              .arg(kBook)));
    shell.startWithBook();
    // addIncome opens a working window, commits an income row, and lets the event loop handle any
    // notice of the commit.
    auto addIncome = [&](const char* window, qint64 cents) {
        shell.trigger(window);
        Transaction tx(shell.db());
        writeOnce(shell.db(), QStringLiteral("INSERT INTO InTable(BName,IDate,IName,IMoney) VALUES(?,'2024-05-01','工资',?)"),
                       {kBook, cents});
        tx.commit();
        QCoreApplication::processEvents();
    };

    // Behind a working window the figures wait; they follow when it closes.
    addIncome("ActIncome", 10000);
    // While a working window covers the dashboard, the figures are not calculated again.
    QVERIFY(shell.main->statusText(3).startsWith(QStringLiteral("收入：0.00 ")));
    shell.trigger("ToolButton14");
    // 主界面 closes the window and the figures follow: 10000 cents is 100.00.
    QVERIFY(shell.main->statusText(3).startsWith(QStringLiteral("收入：100.00 ")));

    // Also after a window that does not refresh by itself, when it changed data.
    addIncome("ActFamily", 5000);
    // The member window does not refresh by itself, yet after its close the second income shows:
    // 100.00 + 50.00 = 150.00.
    shell.trigger("ToolButton14");
    QVERIFY(shell.main->statusText(3).startsWith(QStringLiteral("收入：150.00 ")));

    // A change made while the dashboard is in sight shows at once.
    Transaction tx(shell.db());
    // Every account gets 12345 cents, which the cash label shows as 123.45.
    writeOnce(shell.db(), QStringLiteral("UPDATE SAccount SET AMoney=12345"));
    tx.commit();
    // The dashboard is in sight, so the commit notice refreshes it; QTRY waits for the event loop.
    QTRY_COMPARE(shell.label("LabCash"), QStringLiteral("123.45"));
}

void MainWindowTest::exitAsksAndBacksUp_data()
{
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("autoBackup");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("backupWritten");
    // Answering no keeps the window open, so no backup is written even with automatic backup on.
    QTest::newRow("no") << false << QStringLiteral("是") << false << false;
    QTest::newRow("yes, no automatic backup") << true << QStringLiteral("否") << true << false;
    QTest::newRow("yes, automatic backup") << true << QStringLiteral("是") << true << true;
}

void MainWindowTest::exitAsksAndBacksUp()
{
    QFETCH(bool, yes);
    QFETCH(QString, autoBackup);
    QFETCH(bool, closes);
    QFETCH(bool, backupWritten);
    Shell shell;
    // SBase's row 1 holds the automatic-backup choice, 是 or 否, which start-up reads into the
    // state.
    shell.seed(split(book(kBook)) + QStringList{QStringLiteral("UPDATE SBase SET theB='%1' WHERE ID=1").arg(autoBackup)});
    shell.startWithBook();
    QCOMPARE(shell.main->state().AutoBackupOnExit, autoBackup);

    // A stale file of today's name is replaced, never kept.
    const QString backup = shell.dir.filePath(QStringLiteral("Backup/%1.hlx").arg(shell.main->state().TodayText));
    {
        // A stale file under today's backup name; a backup must replace it.
        QFile stale(backup);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("stale");
    }
    // Written after start: the backup is a snapshot of the current data.
    writeOnce(shell.db(), QStringLiteral("INSERT INTO SFamily(FName,BName) VALUES('爸爸',?)"), {kBook});

    // The exit question gets the scripted answer.
    shell.messages.answer(yes);
    // close returns whether the window closed, after exactly one question with the caption and
    // text below.
    QCOMPARE(shell.main->close(), closes);
    QCOMPARE(shell.messages.shown.size(), 1);
    QCOMPARE(shell.messages.last().kind, ScriptedMessageService::Kind::Question);
    QCOMPARE(shell.messages.last().caption, QStringLiteral("确认退出"));
    QCOMPARE(shell.messages.last().text, QStringLiteral("确认要退出 Quorvel记账软件 吗？  ^_^  "));
    QCOMPARE(shell.main->isVisible(), !closes);

    // With no backup the stale content is still there, and there is nothing more to check.
    if (!backupWritten) {
        QFile f(backup);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("stale"));
        return;
    }
    // An empty list from checkFile: the backup is a sound data file.
    QCOMPARE(Database::checkFile(backup), QStringList());
    Database copy(backup);
    QCOMPARE(copy.scalar(QStringLiteral("SELECT BName FROM SBook")).toString(), kBook);
    // The member written after start is in the backup.
    QCOMPARE(copy.scalar(QStringLiteral("SELECT FName FROM SFamily")).toString(), QStringLiteral("爸爸"));
    // The backup has as many tables as the live file.
    QCOMPARE(copy.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='table'")),
             shell.db().scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='table'")));
}

namespace {

// The expected text of each dashboard label and of the status line.
struct Figures {
    QString cash, bank, electronic, other, invest, claims, debts, credit, funds, net, liabilities, status;
};

} // namespace
// QFETCH of Figures needs the type registered; the macro stands outside the anonymous namespace.
Q_DECLARE_METATYPE(Figures)

void MainWindowTest::dashboardFigures_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<Figures>("expected");

    // Rows in cents; {b} is the open book.
    auto account = [](const char* type, qint64 cents, const char* book = "{b}", const char* state = "启用") {
        // Each account is named a followed by its cents, so rows with different amounts get
        // different names.
        return QStringLiteral("INSERT INTO SAccount(AName,BName,AMoney,theType,theState) VALUES('a%1','%2',%3,'%4','%5')")
            .arg(cents)
            .arg(QLatin1String(book))
            .arg(cents)
            .arg(QString::fromUtf8(type), QString::fromUtf8(state));
    };
    auto amount = [](const char* table, const char* column, qint64 cents, const char* book = "{b}") {
        // One row of a table holding just the book and an amount column.
        return QStringLiteral("INSERT INTO %1(BName,%2) VALUES('%3',%4)")
            .arg(QLatin1String(table), QLatin1String(column), QLatin1String(book))
            .arg(cents);
    };
    auto income = [&](qint64 c) { return amount("InTable", "IMoney", c); };
    auto expense = [&](qint64 c) { return amount("OutTable", "OMoney", c); };
    const QString zero = QStringLiteral("0.00");

    // In an empty book every figure is 0.00, and zero expense over zero income shows as 100.00%.
    QTest::newRow("empty book") << QStringList()
                                << Figures{zero, zero, zero, zero, zero, zero, zero, zero, zero, zero, zero,
                                           QStringLiteral("收入：0.00 支出：0.00 结余：0.00 支出占收入：100.00%")};
    // Bank adds 200000 and the stopped 5050 to 2,050.50; investments are 70000 + 30000 = 1,000.00;
    // funds are 12,345.60 + 2,050.50 + 300 + 400 + 1,000 + 600 (claims) = 16,696.10; liabilities
    // -2,000 - 500 = -2,500.00; net 14,196.10. The 基金账户 row and every other book's rows count
    // nowhere.
    QTest::newRow("every figure; other books and other types ignored")
        << QStringList{account("现金", 1234560), account("银行卡", 200000), account("银行卡", 5050, "{b}", "停用"),
                       account("电子账户", 30000), account("其它", 40000), account("信用卡", -50000),
                       account("基金账户", 99900), account("现金", 777700, "别的账簿"),
                       amount("Debt", "DMoney", 60000), amount("Borrow", "BMoney", 200000),
                       amount("TTable", "TMoney", 70000), amount("TTable", "TMoney", 30000),
                       amount("Borrow", "BMoney", 1000000, "别的账簿"), income(300000), income(100000),
                       expense(100000), amount("InTable", "IMoney", 500000, "别的账簿")}
        << Figures{QStringLiteral("12,345.60"), QStringLiteral("2,050.50"), QStringLiteral("300.00"),
                   QStringLiteral("400.00"), QStringLiteral("1,000.00"), QStringLiteral("600.00"),
                   QStringLiteral("-2,000.00"), QStringLiteral("-500.00"), QStringLiteral("16,696.10"),
                   QStringLiteral("14,196.10"), QStringLiteral("-2,500.00"),
                   QStringLiteral("收入：4,000.00 支出：1,000.00 结余：3,000.00 支出占收入：25.00%")};
    // Net is funds plus liabilities: 1,000.00 - 2,500.00 = -1,500.00.
    QTest::newRow("liabilities exceed funds")
        << QStringList{account("现金", 100000), account("信用卡", -50000), amount("Borrow", "BMoney", 200000)}
        << Figures{QStringLiteral("1,000.00"), zero, zero, zero, zero, zero, QStringLiteral("-2,000.00"),
                   QStringLiteral("-500.00"), QStringLiteral("1,000.00"), QStringLiteral("-1,500.00"),
                   QStringLiteral("-2,500.00"), QStringLiteral("收入：0.00 支出：0.00 结余：0.00 支出占收入：100.00%")};

    // A row with only income and expense; every other figure stays zero.
    auto ratioRow = [&](const char* name, qint64 in, qint64 out, const char* status) {
        QStringList rows;
        if (in)
            rows << income(in);
        if (out)
            rows << expense(out);
        QTest::newRow(name) << rows
                            << Figures{zero, zero, zero, zero, zero, zero, zero, zero, zero, zero, zero,
                                       QString::fromUtf8(status)};
    };
    // The rows pin the ratio: expense above income, or no income, shows 0.00%; otherwise expense
    // over income, rounded to two places, as 1/3 to 33.33% and 2/3 to 66.67%.
    ratioRow("income equals expense", 100000, 100000, "收入：1,000.00 支出：1,000.00 结余：0.00 支出占收入：100.00%");
    ratioRow("overspent", 100000, 150000, "收入：1,000.00 支出：1,500.00 结余：-500.00 支出占收入：0.00%");
    ratioRow("no income", 0, 10000, "收入：0.00 支出：100.00 结余：-100.00 支出占收入：0.00%");
    ratioRow("no expense", 10000, 0, "收入：100.00 支出：0.00 结余：100.00 支出占收入：0.00%");
    ratioRow("a third, rounded", 30000, 10000, "收入：300.00 支出：100.00 结余：200.00 支出占收入：33.33%");
    ratioRow("two thirds, rounded", 30000, 20000, "收入：300.00 支出：200.00 结余：100.00 支出占收入：66.67%");
}

void MainWindowTest::dashboardFigures()
{
    QFETCH(QStringList, rows);
    QFETCH(Figures, expected);
    Shell shell;
    QStringList seed = split(book(kBook));
    // {b} in each row becomes the open book's name.
    for (const QString& r : rows)
        seed << QString(r).replace(QStringLiteral("{b}"), kBook);
    shell.seed(seed);
    shell.startWithBook();

    const std::pair<const char*, QString> labels[] = {
        {"LabCash", expected.cash},     {"LabBank", expected.bank},     {"LabElectronic", expected.electronic},
        {"LabOther", expected.other},   {"LabInvest", expected.invest}, {"LabClaims", expected.claims},
        {"LabDebts", expected.debts},   {"LabCredit", expected.credit}, {"LabFunds", expected.funds},
        {"LabNet", expected.net},       {"LabLiabilities", expected.liabilities},
    };
    // Each label is compared and, on a mismatch, named with both texts.
    for (const auto& [name, text] : labels)
        QVERIFY2(shell.label(name) == text, qPrintable(QStringLiteral("%1: %2 != %3")
                                                           .arg(QLatin1String(name), shell.label(name), text)));
    QCOMPARE(shell.main->statusText(3), expected.status);

    // Debts, credit and liabilities are drawn in red, and cash in bold.
    for (const char* red : {"LabDebts", "LabCredit", "LabLiabilities"})
        QCOMPARE(shell.main->findChild<QLabel*>(QLatin1String(red))->palette().color(QPalette::WindowText), QColor(Qt::red));
    QVERIFY(shell.main->findChild<QLabel*>(QStringLiteral("LabCash"))->font().bold());
}

void MainWindowTest::dateLine_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("line");
    QTest::newRow("new year's day, Saturday") << QDate(2024, 2, 10) << QStringLiteral("公历2024年02月10日 农历二零二四年一月初一  星期六");
    QTest::newRow("Monday") << QDate(2024, 2, 12) << QStringLiteral("公历2024年02月12日 农历二零二四年一月初三  星期一");
    // A leap month is marked (闰) after the month.
    QTest::newRow("Sunday, leap month") << QDate(2020, 5, 24) << QStringLiteral("公历2020年05月24日 农历二零二零年四月(闰)初二  星期日");
    // A day outside the calendar table gets 输入越界 in place of its lunar date.
    QTest::newRow("outside the table") << QDate(1989, 12, 31) << QStringLiteral("公历1989年12月31日 输入越界  星期日");
}

void MainWindowTest::dateLine()
{
    QFETCH(QDate, day);
    QFETCH(QString, line);
    // dateLineText needs no window, only the day.
    QCOMPARE(dateLineText(day), line);
}

void MainWindowTest::statusBarPanels()
{
    Shell shell;
    shell.startWithBook();
    QCOMPARE(shell.main->statusText(1), QStringLiteral("Quorvel记账软件"));
    QCOMPARE(shell.main->statusText(2), dateLineText(QDate::currentDate()));
    // The first two status panels have fixed widths.
    QCOMPARE(shell.main->findChild<QLabel*>(QStringLiteral("StatusPanel1"))->width(), 200);
    QCOMPARE(shell.main->findChild<QLabel*>(QStringLiteral("StatusPanel2"))->width(), 350);
}

// Figures far beyond a household's show whole on the dashboard and in the
// status line; the captions give way.
void MainWindowTest::largeFiguresShowWhole()
{
    Shell shell;
    QStringList seed = split(book(kBook));
    // 10000000000116750 cents is 100,000,000,001,167.50; the 100-cent expense makes the balance
    // 100,000,000,001,166.50.
    seed << QStringLiteral("INSERT INTO SAccount(AName,BName,AMoney,theType,theState) VALUES('大额','%1',10000000000116750,'现金','启用')").arg(kBook)
         << QStringLiteral("INSERT INTO InTable(BName,IMoney) VALUES('%1',10000000000116750)").arg(kBook)
         << QStringLiteral("INSERT INTO OutTable(BName,OMoney) VALUES('%1',100)").arg(kBook);
    shell.seed(seed);
    shell.startWithBook();
    const QString big = QStringLiteral("100,000,000,001,167.50");
    // Three window sizes, each with the same checks.
    for (const QSize size : {QSize(1024, 700), QSize(1280, 800), QSize(1600, 1000)}) {
        shell.main->resize(size);
        // The panels are laid out again once the new size has arrived.
        QTRY_COMPARE(shell.main->size(), size);
        for (const char* name : {"LabCash", "LabFunds", "LabNet"}) {
            auto* value = shell.main->findChild<QLabel*>(QLatin1String(name));
            auto* caption = shell.main->findChild<QLabel*>(QLatin1String(name) + QStringLiteral("Caption"));
            QVERIFY(value && caption);
            QCOMPARE(value->text(), big);
            // The figure's pixel width fits inside its label.
            const int figure = QFontMetrics(value->font()).horizontalAdvance(big);
            QTRY_VERIFY2(figure <= value->contentsRect().width(), name);
            // What the caption still shows ends before the figure begins.
            const QString words = caption->text().section(u'_', 0, 0);
            const int captionEnd = caption->x() + QFontMetrics(caption->font()).horizontalAdvance(words);
            // The figure is measured back from the label's right edge; the caption's words must
            // end before that point.
            QVERIFY2(captionEnd <= value->geometry().right() - figure, qPrintable(caption->text()));
        }
        auto* status = shell.main->findChild<FigureLabel*>(QStringLiteral("StatusPanel3"));
        QVERIFY(status);
        QCOMPARE(status->text(), QStringLiteral("收入：%1 支出：1.00 结余：100,000,000,001,166.50 支出占收入：0.00%").arg(big));
        // fittedText gives what the panel shows at its width; every figure must survive any
        // shortening of the words.
        const QString shown = status->fittedText(status->contentsRect().width());
        for (const QString& figure : {big, QStringLiteral("1.00"), QStringLiteral("100,000,000,001,166.50"), QStringLiteral("0.00%")})
            QVERIFY2(shown.contains(figure), qPrintable(shown));
        QVERIFY(QFontMetrics(status->font()).horizontalAdvance(shown) <= status->contentsRect().width());
    }
}

void MainWindowTest::duePlansAtStart_data()
{
    QTest::addColumn<int>("daysAhead");
    QTest::addColumn<QString>("executed");
    QTest::addColumn<bool>("playFlag");
    QTest::addColumn<bool>("showFlag");
    QTest::addColumn<bool>("musicFile");
    QTest::addColumn<bool>("played");
    QTest::addColumn<bool>("shown");
    // The columns: days from today, the plan's executed state, the two start-up flags, whether the
    // sound file exists, then whether it was played and whether the due list was shown.
    QTest::newRow("due today, both flags") << 0 << QStringLiteral("否") << true << true << true << true << true;
    QTest::newRow("overdue, sound only") << -3 << QStringLiteral("否") << true << false << true << true << false;
    QTest::newRow("due, list only") << 0 << QStringLiteral("否") << false << true << true << false << true;
    QTest::newRow("due, sound file missing") << 0 << QStringLiteral("否") << true << true << false << false << true;
    QTest::newRow("tomorrow") << 1 << QStringLiteral("否") << true << true << true << false << false;
    QTest::newRow("executed") << 0 << QStringLiteral("是") << true << true << true << false << false;
}

void MainWindowTest::duePlansAtStart()
{
    QFETCH(int, daysAhead);
    QFETCH(QString, executed);
    QFETCH(bool, playFlag);
    QFETCH(bool, showFlag);
    QFETCH(bool, musicFile);
    QFETCH(bool, played);
    QFETCH(bool, shown);
    Shell shell;
    const QString date = QDate::currentDate().addDays(daysAhead).toString(QStringLiteral("yyyy-MM-dd"));
    // One plan of this book, and one long overdue in another book, which must never count.
    shell.seed(split(book(kBook)) + QStringList{QStringLiteral("INSERT INTO UPlan(BName,PType,PDate,PState) VALUES('%1','收入','%2','%3')")
                                                    .arg(kBook, date, executed),
                                                QStringLiteral("INSERT INTO UPlan(BName,PType,PDate,PState) VALUES('别的账簿','收入','2000-01-01','否')")});
    // The reminder sound; when wanted, it is created as an empty file.
    const QString music = shell.dir.filePath(QStringLiteral("Music/1.mp3"));
    if (musicFile) {
        QDir().mkpath(QFileInfo(music).path());
        QFile f(music);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QVERIFY(shell.start());
    // The flags are set before bookOpened, which acts on them.
    shell.main->state().CurrentBookName = kBook;
    shell.main->state().PlayPlanSound = playFlag;
    shell.main->state().ShowDuePlans = showFlag;
    shell.main->bookOpened();
    shell.main->show();

    // The sound plays as the window shows; the due plans are listed once it is on screen.
    QCOMPARE(shell.sound.played, played ? QStringList{music} : QStringList());
    // The log-in was recorded at start; a due plan adds TfrmPlan_Now once the window is on screen.
    QStringList dialogs{QStringLiteral("TfrmOpenBook")};
    if (shown)
        dialogs << QStringLiteral("TfrmPlan_Now");
    QTRY_COMPARE(shell.dialogsRun, dialogs);
}

void MainWindowTest::dashboardPictures_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("type");
    QTest::newRow("cash") << QStringLiteral("ImgCash") << QStringLiteral("TfrmA_Q") << QStringLiteral("现金");
    QTest::newRow("bank cards") << QStringLiteral("ImgBank") << QStringLiteral("TfrmA_Q") << QStringLiteral("银行卡");
    QTest::newRow("electronic") << QStringLiteral("ImgElectronic") << QStringLiteral("TfrmA_Q") << QStringLiteral("电子账户");
    QTest::newRow("other") << QStringLiteral("ImgOther") << QStringLiteral("TfrmA_Q") << QStringLiteral("其它");
    QTest::newRow("credit cards") << QStringLiteral("ImgCredit") << QStringLiteral("TfrmA_Q") << QStringLiteral("信用卡");
    // Debts, claims and investments open their window without an account type.
    QTest::newRow("debts") << QStringLiteral("ImgDebts") << QStringLiteral("TfrmP_B") << QStringLiteral("");
    QTest::newRow("claims") << QStringLiteral("ImgClaims") << QStringLiteral("TfrmP_D") << QStringLiteral("");
    QTest::newRow("investments") << QStringLiteral("ImgInvest") << QStringLiteral("TfrmTZ_Qu") << QStringLiteral("");
}

void MainWindowTest::dashboardPictures()
{
    QFETCH(QString, picture);
    QFETCH(QString, window);
    QFETCH(QString, type);
    Shell shell;
    QVERIFY(shell.start());
    shell.main->show();
    auto* pic = shell.main->findChild<QLabel*>(picture);
    QVERIFY(pic);
    // Each picture shows a pointing hand and has a picture set.
    QCOMPARE(pic->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(!pic->pixmap().isNull());

    // No book: nothing happens.
    QTest::mouseClick(pic, Qt::LeftButton);
    // With no book a click opens nothing.
    QCOMPARE(shell.openWindow(), QString());

    shell.main->state().CurrentBookName = kBook;
    shell.main->bookOpened();
    QTest::mouseClick(pic, Qt::LeftButton);
    QCOMPARE(shell.openWindow(), window);
    // The probe recorded the type the click passed on.
    auto* probe = static_cast<ProbeWindow*>(shell.main->workingWindows().window(window));
    QCOMPARE(probe->type, type);
    if (!type.isEmpty())
        QVERIFY(!probe->visibleWhenTyped);   // the type is set before the window shows
}

void MainWindowTest::calculator_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("started");
    QTest::newRow("none installed") << QStringList() << QString();
    QTest::newRow("kcalc") << QStringList{QStringLiteral("kcalc")} << QStringLiteral("/usr/bin/kcalc");
    // Two installed programs: the one the program tries first is started, whatever their order in
    // this list.
    QTest::newRow("first in order wins") << QStringList{QStringLiteral("xcalc"), QStringLiteral("galculator")}
                                         << QStringLiteral("/usr/bin/galculator");
}

void MainWindowTest::calculator()
{
    QFETCH(QStringList, installed);
    QFETCH(QString, started);
    Shell shell;
    shell.seed(split(book(kBook)));
    shell.startWithBook();
    // The programs the shell's desktop reports as installed.
    shell.desktop.installedPrograms = QSet<QString>(installed.begin(), installed.end());
    // A working window is open; after the calculator command none is.
    shell.trigger("ActFamily");
    shell.trigger("ActCalculator");
    QCOMPARE(shell.openWindow(), QString());
    QCOMPARE(shell.desktop.startedPrograms, started.isEmpty() ? QStringList() : QStringList{started});
    // With nothing found one message is shown, naming a calculator to install; otherwise none.
    QCOMPARE(shell.messages.shown.size(), started.isEmpty() ? 1 : 0);
    if (started.isEmpty())
        QVERIFY(shell.messages.last().text.contains(QStringLiteral("gnome-calculator")));
}

void MainWindowTest::helpWebsiteAndPrinter()
{
    Shell shell;
    shell.seed(split(book(kBook)));
    shell.startWithBook();
    shell.trigger("ActFamily");

    // 帮助 shows the manual in the program's own window, no browser needed;
    // it and the web site leave the working window open.
    shell.trigger("ActHelp");
    // The manual opens in the program's own window, not in a browser.
    QVERIFY(shell.desktop.openedUrls.isEmpty());
    auto* help = shell.main->findChild<HelpWindow*>();
    QVERIFY(help && help->isVisible());
    QVERIFY(help->browser()->toPlainText().contains(QStringLiteral("Quorvel记账软件 使用说明")));
    // More than five contents entries.
    QVERIFY(help->contents()->count() > 5);
    // A contents entry and a link of the manual both move to their chapter.
    const int top = help->browser()->verticalScrollBar()->value();
    // Choosing the last entry scrolls down past the first position.
    help->contents()->setCurrentRow(help->contents()->count() - 1);
    QVERIFY(help->browser()->verticalScrollBar()->value() > top);
    help->browser()->verticalScrollBar()->setValue(0);
    // A link with an anchor scrolls to its chapter too.
    help->browser()->setSource(QUrl(QStringLiteral("qrc:/docs/manual.html#faq")));
    QVERIFY(help->browser()->verticalScrollBar()->value() > 0);
    shell.trigger("ActHelp");   // the same window again
    // A second 帮助 reuses the one help window.
    QCOMPARE(shell.main->findChildren<HelpWindow*>().size(), 1);

    // Ctrl+F finds text; Esc first leaves the find bar, then closes; so does Ctrl+W.
    // (It shares activation with the main window: wait for it to be the active one itself.)
    help->activateWindow();
    // Activation is requested from the window system and may come late, hence QTRY.
    help->windowHandle()->requestActivate();
    QTRY_COMPARE(QApplication::activeWindow(), help);
    QTest::keySequence(help, QKeySequence::Find);
    QVERIFY(help->findField()->isVisible());
    QTRY_VERIFY(help->findField()->hasFocus());
    QTest::keyClicks(help->findField(), QStringLiteral("Backup"));
    // Typing finds and selects the first match.
    QCOMPARE(help->browser()->textCursor().selectedText(), QStringLiteral("Backup"));
    // keyClicks appends, so the field now holds Backupzzq, which matches nothing.
    QTest::keyClicks(help->findField(), QStringLiteral("zzq"));
    QVERIFY(!help->findText());
    // The first Esc closes only the find bar; the second, in the browser, hides the window.
    QTest::keyClick(help->findField(), Qt::Key_Escape);
    QVERIFY(!help->findField()->isVisible());
    QVERIFY(help->isVisible());
    QTest::keyClick(help->browser(), Qt::Key_Escape);
    QVERIFY(!help->isVisible());
    shell.trigger("ActHelp");
    QVERIFY(help->isVisible());
    help->activateWindow();
    help->windowHandle()->requestActivate();
    QTRY_COMPARE(QApplication::activeWindow(), help);
    // Ctrl+W hides the window as well.
    QTest::keySequence(help, QKeySequence(Qt::CTRL | Qt::Key_W));
    QVERIFY(!help->isVisible());
    shell.trigger("ActWebsite");   // no address set: nothing
    QVERIFY(shell.desktop.openedUrls.isEmpty());
    {
        // An address for the web site, read from the [Web] section's Home key.
        QFile ini(shell.dir.filePath(QStringLiteral("Account.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Web]\nHome=https://example.com/\n");
    }
    shell.trigger("ActWebsite");
    QCOMPARE(shell.desktop.openedUrls, QList<QUrl>{QUrl(QStringLiteral("https://example.com/"))});
    // Opening the site left the working window open.
    QCOMPARE(shell.openWindow(), QStringLiteral("TfrmFamily"));

    // Printer setup runs once and closes the working window.
    shell.trigger("ActPrintSetup");
    QCOMPARE(shell.desktop.printerSetups, 1);
    QCOMPARE(shell.openWindow(), QString());
}

void MainWindowTest::updaterHandOff_data()
{
    QTest::addColumn<bool>("present");
    QTest::newRow("updater missing") << false;
    QTest::newRow("updater present") << true;
}

void MainWindowTest::updaterHandOff()
{
    QFETCH(bool, present);
    Shell shell;
    shell.seed(split(book(kBook)));
    {
        QFile ini(shell.dir.filePath(QStringLiteral("Account.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // The download page, opened when the updater is missing.
        ini.write("[Web]\nDownload=https://example.com/update\n");
    }
    if (present) {
        // An empty updater file is enough for it to count as present.
        QFile f(shell.dir.filePath(QStringLiteral("Update.exe")));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    shell.startWithBook();
    shell.trigger("ActUpdate");
    if (present) {
        // The updater is started and the main window hides at once, without the exit question.
        QCOMPARE(shell.desktop.startedPrograms, QStringList{shell.main->files().updater()});
        QVERIFY(!shell.main->isVisible());
        QVERIFY(shell.messages.shown.isEmpty());   // ends at once, no exit question
        QVERIFY(shell.desktop.openedUrls.isEmpty());
    } else {
        QVERIFY(shell.desktop.startedPrograms.isEmpty());
        // Without the updater: one message, and the download page opened.
        QCOMPARE(shell.messages.texts(), QStringList{QStringLiteral("Update.exe 不存在，请下载后，解压到 Quorvel 文件夹里。")});
        QCOMPARE(shell.desktop.openedUrls, QList<QUrl>{QUrl(QStringLiteral("https://example.com/update"))});
        QVERIFY(shell.main->isVisible());
    }
}

void MainWindowTest::aboutBox()
{
    Shell shell;
    shell.startWithBook();
    QStringList texts;
    QString caption;
    // A zero timer set before the trigger fires inside the dialog's modal loop; it reads the
    // labels and clicks 确定 so the loop ends.
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        QVERIFY(modal);
        caption = modal->windowTitle();
        for (QLabel* l : modal->findChildren<QLabel*>())
            if (!l->text().isEmpty())
                texts << l->text();
        auto* ok = modal->findChild<QPushButton*>(QStringLiteral("Button1"));
        QVERIFY(ok);
        QCOMPARE(ok->text(), QStringLiteral("确定"));
        ok->click();
    });
    shell.trigger("ActAbout");
    QCOMPARE(caption, QStringLiteral("关于..."));
    // The non-empty labels, in order: product, version and the data file's path.
    QCOMPARE(texts, (QStringList{QStringLiteral("产品名称：Quorvel记账软件"), QStringLiteral("产品版本：5.3.0.5"),
                                 QStringLiteral("数据文件：") + QDir::toNativeSeparators(shell.database())}));
    // After closing, the dialog is no longer a child of the main window.
    QVERIFY(!shell.main->findChild<QDialog*>(QStringLiteral("TfrmAbout")));   // released
}

void MainWindowTest::engineErrorsAreShown()
{
    Shell shell;
    // The create function runs a statement naming a column that does not exist before returning
    // its window.
    shell.setEntry(QStringLiteral("TfrmP_In"), [](AppContext& c) -> QWidget* {
        c.db->run(QStringLiteral("SELECT NoSuchColumn FROM InTable"));
        return new ProbeWindow;
    });
    shell.startWithBook();
    shell.trigger("ActQueryIn");
    QCOMPARE(shell.messages.shown.size(), 1);
    QCOMPARE(shell.messages.last().icon, MessageService::Icon::Critical);
    QVERIFY(shell.messages.last().text.contains(QStringLiteral("NoSuchColumn")));
    // The engine's error is shown as a critical message, and no window stays open.
    QCOMPARE(shell.openWindow(), QString());
    // The program goes on.
    shell.trigger("ActFamily");
    QCOMPARE(shell.openWindow(), QStringLiteral("TfrmFamily"));
}

// QTEST_MAIN makes the application and runs the slots; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(MainWindowTest)
#include "main_window_wtest.moc"
