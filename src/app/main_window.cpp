#include "app/main_window.h"

#include "budgets/budget_report_window.h"

#include "app/dashboard_widget.h"
#include "app/help_window.h"
#include "program/single_instance.h"
#include "program/version.h"
#include "books/backup_dialog.h"
#include "books/backup_service.h"
#include "books/open_book_dialog.h"
#include "books/server_connect_dialog.h"
#include "books/server_connections.h"
#include "data/data_services.h"
#include "data/data_copy.h"
#include "data/database.h"
#include "data/file_modes.h"
#include "data/private_copy.h"
#include "plans/due_plans.h"
#include "ui/action_guard.h"
#include "ui/desktop_service.h"
#include "ui/figure_label.h"
#include "ui/message_service.h"
#include "ui/pick_boxes.h"
#include "ui/secret_store.h"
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
#include <QEventLoop>
#include <QThread>
#include <QProgressDialog>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <atomic>

static void initShellResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(shell);
        return true;
    }();
    Q_UNUSED(done);
}

namespace {

// The connection dialog's test: the real server.
ServerProbeResult probeTheServer(const ServerAddress& address, const QString& password)
{
    return probeServer(address, password);
}

// Runs `work` on a thread of its own; the window's thread keeps serving
// events meanwhile and calls `tick` ten times a second until the work is done.
void runOffThread(const std::function<void()>& work, const std::function<void()>& tick)
{
    std::unique_ptr<QThread> worker(QThread::create(work));
    QEventLoop wait;
    QObject::connect(worker.get(), &QThread::finished, &wait, &QEventLoop::quit);
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &wait, tick);
    timer.start(100);
    worker->start();
    wait.exec();
    worker->wait();
}

// Desktop calculators, the first one installed is started.
const char* const kCalculators[] = {"gnome-calculator", "kcalc", "galculator", "qalculate-gtk", "xcalc"};

} // namespace

TfrmMain::TfrmMain(const QString& folder, Services services, WindowTable windows, QWidget* parent)
    : QMainWindow(parent), files_{folder}, services_(services), connections_(services.settingsFile), windows_(std::move(windows)), menus_(programMenus())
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
            const QDate today = QDate::fromString(state_.TodayText, QStringLiteral("yyyy-MM-dd"));
            openWindow(QStringLiteral("TfrmBudget_R"), [today](QWidget* w) {
                if (auto* report = qobject_cast<BudgetReportWindow*>(w))
                    report->showPeriod(today.isValid() ? today : QDate::currentDate(), false);
            });
        });
    });

    QStringList closeOrder;
    for (const WindowEntry& e : windows_)
        if (e.kind == WindowKind::Working)
            closeOrder << e.name;
    working_ = new WorkingWindows(mdi_, closeOrder, this);
    connect(working_, &WorkingWindows::closed, this, &TfrmMain::workingWindowClosed);

    buildMenus();
    buildToolBar();
    buildStatusBar();

    resize(1024, 618);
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
    state_.TodayText = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // Copies of backups and snapshots left in the temporary folder by a program that died.
    TemporaryCopyFolder::removeStale(QDir::tempPath());

    std::unique_ptr<Database> db;
    const QString last = connections_.lastSource();
    if (Dialect::isServerAddress(last)) {
        bool end = false;
        db = openLastServer(last, &end);
        if (end)
            return false;
    }
    if (!db) {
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
        try {
            db = std::make_unique<Database>(files_.database());
            db->addMissingTables();
            db->addMissingIndexes();
        } catch (const DbError& e) {
            services_.messages->error(this, QString(), e.message());
            return false;
        }
    }
    useDatabase(std::move(db));

    state_.VersionText = programVersion();
    myShow(false);

    const QFileInfo given(fileGiven);
    if (given.isFile() && given.canonicalFilePath() != QFileInfo(files_.database()).canonicalFilePath()) {
        // A backup opened from the file manager: its own log-in is the first
        // question; the program's own books are offered only when it cannot be opened.
        QTimer::singleShot(0, this, [this, fileGiven] {
            if (!openFileGiven(fileGiven) && viewed_.isEmpty() && !state_.bookOpen())
                run([this] { offerBooks(); });
        });
    } else {
        run([this] { offerBooks(); });
        if (!fileGiven.isEmpty())
            QTimer::singleShot(0, this, [this, fileGiven] { openFileGiven(fileGiven); });
    }

    updaterHousekeeping(files_);
    ensureBackupFolder(files_);
    if (const QScreen* screen = QGuiApplication::primaryScreen(); screen && screen->geometry().height() < 630)
        setWindowState(windowState() | Qt::WindowMaximized);
    return true;
}

void TfrmMain::useDatabase(std::unique_ptr<Database> db)
{
    // The pick lists and data services of the old source go before it does.
    ctx_.boxes = nullptr;
    ctx_.dm = nullptr;
    ctx_.db = nullptr;
    boxes_.reset();
    dm_.reset();
    if (db_)
        db_->disconnect(this);
    db_ = std::move(db);
    dm_ = std::make_unique<TfrmDM>(*db_, state_);
    boxes_ = std::make_unique<PickBoxes>(*dm_);
    ctx_.db = db_.get();
    ctx_.dm = dm_.get();
    ctx_.boxes = boxes_.get();
    connect(db_.get(), &Database::committed, this, &TfrmMain::committed);
    connect(db_.get(), &Database::changedElsewhere, this, &TfrmMain::othersChanged);
    connect(db_.get(), &Database::serverConnectionLost, this, [this] { updateCaption(); });
    connect(db_.get(), &Database::serverReconnected, this, [this] { updateCaption(); });
    // Asked once the statement that met the refusal has ended.
    connect(db_.get(), &Database::serverPasswordRefused, this, &TfrmMain::askNewServerPassword, Qt::QueuedConnection);
    if (db_->onServer()) {
        try {
            db_->followOtherPrograms();
        } catch (const DbError& e) {
            services_.messages->warning(this, QString(), e.message());
        }
    }
    updateCaption();
}

QString TfrmMain::sourceCaption() const
{
    if (!db_ || !db_->onServer())
        return QString();
    const auto address = ServerAddress::fromUri(db_->path());
    return QStringLiteral("服务器账簿 ") + (address ? address->displayName() : db_->path());
}

std::unique_ptr<Database> TfrmMain::openLastServer(const QString& address, bool* end)
{
    *end = false;
    const auto parts = ServerAddress::fromUri(address);
    if (parts && services_.secrets) {
        if (const auto password = services_.secrets->read(keyringKeyFor(*parts)))
            Database::setServerPassword(address, *password);
    }
    QString problem;
    try {
        return std::make_unique<Database>(address);
    } catch (const DbError& e) {
        problem = e.message();
    }
    // A password that is not kept anywhere is asked for in the connection
    // dialog, which starts on this server.
    if (const ServerFault fault = classifyConnectionError(problem);
        fault == ServerFault::PasswordNeeded || fault == ServerFault::PasswordWrong) {
        if (auto db = askForServer())
            return db;
    } else {
        const QString name = parts ? parts->displayName() : address;
        // What is wrong in the user's words; the server's own text only when nothing known matches.
        const QString said = parts ? serverFaultMessage(fault, *parts, fault == ServerFault::Other ? problem : QString()) : problem;
        if (!services_.messages->question(this, QStringLiteral("连接服务器账簿"),
                                          QStringLiteral("无法打开服务器账簿 %1：\n%2\n\n是否打开本机的数据文件？")
                                              .arg(name, said))) {
            *end = true;
            return nullptr;
        }
        // The server may be back tomorrow: it stays the book opened at start unless the user says otherwise.
        if (services_.messages->question(this, QStringLiteral("连接服务器账簿"),
                                         QStringLiteral("以后启动时仍先连接服务器账簿 %1 吗？\n\n"
                                                        "选“否”则以后启动时打开本机的数据文件（可随时用 账簿 → 连接服务器账簿… 再连接）。")
                                             .arg(name)))
            return nullptr;
    }
    connections_.setLastSource(QString());
    return nullptr;
}

std::unique_ptr<Database> TfrmMain::askForServer()
{
    MemorySecretStore none;
    SecretStore& secrets = services_.secrets ? *services_.secrets : static_cast<SecretStore&>(none);
    ServerConnectDialog dialog(*services_.messages, connections_, secrets, probeTheServer, this);
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    const QString address = dialog.address().uri();
    Database::setServerPassword(address, dialog.password());
    try {
        return std::make_unique<Database>(address);
    } catch (const DbError& e) {
        services_.messages->error(this, QStringLiteral("连接服务器账簿"), e.message());
        return nullptr;
    }
}

void TfrmMain::askNewServerPassword()
{
    if (!db_ || !db_->passwordRefused())
        return;
    const auto address = ServerAddress::fromUri(db_->path());
    if (!address)
        return;
    MemorySecretStore none;
    SecretStore& secrets = services_.secrets ? *services_.secrets : static_cast<SecretStore&>(none);
    ServerConnectDialog dialog(*services_.messages, connections_, secrets, probeTheServer, this);
    dialog.askNewPassword(*address);
    if (dialog.exec() == QDialog::Accepted)
        db_->reconnectWith(dialog.password());
    updateCaption();
}

void TfrmMain::connectServerBook()
{
    if (!endViewing())
        return;
    if (!myfrmClose())
        return;
    if (auto db = askForServer())
        switchTo(std::move(db));
}

void TfrmMain::openLocalDataFile()
{
    if (!endViewing())
        return;
    if (!db_ || !db_->onServer()) {
        services_.messages->show(this, QStringLiteral("本机数据文件已经打开：") + QDir::toNativeSeparators(files_.database()));
        return;
    }
    if (!myfrmClose())
        return;
    try {
        auto db = std::make_unique<Database>(files_.database());
        db->addMissingTables();
        db->addMissingIndexes();
        switchTo(std::move(db));
    } catch (const DbError& e) {
        services_.messages->error(this, QString(), e.message());
    }
}

QString TfrmMain::copyWithProgress(const QString& caption, const QString& from, const QString& to)
{
    const QStringList tables = db_->tables();
    QProgressDialog progress(QStringLiteral("正在复制……"), QStringLiteral("取消"), 0, int(tables.size()), this);
    progress.setObjectName(QStringLiteral("CopyProgress"));
    progress.setWindowTitle(caption);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    std::atomic<bool> cancelled = false;
    std::atomic<int> done = 0;
    QString failure;
    connect(&progress, &QProgressDialog::canceled, &progress, [&] { cancelled = true; });
    runOffThread([&] {
        try {
            copyDataSource(from, to, [&](const QString&) {
                // Abandoning the copy rolls its one transaction back: nothing of it stays.
                if (cancelled)
                    throw DbError(QStringLiteral("已取消，没有复制任何数据。"));
                ++done;
            });
        } catch (const DbError& e) {
            failure = e.message();
        } catch (const std::exception& e) {
            failure = QString::fromLocal8Bit(e.what());
        }
    }, [&] {
        progress.setValue(std::min(done.load(), progress.maximum() - 1));
        progress.setLabelText(QStringLiteral("正在复制数据表（%1/%2）……").arg(done.load()).arg(tables.size()));
    });
    return failure;
}

void TfrmMain::uploadToServer()
{
    if (!endViewing())
        return;
    if (!myfrmClose())
        return;
    if (db_->onServer()) {
        services_.messages->show(this, QStringLiteral("当前打开的是服务器账簿。请先“打开本机数据文件”，再把它上传到服务器。"));
        return;
    }
    MemorySecretStore none;
    SecretStore& secrets = services_.secrets ? *services_.secrets : static_cast<SecretStore&>(none);
    ServerConnectDialog dialog(*services_.messages, connections_, secrets, probeTheServer, this,
                             ServerConnectDialog::Purpose::UploadTarget);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const ServerAddress target = dialog.address();
    Database::setServerPassword(target.uri(), dialog.password());
    const QString failure = copyWithProgress(QStringLiteral("上传到服务器"), db_->path(), target.uri());
    if (!failure.isEmpty()) {
        services_.messages->error(this, QStringLiteral("上传到服务器"), QStringLiteral("上传失败：") + failure);
        return;
    }
    if (!services_.messages->question(this, QStringLiteral("上传到服务器"),
                                      QStringLiteral("数据文件的全部账簿已上传到服务器账簿 %1，并已核对无误。\n\n"
                                                     "是否现在改用服务器账簿？（本机数据文件保持不变）")
                                          .arg(target.displayName())))
        return;
    try {
        switchTo(std::make_unique<Database>(target.uri()));
    } catch (const DbError& e) {
        services_.messages->error(this, QString(), e.message());
    }
}

void TfrmMain::downloadToFile()
{
    if (!endViewing())
        return;
    if (!myfrmClose())
        return;
    if (!db_->onServer()) {
        services_.messages->show(this, QStringLiteral("当前打开的是本机数据文件。先“连接服务器账簿…”，再把服务器账簿下载到数据文件。"));
        return;
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString proposed = QDir(documents.isEmpty() ? QDir::homePath() : documents)
                                 .filePath(QStringLiteral("服务器账簿%1.hlx").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
    const QString target = services_.messages->saveFile(this, QStringLiteral("下载到数据文件"), QStringLiteral("数据文件|*.hlx"), proposed);
    if (target.isEmpty())
        return;
    if (QFileInfo(target).absoluteFilePath() == QFileInfo(files_.database()).absoluteFilePath()) {
        services_.messages->show(this, QStringLiteral("不能下载到本程序自己的数据文件，请另选文件名。"));
        return;
    }
    // A new data file only: what the user chose to replace goes once the copy is whole.
    const QString partial = target + QStringLiteral(".writing");
    QFile::remove(partial);
    const QString failure = copyWithProgress(QStringLiteral("下载到数据文件"), db_->path(), partial);
    if (failure.isEmpty() && ((QFile::exists(target) && !QFile::remove(target)) || !QFile::rename(partial, target))) {
        QFile::remove(partial);
        services_.messages->error(this, QStringLiteral("下载到数据文件"),
                                  QStringLiteral("无法写入文件：") + QDir::toNativeSeparators(target));
        return;
    }
    if (!failure.isEmpty()) {
        QFile::remove(partial);
        services_.messages->error(this, QStringLiteral("下载到数据文件"), QStringLiteral("下载失败：") + failure);
        return;
    }
    FileModes::setMode(target, FileModes::kPrivateFile);
    services_.messages->information(this, QStringLiteral("下载到数据文件"),
                                    QStringLiteral("服务器账簿的全部账簿已下载到数据文件，并已核对无误：\n") +
                                        QDir::toNativeSeparators(target));
}

void TfrmMain::switchTo(std::unique_ptr<Database> db)
{
    if (!state_.CurrentBookName.isEmpty())
        closeBook();
    useDatabase(std::move(db));
    connections_.setLastSource(db_->onServer() ? db_->path() : QString());
    mySum();
    run([this] { offerBooks(); });
}

void TfrmMain::offerBooks()
{
    openWindow(dm_->pickList(PickList::Books).isEmpty() ? QStringLiteral("TfrmNewBook") : QStringLiteral("TfrmOpenBook"));
}

bool TfrmMain::openFileGiven(const QString& file)
{
    const QFileInfo given(file);
    if (!given.isFile()) {
        services_.messages->show(this, QStringLiteral("文件不存在：") + QDir::toNativeSeparators(given.absoluteFilePath()));
        return false;
    }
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
        QTimer::singleShot(200, this, &TfrmMain::openHandedOverFile);
        return;
    }
    openFileGiven(std::exchange(handedOver_, QString()));
}

bool TfrmMain::viewBackup(const QString& file)
{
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
        if (t > 0 && d >= t) {
            progress.setLabelText(QStringLiteral("正在检查备份文件……"));
            progress.setValue(progress.maximum() - 1);
        } else if (t > 0) {
            progress.setLabelText(QStringLiteral("正在复制备份文件（%1 / %2）……").arg(dataSizeText(d), dataSizeText(t)));
            progress.setValue(int(d * (progress.maximum() - 1) / t));
        }
    });
    progress.reset();
    if (cancelled)
        return false;
    BackupService::openViewed(view);
    if (!view.db) {
        services_.messages->error(this, QString(), QStringLiteral("无法打开备份文件“%1”：\n%2").arg(shown, view.problems.join(u'\n')));
        return false;
    }
    myShow(false);
    state_.closeBook();
    if (!ownDb_)
        ownDb_ = std::move(db_);
    useDatabase(std::move(view.db));
    viewFolder_ = std::move(view.folder);
    viewed_ = file;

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
    if (viewed_.isEmpty())
        return true;
    if (!myfrmClose())
        return false;
    myShow(false);
    state_.closeBook();
    useDatabase(std::move(ownDb_));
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
    QString title = state_.CurrentBookName.isEmpty() ? kProgramTitle : state_.CurrentBookName;
    if (!viewed_.isEmpty())
        title += QStringLiteral("（只读备份：%1）").arg(QFileInfo(viewed_).fileName());
    QString source = sourceCaption();
    if (db_ && db_->connectionLost())
        source += QStringLiteral("（连接已断开，正在重新连接……）");
    setWindowTitle(source.isEmpty() ? title : title + QStringLiteral(" — ") + source);
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (shown_ || !db_)
        return;
    shown_ = true;
    FormShow();
}

void TfrmMain::FormShow()
{
    // The log-in usually computed the figures already.
    if (sums_ == 0 || dirty_)
        run([this] { mySum(); });
    panels_[1]->setText(dateLineText(QDate::fromString(state_.TodayText, QStringLiteral("yyyy-MM-dd"))));
    run([this] {
        BackupService(*dm_, files_.folder).loadAutomaticBackup();

        if (!hasDuePlans(*db_, state_.CurrentBookName, state_.TodayText))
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
    if (!endAtOnce_) {
        if (!services_.messages->question(this, QStringLiteral("确认退出"),
                                          QStringLiteral("确认要退出 Quorvel记账软件 吗？  ^_^  "))) {
            event->ignore();
            return;
        }
        // A consistent snapshot of the program's own data into Backup/; it fails silently.
        if (!viewed_.isEmpty()) {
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
    switch (run) {
    case MenuRun::NewBook: return [this] { newBook(); };
    case MenuRun::CloseBook: return [this] { closeBook(); };
    case MenuRun::ConnectServer: return [this] { connectServerBook(); };
    case MenuRun::OpenLocalFile: return [this] { openLocalDataFile(); };
    case MenuRun::UploadToServer: return [this] { uploadToServer(); };
    case MenuRun::DownloadToFile: return [this] { downloadToFile(); };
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
    return {};
}

void TfrmMain::buildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    QHash<QString, QMenu*> menus;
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
            Q_ASSERT(*row.window ? entry(QLatin1String(row.window)) != nullptr : bool(command(row.run)));
            std::function<void()> work = *row.window ? opens(QLatin1String(row.window), row.run) : command(row.run);
            connect(action, &QAction::triggered, this, [this, work = std::move(work)] { run(work); });
            break;
        }
        }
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
        a->setObjectName(QStringLiteral("ToolButton%1").arg(++n));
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
    return panel >= 1 && panel <= 3 ? panels_[panel - 1]->text() : QString();
}

// ---------------------------------------------------------------- the open book

void TfrmMain::myShow(bool flag)
{
    for (QAction* a : bookItems_)
        a->setVisible(flag);
    toolBar_->setEnabled(flag);
}

void TfrmMain::mySum()
{
    sumQueued_ = false;
    dirty_ = false;
    ++sums_;
    figures_ = db_ ? computeDashboard(*db_, state_.CurrentBookName, QDate::fromString(state_.TodayText, QStringLiteral("yyyy-MM-dd")))
                   : DashboardFigures{};
    dashboard_->setFigures(figures_);
    panels_[2]->setText(dashboardStatusText(figures_));
}

void TfrmMain::committed()
{
    // Figures follow the data whenever the dashboard is in sight; behind a
    // working window they wait until it closes.
    dirty_ = true;
    if (working_->anyOpen() || sumQueued_)
        return;
    sumQueued_ = true;
    QTimer::singleShot(0, this, [this] {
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
    endAtOnce_ = true;
    close();
}

void TfrmMain::newBook()
{
    if (!myfrmClose())
        return;
    openWindow(!dm_->pickList(PickList::Books).isEmpty() ? QStringLiteral("TfrmNewBook1")
                                                                   : QStringLiteral("TfrmNewBook"));
}

// ---------------------------------------------------------------- windows

const WindowEntry* TfrmMain::entry(const QString& name) const
{
    for (const WindowEntry& e : windows_)
        if (e.name == name)
            return &e;
    return nullptr;
}

bool TfrmMain::openWindow(const QString& name, const std::function<void(QWidget*)>& prepare)
{
    const WindowEntry* e = entry(name);
    if (!e || !e->create || !db_)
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
        delete w.data();
        if (dirty_ || (refresh && sums_ == before))
            mySum();
        return true;
    }
    case WindowKind::Action: {
        const int before = sums_;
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
    if (!pages.home.isEmpty())
        services_.desktop->openUrl(QUrl(pages.home));
}

void TfrmMain::update()
{
    if (!myfrmClose())
        return;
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
