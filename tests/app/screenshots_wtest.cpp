// Renders the main window offscreen: without a book, with the demo book, every
// menu opened, and the About box.  `make screenshots` points
// ACCOUNT_SCREENSHOTS at docs/screenshots; without it the pictures go to a
// temporary folder and are only checked.

#include "alerts/alert_message_dialog.h"
#include "alerts/alert_settings_service.h"
#include "alerts/alert_settings_window.h"
#include "alerts/sound_dialog.h"
#include "app/main_window.h"
#include "books/backup_dialog.h"
#include "books/book_manage_window.h"
#include "books/change_password_dialog.h"
#include "books/new_book_dialog.h"
#include "books/open_book_dialog.h"
#include "books/server_connect_dialog.h"
#include "ui/secret_store.h"
#include "data/database.h"
#include "datagen/sample_book.h"
#include "budgets/budget_report_window.h"
#include "import/bill_import_dialog.h"
#include "import/import_dialog.h"
#include "import/import_sheets.h"
#include "masterdata/account_dialog.h"
#include "masterdata/name_code_dialog.h"
#include "masterdata/preferences_dialog.h"
#include "masterdata/wizard_step_dialog.h"
#include "notes/note_dialog.h"
#include "notes/note_service.h"
#include "plans/plan_list_window.h"
#include "plans/plan_new_dialog.h"
#include "plans/plan_service.h"
#include "support/window_helpers.h"
#include "ui/record_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QCheckBox>
#include "ui/list_report_preview.h"
#include "reports/result_list_window.h"
#include "ui/list_report.h"

#include <functional>

namespace {

// Drives the real program's main window through Qt Test and saves one PNG per view. Program starts
// the application on a fresh data file, optionally filled with a generated demo book, and sizes
// the main window to 1024×618. Each test slot of ScreenshotsTest builds its own Program, opens a
// menu, working window or dialog, and passes the grabbed image to save. save checks the size when
// one is given, rejects near-blank pictures through looksDrawn and writes the file into folder_.
// Working windows are triggered from their menu actions and pictured inside the main window, while
// stand-alone dialogs are shown alone by shot or caught while modal by grabModalDialog.
// initTestCase must run first because it fixes folder_.
struct Program : ProgramWindow {
    // Builds the whole program for one test; with `demo` the data file is filled before start, and
    // `budgets` also adds the demo budgets and moves "today" to the book's last day.
    explicit Program(bool demo, bool budgets = false)
    {
        if (demo) {
            // The Database lives only inside this block, so the file is written and closed before
            // start() opens it again.
            Database db(dataFile());
            SampleBookOptions options;
            options.book = QStringLiteral("我的家庭账簿");
            // 1200 records over one year ending on 2026-06-30 give every report and list enough
            // rows to look filled.
            options.records = 1200;
            options.years = 1;
            options.lastDay = QDate(2026, 6, 30);
            options.budgets = budgets;
            fillSampleBook(db, options);
        }
        // Start without the book dialogs: the book is opened below.
        WindowTable windows = programWindows();
        // Clearing `create` for the two book dialogs keeps start() from popping them up over the
        // window being pictured.
        for (WindowEntry& e : windows)
            if (e.name == QLatin1String("TfrmNewBook") || e.name == QLatin1String("TfrmOpenBook"))
                e.create = {};
        const bool started = start(windows);
        // The full table is put back after start, so the book menu actions can still open those
        // two dialogs later in a test.
        main->windowTable() = programWindows();
        // When start fails the window is left unshown, and the slot's checks on main then fail
        // instead of picturing a half-built program.
        if (!started)
            return;
        if (demo) {
            // The current book name must be set before bookOpened() so the dashboard and lists
            // read the demo book.
            main->state().CurrentBookName = QStringLiteral("我的家庭账簿");
            // The budgets' month is the book's last one.
            if (budgets)
                main->state().TodayText = QStringLiteral("2026-06-30");
            main->bookOpened();
        }
        // The window as a user first sees it, whatever the size of the offscreen screen.
        main->show();
        // Clearing any maximised or full-screen state lets the fixed size below apply on any
        // offscreen screen size.
        main->setWindowState(Qt::WindowNoState);
        // 1024×618 is the size that every main-window picture in this file is compared against.
        main->resize(1024, 618);
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        // resize is not immediate on every platform, so this waits until the window really has the
        // size before any grab.
        QTRY_COMPARE(main->size(), QSize(1024, 618));
    }
};

// Composes the main window with `menu` drawn open under its title and every sub-menu beside it.
// Menus are grabbed as widgets without being popped up, so no real pop-up or grab of the mouse is
// involved.
QImage withMenu(TfrmMain& main, QMenu* menu)
{
    QMenuBar* bar = main.menuBar();
    // Top-left of the drop-down in main-window coordinates: the bottom-left corner of the menu's
    // title in the bar.
    const QPoint at = bar->mapTo(&main, bar->actionGeometry(menu->menuAction()).bottomLeft());
    // Highlights the title in the bar, so main.grab() below shows the menu as opened.
    bar->setActiveAction(menu->menuAction());
    // Polishing first applies the style, so grab() gets the real size and look of a menu that was
    // never shown.
    menu->ensurePolished();
    const QPixmap pictureOfMenu = menu->grab();

    // Sub-menus open beside their items; neighbours that would overlap move right.
    struct Placed { QPixmap picture; QPoint at; };
    QList<Placed> subs;
    // lastBottom is the lower edge of the previous sub-menu and column counts how far right the
    // current one is pushed; both reset when a sub-menu no longer overlaps.
    int lastBottom = -1, column = 0;
    for (QAction* a : menu->actions()) {
        if (!a->menu())
            continue;
        const QRect item = menu->actionGeometry(a);
        // Example: a sub-menu at item top 20 with height 120 sets lastBottom to 140. The next
        // sub-menu item at top 40 is above 140, so column becomes 1. One at top 160 drops back to
        // column 0.
        column = item.top() < lastBottom ? column + 1 : 0;
        a->menu()->ensurePolished();
        const QPixmap sub = a->menu()->grab();
        // x overlaps the parent by 4 pixels, then moves one sub-menu width plus 8 per column; with
        // a 200-wide menu and 150-wide sub-menu, column 0 sits at at.x+196 and column 1 at
        // at.x+354.
        subs.append({sub, at + QPoint(pictureOfMenu.width() - 4 + column * (sub.width() + 8), item.top())});
        lastBottom = item.top() + sub.height();
    }

    // main.rect() starts at the origin, so the union always keeps the main window's corner at
    // (0,0) and only grows where menus hang past its edges.
    QRect bounds = main.rect() | QRect(at, pictureOfMenu.size());
    for (const Placed& s : subs)
        bounds |= QRect(s.at, s.picture.size());
    // The extra 8 pixels leave room for the shadow drawn 3 pixels right and down of the outermost
    // picture.
    QImage image(bounds.size() + QSize(8, 8), QImage::Format_ARGB32);
    // Light grey fills whatever part of the canvas lies outside the main window.
    image.fill(QColor(0xf0, 0xf0, 0xf0));
    QPainter p(&image);
    p.drawPixmap(0, 0, main.grab());
    // Each picture gets a translucent black shadow offset by 3 pixels, then the picture itself,
    // then a 1-pixel grey border.
    auto framed = [&p](const QPixmap& picture, QPoint pos) {
        p.fillRect(QRect(pos + QPoint(3, 3), picture.size()), QColor(0, 0, 0, 60));
        p.drawPixmap(pos, picture);
        p.setPen(QColor(0x90, 0x90, 0x90));
        // adjusted(0,0,-1,-1) keeps the border inside the picture, since drawRect with a 1-pixel
        // pen covers one pixel past width and height.
        p.drawRect(QRect(pos, picture.size()).adjusted(0, 0, -1, -1));
    };
    framed(pictureOfMenu, at);
    for (const Placed& s : subs)
        framed(s.picture, s.at);
    // The title highlight is cleared, so the next menu's picture does not show this one as active.
    bar->setActiveAction(nullptr);
    return image;
}

// A working window opened from its menu item, and its picture's file name.
struct WindowShot {
    // Object name of the QAction that opens the window.
    const char* action;
    // Name under which the main window's working-window table holds the opened window.
    const char* window;
    // File name without the ".png" extension; derived pictures add suffixes such as "-new" or
    // "-query".
    const char* file;
};

// The picture of the modal dialog that `open` shows; the dialog is closed at once.
QImage grabModalDialog(const std::function<void()>& open)
{
    QImage image;
    // The zero-time timer is queued before open() starts the dialog's own event loop, so it fires
    // while the dialog is up. Rejecting the dialog ends that loop and lets open() return with
    // `image` filled. This relies on open() blocking in that loop, since the lambda holds `image`
    // by reference.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        image = dialog->grab().toImage();
        dialog->reject();
    });
    open();
    return image;
}

// A picture drawn by the program has more than a handful of colours.
bool looksDrawn(const QImage& image)
{
    // Samples every 7th pixel both ways; a 1024×618 picture gives 147×89 = 13083 samples.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            colours.insert(image.pixel(x, y));
    // More than 20 distinct colours passes, so a blank, single-colour or barely painted grab fails
    // the save.
    return colours.size() > 20;
}

} // namespace

// QtTest runs the private slots in the order declared, after initTestCase. Each slot makes its own
// Program, so no book state carries over between slots.
class ScreenshotsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void mainWindow();
    void menus();
    void about();
    void booksWindows();
    void entryWindows();
    void masterDataWindows();
    void newBookDialogs();
    void planAlertNoteWindows();
    void reportWindows();
    void listWindows();
    void importDialog();
    void billImport();
    void budgetWindows();

private:
    // Checks and writes one picture; an invalid `size`, the default, skips the size comparison.
    void save(const QString& name, const QImage& image, QSize size = {});
    // Shows the window on its own for its picture.
    void shot(QWidget& w, const QString& name, QSize size = {});
    // Opens the working window and saves the main window with it; null when it did not open.
    QWidget* openAndSave(TfrmMain& main, const WindowShot& w);
    // Target folder: ACCOUNT_SCREENSHOTS when set, else the scratch directory.
    QString folder_;
    // Also holds the generated import files; it and its contents are removed when the test object
    // is destroyed.
    QTemporaryDir scratch_;
};

void ScreenshotsTest::initTestCase()
{
    // Hiding or closing the last visible window between shots must not end the application while
    // later slots still need it.
    QApplication::setQuitOnLastWindowClosed(false);
    folder_ = qEnvironmentVariable("ACCOUNT_SCREENSHOTS");
    if (folder_.isEmpty())
        folder_ = scratch_.path();
    // mkpath also succeeds when the folder already exists, so repeated runs just overwrite the
    // pictures.
    QVERIFY(QDir().mkpath(folder_));
}

void ScreenshotsTest::save(const QString& name, const QImage& image, QSize size)
{
    if (size.isValid())
        QCOMPARE(image.size(), size);
    // The file name is the failure message, so a blank picture names itself in the test log.
    QVERIFY2(looksDrawn(image), qPrintable(name));
    QVERIFY(image.save(QDir(folder_).filePath(name)));
}

void ScreenshotsTest::shot(QWidget& w, const QString& name, QSize size)
{
    // The widget must be exposed before grab(), or the picture can come out unpainted.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    save(name, w.grab().toImage(), size);
    // Hidden again so it does not linger over later grabs; callers own the widget, usually on the
    // stack in a block.
    w.hide();
}

QWidget* ScreenshotsTest::openAndSave(TfrmMain& main, const WindowShot& w)
{
    // The action is looked up by object name anywhere under the main window, including actions
    // that live in its menus.
    main.findChild<QAction*>(QLatin1String(w.action))->trigger();
    QWidget* window = main.workingWindows().window(QLatin1String(w.window));
    if (!window)
        return nullptr;
    // A short wait lets the new window finish layout and painting before the main window is
    // grabbed.
    QTest::qWait(20);
    save(QStringLiteral("%1.png").arg(QLatin1String(w.file)), main.grab().toImage(), QSize(1024, 618));
    return window;
}

void ScreenshotsTest::mainWindow()
{
    {
        Program empty(false);
        QVERIFY(empty.main->isVisible());
        // With no book open the funds label shows zero.
        QCOMPARE(empty.main->findChild<QLabel*>(QStringLiteral("LabFunds"))->text(), QStringLiteral("0.00"));
        save(QStringLiteral("main-no-book.png"), empty.main->grab().toImage(), QSize(1024, 618));
    }
    Program demo(true);
    const DashboardFigures& f = demo.main->figures();
    // The demo book must produce both income and expense, or the dashboard pictures would show
    // empty figures.
    QVERIFY(f.income.sign() > 0 && f.expense.sign() > 0);
    // The label has to show exactly the net figure's display text, tying the picture to the
    // computed numbers.
    QCOMPARE(demo.main->findChild<QLabel*>(QStringLiteral("LabNet"))->text(), f.net().toDisplay());
    save(QStringLiteral("main-demo.png"), demo.main->grab().toImage(), QSize(1024, 618));
    // A second, larger picture shows how the dashboard uses extra space.
    demo.main->resize(1440, 900);
    QTRY_COMPARE(demo.main->size(), QSize(1440, 900));
    save(QStringLiteral("main-demo-large.png"), demo.main->grab().toImage(), QSize(1440, 900));
}

void ScreenshotsTest::menus()
{
    Program demo(true);
    // Each pair is a QMenu object name and the file its composed picture goes to.
    const std::pair<const char*, const char*> menus[] = {
        {"MenuBook", "menu-book.png"},     {"MenuBase", "menu-base.png"},     {"MenuEntry", "menu-entry.png"},
        {"MenuPlan", "menu-plan.png"},     {"MenuImport", "menu-import.png"}, {"MenuReport", "menu-report.png"},
        {"MenuTools", "menu-tools.png"},   {"MenuHelp", "menu-help.png"},
    };
    for (const auto& [name, file] : menus) {
        auto* menu = demo.main->findChild<QMenu*>(QLatin1String(name));
        // A missing menu fails with its object name as the message.
        QVERIFY2(menu, name);
        save(QLatin1String(file), withMenu(*demo.main, menu));
    }
}

void ScreenshotsTest::about()
{
    Program demo(true);
    // The About box is modal, so it is caught by the timer inside grabModalDialog while trigger()
    // is still running.
    const QImage image = grabModalDialog([&] { demo.main->findChild<QAction*>(QStringLiteral("ActAbout"))->trigger(); });
    save(QStringLiteral("about.png"), image);
}

void ScreenshotsTest::entryWindows()
{
    Program demo(true);
    // The six entry windows; each one stays open in the main window after its pictures.
    const WindowShot windows[] = {
        {"ActIncome", "TfrmInTable", "income"}, {"ActExpense", "TfrmOutTable", "expense"}, {"ActTransfer", "TfrmChangeT", "transfer"},
        {"ActBorrow", "TfrmBorrow", "debts"}, {"ActDebt", "TfrmDebt", "claims"}, {"ActTZ", "TfrmTZ", "investments"}};
    for (const WindowShot& w : windows) {
        QWidget* window = openAndSave(*demo.main, w);
        QVERIFY2(window, w.window);

        // Entry state: the date picker and the pick lists in place of the shown fields.
        window->findChild<QPushButton*>(QStringLiteral("ButNew"))->click();
        save(QStringLiteral("%1-new.png").arg(QLatin1String(w.file)), demo.main->grab().toImage(), QSize(1024, 618));
        // ButCan leaves the entry state again before the query button is pressed.
        window->findChild<QPushButton*>(QStringLiteral("ButCan"))->click();

        // The query button opens a modal dialog, pictured alone and closed by grabModalDialog.
        const QImage query = grabModalDialog([&] { window->findChild<QPushButton*>(QStringLiteral("ButQuery"))->click(); });
        save(QStringLiteral("%1-query.png").arg(QLatin1String(w.file)), query);
    }

    // The alert dialog is built straight from its four texts instead of being raised by real
    // spending.
    TfrmTXMes alert({QStringLiteral("爸爸 2026-06 支出 提醒"), QStringLiteral("爸爸："),
                     QStringLiteral("每月提醒金额：3,000.00，本月记账金额：3,256.80。"), QStringLiteral("这个月的支出有点多了")},
                    demo.main.get());
    // adjustSize fits the dialog to its texts; it is grabbed without being shown.
    alert.adjustSize();
    save(QStringLiteral("alert.png"), alert.grab().toImage());
}

void ScreenshotsTest::booksWindows()
{
    Program demo(true);
    AppContext& ctx = demo.main->context();
    // Log-ins are kept in an ini file inside the program's data folder, so nothing outside the
    // test folder is touched.
    SettingsTokenStore tokens(demo.dir.filePath(QStringLiteral("logins.ini")));
    BookService books(*ctx.dm, tokens);
    // A second book lets the book windows list more than the demo book.
    books.createBook(QStringLiteral("老家账簿"), QString(), QStringLiteral("爸妈那边的开销"), QStringLiteral("2025-02-01"));
    // The demo book remembered with its log-in, as the next start shows it.
    QVERIFY(!books.open({QStringLiteral("我的家庭账簿"), QString(), false, true, true}).has_value());
    {
        TfrmOpenBook logIn(ctx, tokens);
        // The open-book dialog is checked at a fixed 280×290; each dialog in its own block is
        // destroyed before the next is built.
        shot(logIn, QStringLiteral("open-book.png"), QSize(280, 290));
    }
    // The book-management window opens inside the main window, unlike the stand-alone dialogs
    // around it.
    QVERIFY(openAndSave(*demo.main, {"ActBookManage", "TfrmB_Manage", "book-manage"}));
    {
        TfrmB_M rename(ctx, tokens, QStringLiteral("我的家庭账簿"));
        shot(rename, QStringLiteral("book-rename.png"));
    }
    {
        TfrmChangePass change(ctx, tokens);
        shot(change, QStringLiteral("change-password.png"));
    }
    {
        TfrmBackup backup(ctx);
        backup.findChild<QLineEdit*>(QStringLiteral("EdtPath"))->setText(QStringLiteral("/home/家/备份/2026-06-30.hlx"));
        // Backup and restore share the 530×210 layout, each with the same path already filled in.
        shot(backup, QStringLiteral("backup.png"), QSize(530, 210));
    }
    {
        TfrmRecover recover(ctx);
        recover.findChild<QLineEdit*>(QStringLiteral("EdtPath"))->setText(QStringLiteral("/home/家/备份/2026-06-30.hlx"));
        shot(recover, QStringLiteral("restore.png"), QSize(530, 210));
    }
    {
        // A server list in its own ini file, so no saved connections are shown.
        ServerConnectionList none(demo.dir.filePath(QStringLiteral("servers.ini")));
        MemorySecretStore secrets;
        // The probe function returns a default result and contacts no server, so the dialog needs
        // no network.
        ServerConnectDialog connect(*ctx.messages, none, secrets, [](const ServerAddress&, const QString&) { return ServerProbeResult{}; });
        // Each pair is a line edit's object name and the text typed into it.
        for (const auto& [field, text] : {std::pair{"EdHost", "192.168.1.10"}, {"EdDatabase", "jizhang"}, {"EdUser", "family"},
                                          {"EdPassword", "secret"}})
            connect.findChild<QLineEdit*>(QLatin1String(field))->setText(QString::fromUtf8(text));
        // The success message is set by hand, since no probe is run.
        connect.findChild<QLabel*>(QStringLiteral("LabResult"))->setText(QStringLiteral("连接成功：family@192.168.1.10/jizhang"));
        shot(connect, QStringLiteral("server-connect.png"));
    }
}

void ScreenshotsTest::masterDataWindows()
{
    Program demo(true);
    AppContext& ctx = demo.main->context();
    // The six master-data management windows, each opened from its menu action.
    const WindowShot windows[] = {
        {"ActFamily", "TfrmFamily", "family"},           {"ActContacts", "TfrmP_Manage", "contacts"},
        {"ActAccounts", "TfrmA_Manage", "accounts"},     {"ActIncomeTypes", "TfrmIn_Manage", "income-types"},
        {"ActExpenseTypes", "TfrmOut_Manage", "expense-types"}, {"ActInvestTypes", "TfrmT_Manage", "investment-types"},
    };
    for (const WindowShot& w : windows) {
        QWidget* window = openAndSave(*demo.main, w);
        QVERIFY2(window, w.window);
        // Looked up for every window but used only for the three below, where it is dereferenced,
        // so those windows must have the pop-up menu.
        auto* menu = window->findChild<QMenu*>(QStringLiteral("PopupMenu1"));
        if (QLatin1String(w.window) == QLatin1String("TfrmFamily") || QLatin1String(w.window) == QLatin1String("TfrmA_Manage")
            || QLatin1String(w.window) == QLatin1String("TfrmOut_Manage")) {
            // Entry state, and the list's pop-up menu.
            auto* edit = window->findChild<QPushButton*>(QStringLiteral("ButMed"));
            // Windows that have an edit button show their entry state through it; the others
            // through the new button.
            window->findChild<QPushButton*>(edit ? QStringLiteral("ButMed") : QStringLiteral("ButNew"))->click();
            save(QStringLiteral("%1-entry.png").arg(QLatin1String(w.file)), demo.main->grab().toImage(), QSize(1024, 618));
            // Cancelling returns to the list before the pop-up menu is grabbed.
            window->findChild<QPushButton*>(QStringLiteral("ButCan"))->click();
            menu->ensurePolished();
            save(QStringLiteral("%1-menu.png").arg(QLatin1String(w.file)), menu->grab().toImage());
        }
    }

    AccountRow account;
    {
        // The first account of the current book by ID feeds the account dialogs below.
        QSqlQuery& q = ctx.db->run(QStringLiteral("SELECT ID, theType, FName, AName, AMoney, Remark FROM SAccount WHERE BName=? ORDER BY ID LIMIT 1"),
                                   {ctx.state->CurrentBookName});
        QVERIFY(q.next());
        // AMoney is held in cents and becomes plain text for the form, e.g. 86050 gives the text
        // of 860.50.
        account = {q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                   Money::fromCents(q.value(4).toLongLong()).toPlain(), q.value(5).toString()};
        // finish() releases the query's result set before the dialogs run their own queries on the
        // same database.
        q.finish();
    }
    {
        TfrmA_M modify(ctx, account, demo.main.get());
        shot(modify, QStringLiteral("account-modify.png"));
    }
    {
        TfrmA_TZ adjust(ctx, account, demo.main.get());
        shot(adjust, QStringLiteral("account-adjust.png"));
    }
    {
        // The last value is the text shown in the dialog's field: a use count here, a pinyin code
        // in the next dialog.
        NameCodeDialog count(ctx, NameCodeDialog::UseCount, {NameList::Account, account.id, account.name, QStringLiteral("12")}, demo.main.get());
        shot(count, QStringLiteral("use-count.png"));
    }
    {
        NameCodeDialog pinyin(ctx, NameCodeDialog::Pinyin, {NameList::Account, account.id, account.name, QStringLiteral("XJ")}, demo.main.get());
        shot(pinyin, QStringLiteral("pinyin-code.png"));
    }
    {
        TfrmSZ_PX sort(ctx);
        shot(sort, QStringLiteral("sort-orders.png"));
    }
    {
        TfrmMRX defaults(ctx);
        shot(defaults, QStringLiteral("default-items.png"));
    }
    {
        // The same new-book dialog as the first-use one, in the mode for adding a further book to
        // an existing set.
        NewBookDialog further(ctx, NewBookDialog::FurtherBook);
        shot(further, QStringLiteral("new-book-further.png"));
    }
}

void ScreenshotsTest::newBookDialogs()
{
    // The first-use wizard as a new user meets it: no book yet, then a book with a member and an account.
    Program empty(false);
    AppContext& ctx = empty.main->context();
    {
        // Shown while no book exists, as the first screen of the wizard.
        NewBookDialog first(ctx, NewBookDialog::FirstBook);
        shot(first, QStringLiteral("new-book.png"));
    }
    SettingsTokenStore tokens(empty.dir.filePath(QStringLiteral("logins.ini")));
    NewBookRequest request;
    request.name = QStringLiteral("我家账簿");
    // All three list choices are set to the built-in lists, so the new book starts with ready-made
    // categories.
    for (int i = 0; i < 3; ++i)
        request.lists[i].source = BookListChoice::BuiltIn;
    // createBook returns an error value only on failure.
    QVERIFY(!BookService(*ctx.dm, tokens).createBook(request).has_value());
    // The later wizard steps read the current book, so it is switched to the new one by hand.
    ctx.state->CurrentBookName = request.name;
    { Transaction tx_(*ctx.db); ctx.dm->NewFamily(QStringLiteral("爸爸")); tx_.commit(); }
    { Transaction tx_(*ctx.db); ctx.dm->NewFamily(QStringLiteral("妈妈")); tx_.commit(); }
    // One member gets a relation and a birth date, so the family step shows filled columns.
    writeOnce(*ctx.db, QStringLiteral("UPDATE SFamily SET theGX=?, BirDate=? WHERE FName=?"), {QStringLiteral("丈夫"), QStringLiteral("1980-04-12"), QStringLiteral("爸爸")});
    {
        WizardStepDialog family(ctx, WizardStepDialog::Family, empty.main.get());
        shot(family, QStringLiteral("new-book-family.png"));
    }
    // Both accounts must be added without error; their amounts are given as text and parsed by the
    // service.
    QVERIFY(!AccountService(*ctx.dm).add({0, QStringLiteral("现金"), QStringLiteral("爸爸"), QStringLiteral("现金"), QStringLiteral("860.5"), QString()},
                                         QStringLiteral("初始金额")).has_value());
    QVERIFY(!AccountService(*ctx.dm).add({0, QStringLiteral("银行卡"), QStringLiteral("妈妈"), QStringLiteral("工资卡"), QStringLiteral("12000"), QStringLiteral("工行")},
                                         QStringLiteral("初始金额")).has_value());
    {
        WizardStepDialog accounts(ctx, WizardStepDialog::Accounts, empty.main.get());
        // Pressing the list's new button puts the accounts step into its entry state for the
        // picture.
        accounts.list()->findChild<QPushButton*>(QStringLiteral("ButNew"))->click();
        shot(accounts, QStringLiteral("new-book-accounts.png"));
    }
}

void ScreenshotsTest::planAlertNoteWindows()
{
    Program demo(true);
    AppContext& ctx = demo.main->context();
    // The first family member from the demo book, or an empty string when the list is empty; it is
    // used for the plan, the alert and the note.
    const QString member = ctx.dm->pickList(PickList::Family).value(0);
    PlanFields plan;
    plan.kind = EntryKind::Expense;
    plan.name = ctx.dm->pickList(PickList::Expense).value(0);
    plan.amount = QStringLiteral("1200");
    plan.account = ctx.dm->pickList(PickList::Account).value(0);
    plan.member = member;
    plan.remark = QStringLiteral("房租");
    // Plans need a repeat rule; monthly is chosen so that some run falls inside the dates below.
    plan.rule = {PlanRepeat::Monthly, 7, 5};
    // Dates relative to today keep the plan current whatever day the test runs, so the plan
    // windows have something due to list.
    plan.start = QDate::currentDate().addMonths(-2);
    plan.end = QDate::currentDate().addMonths(6);
    // create returns an error value only on failure, so false means the plan was stored.
    QVERIFY(!PlanService(*ctx.dm).create(plan));
    QVERIFY(!AlertSettingsService(*ctx.dm).add(QStringLiteral("支出"), member, QStringLiteral("3000"),
                                               QStringLiteral("这个月的支出有点多了")));
    QVERIFY(!NoteService(*ctx.dm).save({0, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")), member,
                                        QStringLiteral("周末采购"), QStringLiteral("买菜、水果和牛奶，\n顺路交电费。")}));

    // The plan, alert and note list windows, filled by the records added above.
    const WindowShot lists[] = {{"ActPlanView", "TfrmPlan_V", "plan-view"}, {"ActPlanRun", "TfrmPlan_EX", "plan-execute"},
                                {"ActWarn", "TfrmUWarn", "alert-settings"}, {"ActNoteQuery", "TfrmUThing_Q", "notes"}};
    for (const WindowShot& w : lists) {
        QWidget* window = openAndSave(*demo.main, w);
        QVERIFY2(window, w.window);
        // Only windows with a query button and without an action named S1 get the extra "-listed"
        // picture.
        if (auto* query = window->findChild<QPushButton*>(QStringLiteral("ButQuery")); query && !window->findChild<QAction*>(QStringLiteral("S1"))) {
            // The plan lists show the demo's expense plans.
            if (auto* expense = window->findChild<QAbstractButton*>(QStringLiteral("RBKind1")); expense && QLatin1String(w.window).startsWith(QLatin1String("TfrmPlan")))
                expense->click();
            else
                query->click();
            // Short wait for the refilled list to paint before the grab.
            QTest::qWait(20);
            save(QStringLiteral("%1-listed.png").arg(QLatin1String(w.file)), demo.main->grab().toImage(), QSize(1024, 618));
        }
    }
    {
        TfrmPlan_New planNew(ctx, demo.main.get());
        shot(planNew, QStringLiteral("plan-new.png"));
    }
    {
        TfrmPlan_Now due(ctx, demo.main.get());
        shot(due, QStringLiteral("plan-due.png"));
    }
    {
        // 300000 cents is 3000.00, the same limit the alert was stored with above.
        TfrmUWarn_M modify(ctx, {0, QStringLiteral("支出"), member, Money::fromCents(300000), QStringLiteral("这个月的支出有点多了")},
                           demo.main.get());
        shot(modify, QStringLiteral("alert-modify.png"));
    }
    {
        TfrmSound sound(ctx, demo.main.get());
        shot(sound, QStringLiteral("sound.png"));
    }
    {
        // A new note: an ID of 0 opens the form empty.
        TfrmUThing_In note(ctx, 0, demo.main.get());
        shot(note, QStringLiteral("note-new.png"));
    }
}

void ScreenshotsTest::reportWindows()
{
    Program demo(true);
    // Report windows fill only when BitBtn1 is pressed, so each one is run before its picture.
    const WindowShot windows[] = {
        {"ActMonthReport", "TfrmSZ_M", "report-month"},   {"ActYearReport", "TfrmSZ_Y", "report-year"},
        {"ActStats", "TfrmPage1", "report-statistics"},    {"ActDebtStats", "TfrmPage2", "report-debts"},
        {"ActIncomeAnalysis", "TfrmE_I", "report-income-analysis"}, {"ActExpenseAnalysis", "TfrmE_O", "report-expense-analysis"},
        {"ActAccountQuery", "TfrmA_Q", "report-account-query"},
    };
    for (const WindowShot& w : windows) {
        demo.main->findChild<QAction*>(QLatin1String(w.action))->trigger();
        QWidget* window = demo.main->workingWindows().window(QLatin1String(w.window));
        QVERIFY2(window, w.window);
        window->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
        // 50 ms gives the report and its charts time to compute and paint.
        QTest::qWait(50);
        save(QStringLiteral("%1.png").arg(QLatin1String(w.file)), demo.main->grab().toImage(), QSize(1024, 618));
        // The analysis windows: the line and pie charts as well.
        if (auto* pages = window->findChild<QTabWidget*>(QStringLiteral("PageControl1"))) {
            // Index 0 stays empty because page 0 is the one already saved without a suffix.
            const char* names[] = {"", "line", "pie"};
            for (int page = 1; page < 3; ++page) {
                pages->setCurrentIndex(page);
                QTest::qWait(50);
                save(QStringLiteral("%1-%2.png").arg(QLatin1String(w.file), QLatin1String(names[page])),
                     demo.main->grab().toImage(), QSize(1024, 618));
            }
        }
    }
}

void ScreenshotsTest::listWindows()
{
    Program demo(true);
    // The list windows, each checked to be a ResultListWindow so the running totals can be
    // awaited.
    const WindowShot windows[] = {
        {"ActQueryIn", "TfrmP_In", "list-income"},       {"ActQueryOut", "TfrmP_Out", "list-expense"},
        {"ActQueryA", "TfrmP_A", "list-transfers"},      {"ActQueryB", "TfrmP_B", "list-debts"},
        {"ActQueryD", "TfrmP_D", "list-claims"},         {"ActQueryT", "TfrmTZ_Qu", "list-investments"},
        {"ActRecordsB", "TfrmBR_Q", "list-repayments"},  {"ActRecordsD", "TfrmDR_Q", "list-collections"},
        {"ActRecordsT", "TfrmTR_Q", "list-returns"},     {"ActJournal", "TfrmPage3", "journal"},
    };
    for (const WindowShot& w : windows) {
        demo.main->findChild<QAction*>(QLatin1String(w.action))->trigger();
        auto* window = qobject_cast<ResultListWindow*>(demo.main->workingWindows().window(QLatin1String(w.window)));
        QVERIFY2(window, w.window);
        window->findChild<QCheckBox*>(QStringLiteral("CheckBox1"))->setChecked(false);   // every date
        window->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
        // Totals are summed in the background; waiting for zero pending sums keeps the placeholder
        // text out of the picture.
        QTRY_COMPARE(window->totalsBeingSummed(), 0);   // the totals in the picture, not "计算中…"
        save(QStringLiteral("%1.png").arg(QLatin1String(w.file)), demo.main->grab().toImage(), QSize(1024, 618));
        // Only the income list also has its print preview pictured.
        if (QLatin1String(w.window) == QLatin1String("TfrmP_In")) {
            // The first page of the printed list, as the preview shows it.
            bool shown = false;
            // The sink replaces the usual print path; it opens a preview, waits for a painted
            // page, saves it and closes it. It captures `this` for save() and `shown` by
            // reference, which the wait below keeps alive.
            window->setReportSink([this, &shown](const ListReportDocument& doc, QWidget* parent) {
                ListReportPreview* preview = newListReportPreview(doc, parent);
                preview->resize(1024, 760);
                preview->show();
                // Pages are painted lazily, so the grab waits for the first one.
                QTRY_VERIFY(preview->pagesPainted() > 0);
                save(QStringLiteral("list-income-print.png"), preview->grab().toImage());
                preview->close();
                shown = true;
            });
            window->findChild<QPushButton*>(QStringLiteral("BitBtn4"))->click();
            // The print button starts the read in the background; this waits until the sink has
            // run, or the slot would end with no picture.
            QTRY_VERIFY(shown);   // the rows are read in the background
        }
    }
}

void ScreenshotsTest::importDialog()
{
    Program demo(true);
    // The workbook is written to the scratch folder, never to the screenshot folder.
    const QString file = scratch_.filePath(QStringLiteral("支出.xlsx"));
    // The header row; each data row below keeps the same six columns.
    std::vector<QStringList> rows{{"日期", "支出类别", "金额", "账户名称", "家庭成员", "备注"}};
    const char* lines[][5] = {{"餐饮", "#58.5", "现金", "妈妈", "早市"}, {"交通", "#12", "工商银行卡", "爸爸", ""},
                              {"水电", "#236.8", "工商银行卡", "爸爸", "二月电费"}, {"服装", "#399", "支付宝", "妈妈", "春装"},
                              {"医疗", "#85.3", "现金", "爸爸", "感冒药"}, {"餐饮", "#126", "微信钱包", "儿子", "同学聚餐"}};
    // day rises by one per row, so the first column reads @45352, @45355 and so on up to @45367
    // for the six rows.
    int day = 0;
    for (const auto& l : lines)
        rows.push_back({QStringLiteral("@%1").arg(45352 + 3 * day++), QString::fromUtf8(l[0]), QString::fromUtf8(l[1]),
                        QString::fromUtf8(l[2]), QString::fromUtf8(l[3]), QString::fromUtf8(l[4])});
    // Fails the test if the workbook cannot be written, before the dialog tries to read it.
    QVERIFY(writeWorkbook(file, rows));
    // importKindInfo looks the import kind up by dialog name and is dereferenced without a check,
    // so "TfrmD_Out" must be known.
    ImportDialog dialog(demo.main->context(), *importKindInfo("TfrmD_Out"));
    // Loading the file fills the dialog's grid, which is what the expense picture shows.
    QVERIFY(dialog.openFile(file));
    shot(dialog, QStringLiteral("import-expense.png"));

    // The other five as they open: their captions and layout lines.
    const std::pair<const char*, const char*> others[] = {{"TfrmD_In", "import-income.png"},
                                                          {"TfrmD_A", "import-transfer.png"},
                                                          {"TfrmD_B", "import-debt.png"},
                                                          {"TfrmD_D", "import-claim.png"},
                                                          {"TfrmD_T", "import-investment.png"}};
    // The other five import kinds are shown without a file loaded.
    for (const auto& [dialogClass, picture] : others) {
        ImportDialog other(demo.main->context(), *importKindInfo(dialogClass));
        shot(other, QString::fromLatin1(picture));
    }
}


void ScreenshotsTest::billImport()
{
    Program demo(true);
    AppContext& ctx = demo.main->context();
    // A small payment-app bill: lines above the titles, a refund, a neutral row.
    const QString bill = scratch_.filePath(QStringLiteral("微信支付账单.csv"));
    QFile f(bill);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // These three bytes go first, ahead of the text.
    f.write("\xEF\xBB\xBF");
    f.write(QStringLiteral("微信支付账单明细\n微信昵称：[示例]\n起始时间：[2026-06-01 00:00:00] 终止时间：[2026-06-30 23:59:59]\n\n"
                           "交易时间,交易类型,交易对方,商品,收/支,金额(元),支付方式,当前状态,交易单号,商户单号,备注\n"
                           "2026-06-03 08:12:40,商户消费,早餐店,豆浆油条,支出,¥9.50,零钱,支付成功,4200100001,A1,/\n"
                           "2026-06-05 12:30:00,商户消费,某某超市,\"日用品, 水果\",支出,\"¥1,268.00\",招商银行储蓄卡,支付成功,4200100002,A2,/\n"
                           "2026-06-06 09:00:00,商户消费,某某超市,日用品-退款,收入,¥68.00,招商银行储蓄卡,已全额退款,4200100003,A3,/\n"
                           "2026-06-08 20:15:00,微信红包,张三,/,收入,¥200.00,/,已存入零钱,1000100004,/,/\n"
                           "2026-06-09 10:00:00,零钱提现,招商银行储蓄卡,/,/,¥500.00,零钱,提现已到账,1000100005,/,/\n"
                           "2026-06-12 18:40:00,商户消费,电影院,电影票2张,支出,¥90.00,零钱,支付成功,4200100006,A6,/\n"
                           "2026-06-12 18:40:00,商户消费,电影院,电影票2张,支出,¥90.00,零钱,支付成功,4200100006,A6,/\n")
                .toUtf8());
    f.close();
    // Bill settings live in their own scratch ini file, so nothing saved by this dialog outlives
    // the test.
    BillSettings settings(scratch_.filePath(QStringLiteral("bill-settings.ini")));
    BillImportDialog dialog(ctx, demo.main.get(), &settings);
    // Account and member are chosen before the file is opened, so the parsed rows are shown with
    // them.
    dialog.findChild<QComboBox*>(QStringLiteral("CbAccount"))->setCurrentText(ctx.dm->pickList(PickList::Account).value(0));
    dialog.findChild<QComboBox*>(QStringLiteral("CbMember"))->setCurrentText(ctx.dm->pickList(PickList::Family).value(0));
    QVERIFY(dialog.openFile(bill));
    // Of the seven data rows, the dialog must mark exactly four for import; otherwise the picture
    // would show a different bill than intended.
    QCOMPARE(dialog.sheet().importCount(), 4);
    shot(dialog, QStringLiteral("bill-import.png"));
}

void ScreenshotsTest::budgetWindows()
{
    // A demo with budgets, and "today" moved to the book's last day by Program.
    Program demo(true, true);
    // The dashboard's block over the demo's budgets, then the window and the report.
    QTRY_VERIFY(demo.main->figures().budget.any());
    // Some spending against the budgets must be counted, or the block would show empty bars.
    QVERIFY(demo.main->figures().budget.spent > MoneyTotal());
    save(QStringLiteral("main-budget.png"), demo.main->grab().toImage(), QSize(1024, 618));
    QVERIFY(openAndSave(*demo.main, {"ActBudget", "TfrmBudget", "budget"}));
    // The budget window is closed before the report is opened from its own action.
    demo.main->workingWindows().window(QStringLiteral("TfrmBudget"))->close();
    demo.main->findChild<QAction*>(QStringLiteral("ActBudgetReport"))->trigger();
    auto* report = qobject_cast<BudgetReportWindow*>(demo.main->workingWindows().window(QStringLiteral("TfrmBudget_R")));
    QVERIFY(report);
    // The first call, with false, is saved as budget-report.png; the call with true below is saved
    // as the year picture.
    report->showPeriod(QDate(2026, 6, 30), false);
    QTest::qWait(50);
    save(QStringLiteral("budget-report.png"), demo.main->grab().toImage(), QSize(1024, 618));
    report->showPeriod(QDate(2026, 6, 30), true);
    QTest::qWait(50);
    save(QStringLiteral("budget-report-year.png"), demo.main->grab().toImage(), QSize(1024, 618));
}

// Creates the QApplication and runs the slots in order; the moc include below is needed because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(ScreenshotsTest)
#include "screenshots_wtest.moc"
