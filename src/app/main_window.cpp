/*
 * Builds and drives the program's main window: a dashboard and an MDI area stacked in the centre,
 * a menu bar built from the menu table, a tool bar that triggers those menu actions, and a
 * three-panel status bar. A DataSourceController supplies the database in use. useDatabase
 * rebuilds the TfrmDM data services and pick boxes around that database and listens to its
 * commits, so mySum recomputes the dashboard figures when they go stale. Windows are opened by
 * name from the window table as working MDI windows, modal dialogs or plain actions, all sharing
 * ctx_. A backup is viewed read-only by swapping it in as the data source while ownDb_ keeps the
 * program's own database until endViewing swaps it back.
 */
#include "app/main_window.h"

#include "budgets/budget_report_window.h"

#include "app/dashboard_widget.h"
#include "app/data_source_controller.h"
#include "app/help_window.h"
#include "program/single_instance.h"
#include "program/version.h"
#include "books/backup_dialog.h"
#include "books/backup_service.h"
#include "books/open_book_dialog.h"
#include "data/data_services.h"
#include "data/database.h"
#include "data/private_copy.h"
#include "plans/due_plans.h"
#include "ui/action_guard.h"
#include "ui/desktop_service.h"
#include "ui/figure_label.h"
#include "ui/message_service.h"
#include "ui/off_thread.h"
#include "ui/pick_boxes.h"
#include "ui/shared_book.h"
#include "ui/sound_player.h"
#include "ui/working_windows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QProgressDialog>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <atomic>

static void initShellResources()
{
    // The function-local static runs Q_INIT_RESOURCE on the first call only; later calls do
    // nothing. The constructor calls this before the window icon is loaded.
    static const bool done = [] {
        Q_INIT_RESOURCE(shell);
        return true;
    }();
    Q_UNUSED(done);
}

namespace {

// Desktop calculators, the first one installed is started.
const char* const kCalculators[] = {"gnome-calculator", "kcalc", "galculator", "qalculate-gtk", "xcalc"};

} // namespace

// services_ keeps the service pointers without owning them, and ctx_ copies them for every window
// created from the table.
TfrmMain::TfrmMain(const QString& folder, Services services, WindowTable windows, QWidget* parent)
    : QMainWindow(parent), files_{folder}, services_(services), windows_(std::move(windows)), menus_(programMenus())
{
    initShellResources();
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(kProgramTitle);
    setWindowIcon(QIcon(QStringLiteral(":/icons/account.svg")));

    ctx_.folder = folder;
    ctx_.state = &state_;
    ctx_.messages = services_.messages;
    ctx_.desktop = services_.desktop;
    ctx_.sound = services_.sound;
    ctx_.shell = this;

    // The controller is handed myfrmClose as a callback; myfrmClose closes every working window
    // and reports whether they all closed.
    sources_ = std::make_unique<DataSourceController>(files_, *services_.messages, services_.secrets, services_.settingsFile,
                                                      [this] { return myfrmClose(); }, this);
    connect(sources_.get(), &DataSourceController::databaseInUse, this, &TfrmMain::useDatabase);
    connect(sources_.get(), &DataSourceController::captionChanged, this, &TfrmMain::updateCaption);
    connect(sources_.get(), &DataSourceController::switching, this, [this] {
        if (!state_.CurrentBookName.isEmpty())
            closeBook();
    });
    // After a source switch, the figures are recomputed for the new data and its books are
    // offered.
    connect(sources_.get(), &DataSourceController::switched, this, [this] {
        mySum();
        run([this] { offerBooks(); });
    });

    // The stack shows the dashboard while no working window is open and the MDI area while one is;
    // openWindow and workingWindowClosed switch between them.
    stack_ = new QStackedWidget(this);
    dashboard_ = new DashboardWidget(stack_);
    mdi_ = new QMdiArea(stack_);
    mdi_->setObjectName(QStringLiteral("MdiArea"));
    stack_->addWidget(dashboard_);
    stack_->addWidget(mdi_);
    setCentralWidget(stack_);
    connect(dashboard_, &DashboardWidget::pictureClicked, this,
            [this](DashboardWidget::Item item) { dashboardClicked(int(item)); });
    connect(dashboard_, &DashboardWidget::budgetClicked, this, [this] {
        // The month's report, or the budget window while there is none to report.
        run([this] {
            if (!figures_.budget.any()) {
                openWindow(QStringLiteral("TfrmBudget"));
                return;
            }
            // TodayText is the day fixed in FormCreate, so a session running past midnight keeps
            // reporting that day; the current date is used only if the text does not parse.
            const QDate today = QDate::fromString(state_.TodayText, QStringLiteral("yyyy-MM-dd"));
            openWindow(QStringLiteral("TfrmBudget_R"), [today](QWidget* w) {
                if (auto* report = qobject_cast<BudgetReportWindow*>(w))
                    report->showPeriod(today.isValid() ? today : QDate::currentDate(), false);
            });
        });
    });

    // Only working windows, in window-table order, are passed to WorkingWindows as the close
    // order.
    QStringList closeOrder;
    for (const WindowEntry& e : windows_)
        if (e.kind == WindowKind::Working)
            closeOrder << e.name;
    working_ = new WorkingWindows(mdi_, closeOrder, this);
    connect(working_, &WorkingWindows::closed, this, &TfrmMain::workingWindowClosed);

    // buildToolBar looks up the menu actions by object name, so the menus must be built first.
    buildMenus();
    buildToolBar();
    buildStatusBar();

    resize(1024, 618);
    // The window is centred on the primary screen's free area; without a primary screen it keeps
    // its default place.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

TfrmMain::~TfrmMain()
{
    // Working windows go first, while the data file they use is still open.
    working_->disconnect(this);
    delete takeCentralWidget();
}

bool TfrmMain::claimSingleInstance(SingleInstance& lock, MessageService& messages)
{
    // Without a data folder there is nothing to share: start-up reports the missing file.
    if (lock.tryLock() || !lock.heldElsewhere())
        return true;
    messages.warning(nullptr, QStringLiteral("警告"), SingleInstance::heldMessage());
    return false;
}

// ---------------------------------------------------------------- start and end

bool TfrmMain::FormCreate(const QString& fileGiven)
{
    // The day is fixed once here; the rest of this window reads TodayText, not the clock.
    state_.TodayText = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // Copies of backups and snapshots left in the temporary folder by a program that died.
    TemporaryCopyFolder::removeStale(QDir::tempPath());

    bool end = false;
    // openLastServer can set end to stop start-up; a null database with end still false falls back
    // to the local data file.
    std::unique_ptr<Database> db = sources_->openLastServer(&end);
    if (end)
        return false;
    if (!db) {
        // A missing data file is reported with its full path, and the product page opens if the
        // web pages file names one; start-up then returns false.
        if (!QFileInfo(files_.database()).isFile()) {
            // The path tells a user (or whoever helps them) which file to put back.
            services_.messages->show(this, QStringLiteral("Quorvel 的 数据库文件 不存在，请尽快与我们联系！\n缺少的文件：%1")
                                               .arg(QDir::toNativeSeparators(QFileInfo(files_.database()).absoluteFilePath())));
            const WebPages pages = WebPages::load(files_);
            if (!pages.product.isEmpty())
                services_.desktop->openUrl(QUrl(pages.product));
            return false;
        }
        removeInterruptedWork(files_);
        // An open failure is caught here, shown against this window, and ends start-up with false.
        try {
            db = sources_->openDataFile();
        } catch (const DbError& e) {
            services_.messages->error(this, QString(), e.message());
            return false;
        }
    }
    sources_->use(std::move(db));

    state_.VersionText = programVersion();
    // Book-only menu items and the tool bar stay hidden and disabled until a book opens.
    myShow(false);

    const QFileInfo given(fileGiven);
    // Comparing canonical paths treats another spelling of the program's own data file as that
    // file, which then takes the normal path. The zero timer runs once the event loop has started,
    // after main has shown the window.
    if (given.isFile() && given.canonicalFilePath() != QFileInfo(files_.database()).canonicalFilePath()) {
        // A backup opened from the file manager: its own log-in is the first
        // question; the program's own books are offered only when it cannot be opened.
        QTimer::singleShot(0, this, [this, fileGiven] {
            // The own books are offered only when the backup could not be opened, no backup is
            // being viewed, and no book is open.
            if (!openFileGiven(fileGiven) && viewed_.isEmpty() && !state_.bookOpen())
                run([this] { offerBooks(); });
        });
    } else {
        run([this] { offerBooks(); });
        // For the own data file, openFileGiven returns true without doing anything. For a path
        // that is not a file, it reports that the file does not exist.
        if (!fileGiven.isEmpty())
            QTimer::singleShot(0, this, [this, fileGiven] { openFileGiven(fileGiven); });
    }

    updaterHousekeeping(files_);
    ensureBackupFolder(files_);
    if (const QScreen* screen = QGuiApplication::primaryScreen(); screen && screen->geometry().height() < 630)
        setWindowState(windowState() | Qt::WindowMaximized);
    return true;
}

void TfrmMain::useDatabase(Database& db)
{
    // The pick lists and data services of the old source go before it does.
    ctx_.boxes = nullptr;
    ctx_.dm = nullptr;
    ctx_.db = nullptr;
    boxes_.reset();
    if (dm_)
        dm_->db().disconnect(this);
    dm_.reset();
    dm_ = std::make_unique<TfrmDM>(db, state_);
    boxes_ = std::make_unique<PickBoxes>(*dm_);
    ctx_.db = &db;
    ctx_.dm = dm_.get();
    ctx_.boxes = boxes_.get();
    connect(&db, &Database::committed, this, &TfrmMain::committed);
    connect(&db, &Database::changedElsewhere, this, &TfrmMain::othersChanged);
    // Losing or regaining the server connection only changes the caption, where updateCaption adds
    // the reconnecting note.
    connect(&db, &Database::serverConnectionLost, this, [this] { updateCaption(); });
    connect(&db, &Database::serverReconnected, this, [this] { updateCaption(); });
}

Database* TfrmMain::db() const
{
    return sources_->database();
}

void TfrmMain::offerBooks()
{
    // With no books in the data yet, the new-book window opens; otherwise the log-in opens.
    openWindow(dm_->pickList(PickList::Books).isEmpty() ? QStringLiteral("TfrmNewBook") : QStringLiteral("TfrmOpenBook"));
}

bool TfrmMain::openFileGiven(const QString& file)
{
    const QFileInfo given(file);
    if (!given.isFile()) {
        services_.messages->show(this, QStringLiteral("文件不存在：") + QDir::toNativeSeparators(given.absoluteFilePath()));
        return false;
    }
    // The program's own data file is already in use, so there is nothing to open and this counts
    // as success.
    if (given.canonicalFilePath() == QFileInfo(files_.database()).canonicalFilePath())
        return true;
    return viewBackup(given.absoluteFilePath());
}

void TfrmMain::takeHandedOverFile(const QString& file)
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    // The file waits in handedOver_ until no modal dialog stands in the way.
    handedOver_ = file;
    openHandedOverFile();
}

void TfrmMain::openHandedOverFile()
{
    if (handedOver_.isEmpty())
        return;
    if (QWidget* modal = QApplication::activeModalWidget()) {
        // A log-in gives way: nothing is lost by asking it again.  Any other
        // dialog is finished by the user first.
        if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && dialog->objectName() == QLatin1String("TfrmOpenBook"))
            dialog->reject();
        // The check repeats every 200 ms until no modal widget is active. A log-in rejected above
        // normally ends its exec before the next try.
        QTimer::singleShot(200, this, &TfrmMain::openHandedOverFile);
        return;
    }
    // std::exchange empties handedOver_ before the open begins, so a call made during the open
    // finds nothing and the file is opened once.
    openFileGiven(std::exchange(handedOver_, QString()));
}

bool TfrmMain::viewBackup(const QString& file)
{
    // Every working window must close first; if one refuses, nothing is viewed.
    if (!myfrmClose())
        return false;
    const QString shown = QDir::toNativeSeparators(file);
    // A large backup takes a while to copy and check: the window stays alive
    // and shows how far it is; 取消 leaves nothing behind.
    QProgressDialog progress(QStringLiteral("正在读取备份文件……"), QStringLiteral("取消"), 0, 1000, this);
    progress.setObjectName(QStringLiteral("ViewProgress"));
    progress.setWindowTitle(QStringLiteral("打开备份文件"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.setMinimumDuration(400);
    // done, total and cancelled are shared between the copying work and the progress updates; the
    // callback's false return once cancelled is set asks prepareViewing to stop.
    std::atomic<qint64> done = 0, total = 0;
    std::atomic<bool> cancelled = false;
    connect(&progress, &QProgressDialog::canceled, &progress, [&] { cancelled = true; });
    BackupService::ViewedFile view;
    runOffThread([&] {
        view = BackupService::prepareViewing(file, [&](qint64 d, qint64 t) {
            done = d;
            total = t;
            return !cancelled.load();
        });
    }, [&] {
        const qint64 d = done, t = total;
        // Bytes are mapped onto 0..999, leaving the last step for the check. Example: 50 MB of 200
        // MB gives 50 × 999 / 200 = 249. Once done reaches total, the bar sits at 999 while the
        // copy is checked. A total of 0 leaves the dialog as it is.
        if (t > 0 && d >= t) {
            progress.setLabelText(QStringLiteral("正在检查备份文件……"));
            progress.setValue(progress.maximum() - 1);
        } else if (t > 0) {
            progress.setLabelText(QStringLiteral("正在复制备份文件（%1 / %2）……").arg(dataSizeText(d), dataSizeText(t)));
            progress.setValue(int(d * (progress.maximum() - 1) / t));
        }
    });
    progress.reset();
    // A cancelled view returns before openViewed, so the current data source stays in use.
    if (cancelled)
        return false;
    BackupService::openViewed(view);
    // A null view.db means the backup could not be opened; view.problems supplies the lines of the
    // error.
    if (!view.db) {
        services_.messages->error(this, QString(), QStringLiteral("无法打开备份文件“%1”：\n%2").arg(shown, view.problems.join(u'\n')));
        return false;
    }
    myShow(false);
    state_.closeBook();
    // use returns the database it replaces. Only the first one is kept in ownDb_, so viewing one
    // backup after another still returns to the program's own database, while the previous
    // backup's database is released here.
    std::unique_ptr<Database> own = sources_->use(std::move(view.db));
    if (!ownDb_)
        ownDb_ = std::move(own);
    // viewFolder_ holds the folder of the viewed copy until endViewing resets it.
    viewFolder_ = std::move(view.folder);
    viewed_ = file;

    // The bar is built on the first view only and then just shown or hidden. addToolBarBreak puts
    // it on its own row under the main tool bar.
    if (!viewBar_) {
        viewBar_ = new QToolBar(QStringLiteral("备份"), this);
        viewBar_->setObjectName(QStringLiteral("ViewBar"));
        viewBar_->setMovable(false);
        viewText_ = new QLabel(viewBar_);
        viewText_->setObjectName(QStringLiteral("ViewText"));
        viewBar_->addWidget(viewText_);
        auto* restore = new QPushButton(QStringLiteral("恢复此备份(&R)"), viewBar_);
        restore->setObjectName(QStringLiteral("ButRestoreViewed"));
        connect(restore, &QPushButton::clicked, this, [this] { restoreViewed(); });
        viewBar_->addWidget(restore);
        auto* back = new QPushButton(QStringLiteral("关闭备份(&B)"), viewBar_);
        back->setObjectName(QStringLiteral("ButEndViewing"));
        connect(back, &QPushButton::clicked, this, [this] {
            endViewing();
            run([this] { openWindow(QStringLiteral("TfrmOpenBook")); });
        });
        viewBar_->addWidget(back);
        addToolBarBreak(Qt::TopToolBarArea);
        addToolBar(Qt::TopToolBarArea, viewBar_);
    }
    viewText_->setText(QStringLiteral(" 正在查看备份文件 %1（只读：可以查看，不能修改）  ").arg(shown));
    viewBar_->show();
    updateCaption();
    mySum();
    // With books in the backup, the log-in opens on them; an empty backup is reported and stays
    // viewed.
    run([this] {
        if (!dm_->pickList(PickList::Books).isEmpty())
            openWindow(QStringLiteral("TfrmOpenBook"));
        else
            services_.messages->show(this, QStringLiteral("这个备份文件中没有账簿。"));
    });
    return true;
}

bool TfrmMain::endViewing()
{
    // With no backup viewed this succeeds at once. Otherwise it fails only when a working window
    // refuses to close.
    if (viewed_.isEmpty())
        return true;
    if (!myfrmClose())
        return false;
    myShow(false);
    state_.closeBook();
    // ownDb_ is moved back into the controller, which leaves it empty for the next view.
    sources_->use(std::move(ownDb_));
    viewFolder_.reset();
    viewed_.clear();
    if (viewBar_)
        viewBar_->hide();
    updateCaption();
    mySum();
    return true;
}

void TfrmMain::restoreViewed()
{
    // The path is copied first because endViewing clears viewed_.
    const QString file = viewed_;
    if (!endViewing())
        return;
    // The restore dialog with the file chosen: it checks the file and keeps a
    // copy of the data file before anything changes.
    run([this, file] {
        openWindow(QStringLiteral("TfrmRecover"), [file](QWidget* w) {
            if (auto* recover = qobject_cast<TfrmRecover*>(w))
                recover->preset(file);
        });
    });
}

void TfrmMain::updateCaption()
{
    // Example: book "Home" while viewing /x/b.hlx with source caption "S" gives "Home", the
    // read-only note naming b.hlx, then " — S". With an empty source caption, the dash part is
    // left out.
    QString title = state_.CurrentBookName.isEmpty() ? kProgramTitle : state_.CurrentBookName;
    if (!viewed_.isEmpty())
        title += QStringLiteral("（只读备份：%1）").arg(QFileInfo(viewed_).fileName());
    QString source = sources_->sourceCaption();
    if (db() && db()->connectionLost())
        source += QStringLiteral("（连接已断开，正在重新连接……）");
    setWindowTitle(source.isEmpty() ? title : title + QStringLiteral(" — ") + source);
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // FormShow runs once, on the first show while a database is in use; later shows, for example
    // after un-minimising, skip it.
    if (shown_ || !db())
        return;
    shown_ = true;
    FormShow();
}

void TfrmMain::FormShow()
{
    // The log-in usually computed the figures already.
    if (sums_ == 0 || dirty_)
        run([this] { mySum(); });
    // The second status panel shows the date line for the fixed day.
    panels_[1]->setText(dateLineText(QDate::fromString(state_.TodayText, QStringLiteral("yyyy-MM-dd"))));
    run([this] {
        BackupService(*dm_, files_.folder).loadAutomaticBackup();

        // Nothing is played or listed when the open book has no plan due on TodayText. The
        // reminder sound plays only if its file exists.
        if (!hasDuePlans(*db(), state_.CurrentBookName, state_.TodayText))
            return;
        if (state_.PlayPlanSound && QFileInfo(files_.reminderSound()).isFile())
            services_.sound->play(files_.reminderSound());
        // The main window is on screen before the due plans are listed over it.
        if (state_.ShowDuePlans)
            QTimer::singleShot(0, this, [this] { run([this] { openWindow(QStringLiteral("TfrmPlan_Now")); }); });
    });
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // endAtOnce_, set by endProgram, skips the question, the end of any backup view and the exit
    // backup.
    if (!endAtOnce_) {
        if (!services_.messages->question(this, QStringLiteral("确认退出"),
                                          QStringLiteral("确认要退出 Quorvel记账软件 吗？  ^_^  "))) {
            event->ignore();
            return;
        }
        // A consistent snapshot of the program's own data into Backup/; it fails silently.
        if (!viewed_.isEmpty()) {
            // Any viewed backup is ended first, so the exit backup is taken of the program's own
            // data. A working window that refuses to close keeps the program running.
            if (!endViewing()) {
                event->ignore();
                return;
            }
        }
        if (dm_)
            BackupService(*dm_, files_.folder).backupOnExit();
    }
    event->accept();
}

// ---------------------------------------------------------------- menus

void TfrmMain::run(const std::function<void()>& action)
{
    guardAction(*services_.messages, this, action);
}

std::function<void()> TfrmMain::opens(const QString& window, MenuRun how)
{
    // The returned function runs later from a menu. Guarded also requires family members and
    // accounts to exist: myCheckF is tried first, and only then myCheckA. WithBook requires an
    // open book. Every value first closes all working windows.
    return [this, window, how] {
        if (!myfrmClose())
            return;
        if (how == MenuRun::Guarded && !(myCheckF() && myCheckA()))
            return;
        if (how == MenuRun::WithBook && !state_.bookOpen())
            return;
        openWindow(window);
    };
}

std::function<void()> TfrmMain::command(MenuRun run)
{
    // Wraps a controller step so that it runs only after any viewed backup has ended; if that
    // fails, the step is skipped.
    const auto onOwnData = [this](void (DataSourceController::*step)()) -> std::function<void()> {
        return [this, step] {
            if (endViewing())
                (sources_.get()->*step)();
        };
    };
    switch (run) {
    case MenuRun::NewBook: return [this] { newBook(); };
    case MenuRun::CloseBook: return [this] { closeBook(); };
    // The commands on the data source work on the program's own data: a backup looked at closes first.
    case MenuRun::ConnectServer: return onOwnData(&DataSourceController::connectServerBook);
    case MenuRun::OpenLocalFile: return onOwnData(&DataSourceController::openLocalDataFile);
    case MenuRun::UploadToServer: return onOwnData(&DataSourceController::uploadToServer);
    case MenuRun::DownloadToFile: return onOwnData(&DataSourceController::downloadToFile);
    case MenuRun::PrintSetup:
        return [this] {
            if (myfrmClose())
                services_.desktop->printerSetup(this);
        };
    case MenuRun::Exit: return [this] { close(); };
    case MenuRun::Calculator: return [this] { calculator(); };
    case MenuRun::Help: return [this] { help(); };
    case MenuRun::Website: return [this] { website(); };
    case MenuRun::Update: return [this] { update(); };
    case MenuRun::Open:
    case MenuRun::Guarded:
    case MenuRun::WithBook: break;
    }
    // Open, Guarded and WithBook name windows rather than commands, so they yield an empty
    // function; buildMenus asserts that a row without a window gets a non-empty one.
    return {};
}

void TfrmMain::buildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    QHash<QString, QMenu*> menus;
    // Rows are processed in table order, so a parent menu must come before its children. Otherwise
    // the lookup by the parent's object name returns null, which the assert catches in debug
    // builds.
    for (const MenuRow& row : menus_) {
        const QString object = QLatin1String(row.object);
        const QString caption = QString::fromUtf8(row.caption);
        QMenu* parent = menus.value(QLatin1String(row.parent));
        Q_ASSERT(parent || row.kind == MenuRowKind::Menu);
        QAction* action = nullptr;
        switch (row.kind) {
        case MenuRowKind::Menu:
        case MenuRowKind::Submenu: {
            QMenu* m = row.kind == MenuRowKind::Menu ? bar->addMenu(caption) : parent->addMenu(caption);
            m->setObjectName(object);
            if (row.kind == MenuRowKind::Submenu)
                m->menuAction()->setObjectName(object + QStringLiteral("Item"));
            menus.insert(object, m);
            action = m->menuAction();
            break;
        }
        case MenuRowKind::Separator:
            action = parent->addSeparator();
            action->setObjectName(object);
            break;
        case MenuRowKind::Item: {
            action = parent->addAction(caption);
            action->setObjectName(object);
            if (row.shortcut.key() != Qt::Key_unknown)
                action->setShortcut(QKeySequence(row.shortcut));
            // A row names either a window that exists in the window table or a command; the assert
            // checks whichever applies.
            Q_ASSERT(*row.window ? entry(QLatin1String(row.window)) != nullptr : bool(command(row.run)));
            std::function<void()> work = *row.window ? opens(QLatin1String(row.window), row.run) : command(row.run);
            connect(action, &QAction::triggered, this, [this, work = std::move(work)] { run(work); });
            break;
        }
        }
        // Actions marked needsBook, whole menus included, are collected so that myShow can hide
        // them while no book is open.
        if (row.needsBook)
            bookItems_ << action;
    }
}

void TfrmMain::buildToolBar()
{
    toolBar_ = addToolBar(QStringLiteral("ToolBar1"));
    toolBar_->setObjectName(QStringLiteral("ToolBar1"));
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    toolBar_->setContextMenuPolicy(Qt::PreventContextMenu);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolBar_->setIconSize(QSize(32, 32));

    struct Button {
        const char* caption;
        const char* icon;
        const char* action;   // the menu item it stands for; empty for 主界面
    };
    static const Button buttons[] = {
        {"家庭成员", "family", "ActFamily"},    {"账户管理", "accounts", "ActAccounts"},
        {"收入", "income", "ActIncome"},        {"支出", "expense", "ActExpense"},
        {"转账", "transfer", "ActTransfer"},    {"债务", "debts", "ActBorrow"},
        {"债权", "claims", "ActDebt"},          {"投资", "investment", "ActTZ"},
        {"新建计划", "plan_new", "ActPlanNew"}, {"查看计划", "plan_view", "ActPlanView"},
        {"今日计划", "plan_today", "ActPlanToday"}, {"收支统计", "statistics", "ActStats"},
        {"帮助", "help", "ActHelp"},            {"主界面", "home", ""},
        {"预算", "budget", "ActBudget"},
    };
    int n = 0;
    for (const Button& b : buttons) {
        QAction* a = toolBar_->addAction(QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(b.icon))),
                                         QString::fromUtf8(b.caption));
        // Object names ToolButton1 to ToolButton15 follow table order, so inserting a button
        // renumbers every button after it.
        a->setObjectName(QStringLiteral("ToolButton%1").arg(++n));
        // A button tied to a menu item triggers that action, so it passes the same checks as the
        // menu. The home button, with an empty action, only closes all working windows.
        if (*b.action) {
            QAction* item = findChild<QAction*>(QLatin1String(b.action));
            Q_ASSERT(item);
            connect(a, &QAction::triggered, item, &QAction::trigger);
        } else {
            connect(a, &QAction::triggered, this, [this] { run([this] { myfrmClose(); }); });
        }
        if (QWidget* w = toolBar_->widgetForAction(a)) {
            w->setObjectName(a->objectName() + QStringLiteral("Button"));
            w->setFixedSize(64, 64);
        }
    }
}

void TfrmMain::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(false);
    // Small enough that the totals of a busy book fit the third panel.
    QFont font = bar->font();
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(12);
    bar->setFont(font);
    // A width of 0 marks the stretching panel: the first two panels are fixed at 200 and 350
    // pixels and the third takes the rest.
    const int widths[] = {200, 350, 0};
    for (int i = 0; i < 3; ++i) {
        // The totals shorten their captions, never their figures, when the window is narrow.
        QLabel* panel = i == 2 ? new FigureLabel(bar) : new QLabel(bar);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i + 1));
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setContentsMargins(4, 0, 4, 0);
        if (widths[i])
            panel->setFixedWidth(widths[i]);
        bar->addWidget(panel, widths[i] ? 0 : 1);
        panels_[i] = panel;
    }
    panels_[0]->setText(kProgramTitle);
}

void TfrmMain::showStatus(const QString& text)
{
    // Over the panels for a while; they come back by themselves.
    statusBar()->showMessage(text, 20000);
}

QString TfrmMain::statusText(int panel) const
{
    // Panels are numbered from 1; any other number gives an empty string.
    return panel >= 1 && panel <= 3 ? panels_[panel - 1]->text() : QString();
}

// ---------------------------------------------------------------- the open book

void TfrmMain::myShow(bool flag)
{
    // flag true shows the book-only items and enables the tool bar; false hides them and disables
    // it.
    for (QAction* a : bookItems_)
        a->setVisible(flag);
    toolBar_->setEnabled(flag);
}

void TfrmMain::mySum()
{
    // Clearing both flags marks any queued refresh as done. sums_ counts refreshes so openWindow
    // can tell whether a dialog refreshed by itself. Without a database, the figures are reset to
    // a default DashboardFigures.
    sumQueued_ = false;
    dirty_ = false;
    ++sums_;
    figures_ = db() ? computeDashboard(*db(), state_.CurrentBookName, QDate::fromString(state_.TodayText, QStringLiteral("yyyy-MM-dd")))
                   : DashboardFigures{};
    dashboard_->setFigures(figures_);
    panels_[2]->setText(dashboardStatusText(figures_));
}

void TfrmMain::committed()
{
    // Figures follow the data whenever the dashboard is in sight; behind a
    // working window they wait until it closes.
    dirty_ = true;
    // While a working window is open only dirty_ is set, and workingWindowClosed refreshes later.
    // sumQueued_ joins the commits of one event-loop pass into one refresh.
    if (working_->anyOpen() || sumQueued_)
        return;
    sumQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        // The conditions are checked again because a working window may have opened, or mySum may
        // have run, before the timer fires.
        if (sumQueued_ && !working_->anyOpen())
            run([this] { mySum(); });
        sumQueued_ = false;
    });
}

void TfrmMain::othersChanged()
{
    // Several commits of the others in a row are read once.
    if (othersQueued_)
        return;
    // Changes by other programs within 100 ms share one refresh. Open working windows that
    // implement FollowsOtherPrograms are told after the figures are recomputed.
    othersQueued_ = true;
    QTimer::singleShot(100, this, [this] {
        othersQueued_ = false;
        run([this] {
            mySum();
            for (const QString& name : working_->openNames())
                if (auto* w = dynamic_cast<FollowsOtherPrograms*>(working_->window(name)))
                    w->othersChanged();
        });
    });
}

void TfrmMain::openLogIn(const QString& book)
{
    openWindow(QStringLiteral("TfrmOpenBook"), [book](QWidget* w) {
        if (auto* login = qobject_cast<TfrmOpenBook*>(w))
            login->preselect(book);
    });
}

void TfrmMain::bookOpened()
{
    updateCaption();
    myShow(true);
    mySum();
}

void TfrmMain::closeBook()
{
    myShow(false);
    state_.closeBook();
    myfrmClose();
    mySum();
}

void TfrmMain::endProgram()
{
    // endAtOnce_ makes closeEvent accept without asking or backing up.
    endAtOnce_ = true;
    close();
}

void TfrmMain::newBook()
{
    if (!myfrmClose())
        return;
    // With books already present, TfrmNewBook1 opens, otherwise TfrmNewBook; this is the reverse
    // of the test in offerBooks.
    openWindow(!dm_->pickList(PickList::Books).isEmpty() ? QStringLiteral("TfrmNewBook1")
                                                                   : QStringLiteral("TfrmNewBook"));
}

// ---------------------------------------------------------------- windows

const WindowEntry* TfrmMain::entry(const QString& name) const
{
    // The window table is searched linearly by name; an unknown name gives null.
    for (const WindowEntry& e : windows_)
        if (e.name == name)
            return &e;
    return nullptr;
}

bool TfrmMain::openWindow(const QString& name, const std::function<void(QWidget*)>& prepare)
{
    const WindowEntry* e = entry(name);
    // Nothing opens, and false is returned, for an unknown name, an entry without a create
    // function, or while no database is in use.
    if (!e || !e->create || !db())
        return false;
    // Backup and restore work on the program's own data file, never on a backup looked at.
    if (!viewed_.isEmpty() && (name == QLatin1String("TfrmBackup") || name == QLatin1String("TfrmRecover"))) {
        if (!endViewing())
            return false;
    }
    const WindowKind kind = e->kind;
    const bool refresh = e->refreshesDashboard;
    switch (kind) {
    case WindowKind::Working: {
        // A working window that is already open is not created a second time, and prepare is not
        // called for it.
        if (working_->isOpen(name))
            return true;
        QWidget* w = e->create(ctx_);
        if (!w)
            return false;
        if (w->objectName().isEmpty())
            w->setObjectName(name);
        if (prepare)
            prepare(w);
        working_->open(name, w);
        stack_->setCurrentWidget(mdi_);
        return true;
    }
    case WindowKind::Dialog: {
        // A dialog may release itself when it closes; the pointer notices.
        QPointer<QWidget> w(e->create(ctx_));
        if (!w)
            return false;
        if (w->objectName().isEmpty())
            w->setObjectName(name);
        if (prepare)
            prepare(w);
        // A dialog that refreshed by itself (the log-in opening a book) is not
        // followed by a second refresh unless data changed after it.
        const int before = sums_;
        if (auto* dialog = qobject_cast<QDialog*>(w.data()))
            dialog->exec();
        // Deleting through a QPointer that has become null does nothing, so a dialog that released
        // itself is not deleted twice.
        delete w.data();
        if (dirty_ || (refresh && sums_ == before))
            mySum();
        return true;
    }
    case WindowKind::Action: {
        const int before = sums_;
        // An Action entry does its work inside create; the returned widget is not used.
        e->create(ctx_);
        if (dirty_ || (refresh && sums_ == before))
            mySum();
        return true;
    }
    }
    return false;
}

void TfrmMain::workingWindowClosed(const QString& name)
{
    const WindowEntry* e = entry(name);
    if (!working_->anyOpen())
        stack_->setCurrentWidget(dashboard_);
    // The refresh held back by committed runs here if the closed window's entry refreshes the
    // dashboard or data changed while it was open.
    if ((e && e->refreshesDashboard) || dirty_)
        run([this] { mySum(); });
}

bool TfrmMain::myfrmClose()
{
    return working_->closeAll();
}

bool TfrmMain::myCheckF()
{
    return needsList(NameList::Family, QStringLiteral("TfrmFamily"), QStringLiteral("家庭成员"));
}

bool TfrmMain::myCheckA()
{
    return needsList(NameList::Account, QStringLiteral("TfrmA_Manage"), QStringLiteral("账户名称"));
}

bool TfrmMain::needsList(NameList list, const QString& window, const QString& what)
{
    // When the list is empty, the window for entering it opens and the user is told what to enter
    // first; false stops the calling command.
    if (dm_->hasAny(list))
        return true;
    myfrmClose();
    openWindow(window);
    services_.messages->show(this, QStringLiteral("您还没有录入 %1，请先录入 %1！").arg(what));
    return false;
}

void TfrmMain::myA(const QString& type)
{
    if (!state_.bookOpen() || !myfrmClose())
        return;
    // The account type reaches the query window only if the created widget implements
    // AccountTypeQuery.
    openWindow(QStringLiteral("TfrmA_Q"), [type](QWidget* w) {
        if (auto* query = dynamic_cast<AccountTypeQuery*>(w))
            query->showAccountType(type);
    });
}

void TfrmMain::dashboardClicked(int item)
{
    if (!state_.bookOpen())
        return;
    run([this, item] {
        switch (DashboardWidget::Item(item)) {
        // Debts, claims and investments open their own query windows; every other picture is
        // treated as an account type and shown through myA.
        case DashboardWidget::Item::Debts: opens(QStringLiteral("TfrmP_B"), MenuRun::WithBook)(); break;
        case DashboardWidget::Item::Claims: opens(QStringLiteral("TfrmP_D"), MenuRun::WithBook)(); break;
        case DashboardWidget::Item::Investments: opens(QStringLiteral("TfrmTZ_Qu"), MenuRun::WithBook)(); break;
        default: myA(DashboardWidget::accountType(DashboardWidget::Item(item))); break;
        }
    });
}

// ---------------------------------------------------------------- desktop commands

void TfrmMain::calculator()
{
    if (!myfrmClose())
        return;
    QStringList names;
    // Every name is collected, so the message lists all the calculators tried. The search ends at
    // the first one that is found and starts.
    for (const char* name : kCalculators) {
        names << QLatin1String(name);
        const QString path = services_.desktop->findProgram(QLatin1String(name));
        if (!path.isEmpty() && services_.desktop->startProgram(path))
            return;
    }
    services_.messages->show(this, QStringLiteral("没有找到计算器程序，请安装 %1 中的一个。").arg(names.join(QStringLiteral("、"))));
}

void TfrmMain::help()
{
    // The manual opens in the program's own window, browser or not.
    if (!helpWindow_)
        helpWindow_ = new HelpWindow(this);
    helpWindow_->show();
    helpWindow_->raise();
    helpWindow_->activateWindow();
}

void TfrmMain::website()
{
    const WebPages pages = WebPages::load(files_);
    // Nothing happens if the web pages file names no home page.
    if (!pages.home.isEmpty())
        services_.desktop->openUrl(QUrl(pages.home));
}

void TfrmMain::update()
{
    if (!myfrmClose())
        return;
    // With the updater file present, it is started and the program ends at once, without the exit
    // question or the exit backup.
    if (QFileInfo(files_.updater()).isFile()) {
        services_.desktop->startProgram(files_.updater());
        endProgram();
        return;
    }
    services_.messages->show(this, QStringLiteral("Update.exe 不存在，请下载后，解压到 Quorvel 文件夹里。"));
    const WebPages pages = WebPages::load(files_);
    if (!pages.download.isEmpty())
        services_.desktop->openUrl(QUrl(pages.download));
}
