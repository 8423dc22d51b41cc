#include "app/main_window.h"

#include "app/dashboard_widget.h"
#include "app/help_window.h"
#include "app/single_instance.h"
#include "books/backup_service.h"
#include "data/data_services.h"
#include "data/database.h"
#include "plans/due_plans.h"
#include "ui/action_guard.h"
#include "ui/desktop_service.h"
#include "ui/figure_label.h"
#include "ui/message_service.h"
#include "ui/pick_boxes.h"
#include "ui/sound_player.h"
#include "ui/working_windows.h"

#include <QCloseEvent>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

static void initShellResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(shell);
        return true;
    }();
    Q_UNUSED(done);
}

namespace {

const QString kVersion = QStringLiteral("5.3.0.5");

// Desktop calculators, the first one installed is started.
const char* const kCalculators[] = {"gnome-calculator", "kcalc", "galculator", "qalculate-gtk", "xcalc"};

} // namespace

TfrmMain::TfrmMain(const QString& folder, Services services, WindowTable windows, QWidget* parent)
    : QMainWindow(parent), files_{folder}, services_(services), windows_(std::move(windows))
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
    ctx_.main = this;

    stack_ = new QStackedWidget(this);
    dashboard_ = new DashboardWidget(stack_);
    mdi_ = new QMdiArea(stack_);
    mdi_->setObjectName(QStringLiteral("MdiArea"));
    stack_->addWidget(dashboard_);
    stack_->addWidget(mdi_);
    setCentralWidget(stack_);
    connect(dashboard_, &DashboardWidget::pictureClicked, this,
            [this](DashboardWidget::Item item) { dashboardClicked(int(item)); });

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
    if (lock.tryLock())
        return true;
    messages.warning(nullptr, QStringLiteral("警告"), QStringLiteral("Quorvel 已经打开了！"));
    return false;
}

// ---------------------------------------------------------------- start and end

bool TfrmMain::FormCreate()
{
    state_.TodayText = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));

    if (!QFileInfo(files_.database()).isFile()) {
        services_.messages->show(this, QStringLiteral("Quorvel 的 数据库文件 不存在，请尽快与我们联系！"));
        const WebPages pages = WebPages::load(files_);
        if (!pages.product.isEmpty())
            services_.desktop->openUrl(QUrl(pages.product));
        return false;
    }
    try {
        db_ = std::make_unique<Database>(files_.database());
    } catch (const DbError& e) {
        services_.messages->error(this, QString(), e.message());
        return false;
    }
    dm_ = std::make_unique<TfrmDM>(*db_, state_);
    boxes_ = std::make_unique<PickBoxes>(*dm_);
    ctx_.db = db_.get();
    ctx_.dm = dm_.get();
    ctx_.boxes = boxes_.get();
    connect(db_.get(), &Database::committed, this, &TfrmMain::committed);

    state_.VersionText = kVersion;
    myShow(false);

    run([this] {
        if (!dm_->pickList(PickList::Books).isEmpty())
            openWindow(QStringLiteral("TfrmOpenBook"));
        else
            openWindow(QStringLiteral("TfrmNewBook"));
    });

    updaterHousekeeping(files_);
    ensureBackupFolder(files_);
    if (const QScreen* screen = QGuiApplication::primaryScreen(); screen && screen->geometry().height() < 630)
        setWindowState(windowState() | Qt::WindowMaximized);
    return true;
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
        // A consistent snapshot into Backup/; it fails silently.
        if (dm_)
            BackupService(*dm_, files_.folder).backupOnExit();
    }
    event->accept();
}

// ---------------------------------------------------------------- menus

QAction* TfrmMain::addItem(QMenu* menu, const char* objectName, const QString& caption, std::function<void()> run,
                           const QKeySequence& shortcut)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QLatin1String(objectName));
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this, [this, run = std::move(run)] { this->run(run); });
    return action;
}

void TfrmMain::run(const std::function<void()>& action)
{
    guardAction(*services_.messages, this, action);
}

std::function<void()> TfrmMain::opens(const QString& window)
{
    return [this, window] {
        if (myfrmClose())
            openWindow(window);
    };
}

std::function<void()> TfrmMain::guardedOpens(const QString& window)
{
    return [this, window] {
        if (myfrmClose() && myCheckF() && myCheckA())
            openWindow(window);
    };
}

std::function<void()> TfrmMain::opensWithBook(const QString& window)
{
    return [this, window] {
        if (myfrmClose() && state_.bookOpen())
            openWindow(window);
    };
}

void TfrmMain::buildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    auto menu = [this, bar](const char* name, const QString& caption, bool dependsOnBook) {
        QMenu* m = bar->addMenu(caption);
        m->setObjectName(QLatin1String(name));
        if (dependsOnBook)
            bookMenus_ << m;
        return m;
    };
    auto submenu = [](QMenu* parent, const char* name, const QString& caption) {
        QMenu* m = parent->addMenu(caption);
        m->setObjectName(QLatin1String(name));
        m->menuAction()->setObjectName(QLatin1String(name) + QStringLiteral("Item"));
        return m;
    };
    auto separator = [](QMenu* m, const char* name) {
        QAction* s = m->addSeparator();
        s->setObjectName(QLatin1String(name));
        return s;
    };

    // 账簿
    QMenu* book = menu("MenuBook", QStringLiteral("账簿【&Z】"), false);
    addItem(book, "ActNewBook", QStringLiteral("新建账簿 &N"), [this] { newBook(); });
    addItem(book, "ActOpenBook", QStringLiteral("打开账簿 &O"), opens(QStringLiteral("TfrmOpenBook")));
    bookItems_ << addItem(book, "ActCloseBook", QStringLiteral("关闭账簿 &C"), [this] { closeBook(); });
    bookItems_ << separator(book, "SepBook1");
    bookItems_ << addItem(book, "ActBookManage", QStringLiteral("账簿管理 &B"), opens(QStringLiteral("TfrmB_Manage")));
    bookItems_ << addItem(book, "ActChangePass", QStringLiteral("修改密码 &S"), opens(QStringLiteral("TfrmChangePass")));
    bookItems_ << separator(book, "SepBook2");
    bookItems_ << addItem(book, "ActPrintSetup", QStringLiteral("打印设置 &P"), [this] {
        if (myfrmClose())
            services_.desktop->printerSetup(this);
    });
    bookItems_ << separator(book, "SepBook3");
    bookItems_ << addItem(book, "ActBackup", QStringLiteral("备份数据 &D"), opens(QStringLiteral("TfrmBackup")));
    bookItems_ << addItem(book, "ActRecover", QStringLiteral("数据恢复 &R"), opens(QStringLiteral("TfrmRecover")));
    separator(book, "SepBook4");
    addItem(book, "ActExit", QStringLiteral("退出 &X"), [this] { close(); });

    // 基础设置
    QMenu* base = menu("MenuBase", QStringLiteral("基础设置【&B】"), true);
    addItem(base, "ActFamily", QStringLiteral("家庭成员 &F"), opens(QStringLiteral("TfrmFamily")));
    addItem(base, "ActContacts", QStringLiteral("往来人员 &P"), opens(QStringLiteral("TfrmP_Manage")));
    separator(base, "SepBase1");
    addItem(base, "ActAccounts", QStringLiteral("账户管理 &A"), opens(QStringLiteral("TfrmA_Manage")));
    separator(base, "SepBase2");
    addItem(base, "ActIncomeTypes", QStringLiteral("收入类别 &I"), opens(QStringLiteral("TfrmIn_Manage")));
    addItem(base, "ActExpenseTypes", QStringLiteral("支出类别 &O"), opens(QStringLiteral("TfrmOut_Manage")));
    addItem(base, "ActInvestTypes", QStringLiteral("投资分类 &T"), opens(QStringLiteral("TfrmT_Manage")));
    separator(base, "SepBase3");
    addItem(base, "ActWarn", QStringLiteral("提醒设置 &W"), opens(QStringLiteral("TfrmUWarn")));
    separator(base, "SepBase4");
    addItem(base, "ActSortOrder", QStringLiteral("排序设置 &X"), opens(QStringLiteral("TfrmSZ_PX")));
    addItem(base, "ActDefaults", QStringLiteral("默认项设置 &M"), opens(QStringLiteral("TfrmMRX")));

    // 记账
    QMenu* entry = menu("MenuEntry", QStringLiteral("记账【&W】"), true);
    addItem(entry, "ActIncome", QStringLiteral("收入 &I"), guardedOpens(QStringLiteral("TfrmInTable")),
            QKeySequence(Qt::CTRL | Qt::Key_I));
    addItem(entry, "ActExpense", QStringLiteral("支出 &O"), guardedOpens(QStringLiteral("TfrmOutTable")),
            QKeySequence(Qt::CTRL | Qt::Key_O));
    separator(entry, "SepEntry1");
    addItem(entry, "ActTransfer", QStringLiteral("账户转账 &A"), guardedOpens(QStringLiteral("TfrmChangeT")),
            QKeySequence(Qt::CTRL | Qt::Key_A));
    separator(entry, "SepEntry2");
    addItem(entry, "ActBorrow", QStringLiteral("债务 &B"), guardedOpens(QStringLiteral("TfrmBorrow")),
            QKeySequence(Qt::CTRL | Qt::Key_B));
    addItem(entry, "ActDebt", QStringLiteral("债权 &D"), guardedOpens(QStringLiteral("TfrmDebt")),
            QKeySequence(Qt::CTRL | Qt::Key_D));
    separator(entry, "SepEntry3");
    addItem(entry, "ActTZ", QStringLiteral("投资 &T"), guardedOpens(QStringLiteral("TfrmTZ")),
            QKeySequence(Qt::CTRL | Qt::Key_T));

    // 计划
    QMenu* plan = menu("MenuPlan", QStringLiteral("计划【&P】"), true);
    addItem(plan, "ActPlanNew", QStringLiteral("新建计划 &N"), guardedOpens(QStringLiteral("TfrmPlan_New")));
    separator(plan, "SepPlan1");
    addItem(plan, "ActPlanView", QStringLiteral("查看计划 &V"), opens(QStringLiteral("TfrmPlan_V")));
    addItem(plan, "ActPlanRun", QStringLiteral("执行计划 &M"), opens(QStringLiteral("TfrmPlan_EX")));
    separator(plan, "SepPlan2");
    addItem(plan, "ActPlanToday", QStringLiteral("今日计划 &D"), opens(QStringLiteral("TfrmPlan_Now")));

    // 导入
    QMenu* import = menu("MenuImport", QStringLiteral("导入【&D】"), true);
    addItem(import, "ActImportIn", QStringLiteral("收入导入 &I"), opens(QStringLiteral("TfrmD_In")));
    addItem(import, "ActImportOut", QStringLiteral("支出导入 &O"), opens(QStringLiteral("TfrmD_Out")));
    separator(import, "SepImport1");
    addItem(import, "ActImportA", QStringLiteral("账户转账导入 &A"), opens(QStringLiteral("TfrmD_A")));
    separator(import, "SepImport2");
    addItem(import, "ActImportB", QStringLiteral("债务导入 &B"), opens(QStringLiteral("TfrmD_B")));
    addItem(import, "ActImportD", QStringLiteral("债权导入 &D"), opens(QStringLiteral("TfrmD_D")));
    separator(import, "SepImport3");
    addItem(import, "ActImportT", QStringLiteral("投资导入 &T"), opens(QStringLiteral("TfrmD_T")));

    // 报表中心
    QMenu* report = menu("MenuReport", QStringLiteral("报表中心【&R】"), true);
    addItem(report, "ActAccountQuery", QStringLiteral("账户查询 &X"), opens(QStringLiteral("TfrmA_Q")));
    separator(report, "SepReport1");
    QMenu* sz = submenu(report, "MenuSZ", QStringLiteral("收支报表 &F"));
    addItem(sz, "ActMonthReport", QStringLiteral("月报表 &M"), opens(QStringLiteral("TfrmSZ_M")));
    addItem(sz, "ActYearReport", QStringLiteral("年报表 &Y"), opens(QStringLiteral("TfrmSZ_Y")));
    addItem(report, "ActStats", QStringLiteral("收支统计表 &R"), opens(QStringLiteral("TfrmPage1")));
    QMenu* analysis = submenu(report, "MenuAnalysis", QStringLiteral("收支分析 &E"));
    addItem(analysis, "ActIncomeAnalysis", QStringLiteral("收入分析 &I"), opens(QStringLiteral("TfrmE_I")));
    addItem(analysis, "ActExpenseAnalysis", QStringLiteral("支出分析 &Q"), opens(QStringLiteral("TfrmE_O")));
    addItem(report, "ActDebtStats", QStringLiteral("债务债权统计表 &Z"), opens(QStringLiteral("TfrmPage2")));
    separator(report, "SepReport2");
    addItem(report, "ActQueryIn", QStringLiteral("收入查询 &I"), opens(QStringLiteral("TfrmP_In")));
    addItem(report, "ActQueryOut", QStringLiteral("支出查询 &O"), opens(QStringLiteral("TfrmP_Out")));
    addItem(report, "ActQueryA", QStringLiteral("转账查询 &A"), opens(QStringLiteral("TfrmP_A")));
    addItem(report, "ActQueryB", QStringLiteral("债务查询 &B"), opensWithBook(QStringLiteral("TfrmP_B")));
    addItem(report, "ActQueryD", QStringLiteral("债权查询 &D"), opensWithBook(QStringLiteral("TfrmP_D")));
    addItem(report, "ActQueryT", QStringLiteral("投资查询 &T"), opensWithBook(QStringLiteral("TfrmTZ_Qu")));
    separator(report, "SepReport3");
    addItem(report, "ActRecordsB", QStringLiteral("还债记录查询 &H"), opens(QStringLiteral("TfrmBR_Q")));
    addItem(report, "ActRecordsD", QStringLiteral("收债记录查询 &S"), opens(QStringLiteral("TfrmDR_Q")));
    addItem(report, "ActRecordsT", QStringLiteral("收益记录查询 &Y"), opens(QStringLiteral("TfrmTR_Q")));
    separator(report, "SepReport4");
    QMenu* inMonth = submenu(report, "MenuInMonth", QStringLiteral("收入月报表 &C"));
    addItem(inMonth, "N41", QStringLiteral("按收入类别 &T"), opens(QStringLiteral("N41")));
    addItem(inMonth, "N45", QStringLiteral("按账户名称 &A"), opens(QStringLiteral("N45")));
    addItem(inMonth, "N42", QStringLiteral("按家庭成员 &F"), opens(QStringLiteral("N42")));
    QMenu* outMonth = submenu(report, "MenuOutMonth", QStringLiteral("支出月报表 &G"));
    addItem(outMonth, "N46", QStringLiteral("按支出类别 &T"), opens(QStringLiteral("N46")));
    addItem(outMonth, "N47", QStringLiteral("按账户名称 &A"), opens(QStringLiteral("N47")));
    addItem(outMonth, "N48", QStringLiteral("按家庭成员 &F"), opens(QStringLiteral("N48")));
    separator(report, "SepReport5");
    addItem(report, "ActJournal", QStringLiteral("资金流动日志 &L"), opens(QStringLiteral("TfrmPage3")));

    // 工具
    QMenu* tools = menu("MenuTools", QStringLiteral("工具【&T】"), true);
    addItem(tools, "ActCalculator", QStringLiteral("计算器 &P"), [this] { calculator(); });
    separator(tools, "SepTools1");
    addItem(tools, "ActSound", QStringLiteral("提醒声音设置 &S"), opens(QStringLiteral("TfrmSound")));
    separator(tools, "SepTools2");
    addItem(tools, "ActNoteNew", QStringLiteral("记事录入 &I"), opens(QStringLiteral("TfrmUThing_In")));
    addItem(tools, "ActNoteQuery", QStringLiteral("记事查询 &Q"), opens(QStringLiteral("TfrmUThing_Q")));

    // 帮助
    QMenu* helpMenu = menu("MenuHelp", QStringLiteral("帮助【&H】"), false);
    addItem(helpMenu, "ActHelp", QStringLiteral("帮助 &H"), [this] { help(); });
    addItem(helpMenu, "ActWebsite", QStringLiteral("Quorvel网站 &W"), [this] { website(); });
    separator(helpMenu, "SepHelp1");
    addItem(helpMenu, "ActUpdate", QStringLiteral("软件升级 &U"), [this] { update(); });
    separator(helpMenu, "SepHelp2");
    addItem(helpMenu, "ActAbout", QStringLiteral("关于... &A"), opens(QStringLiteral("TfrmAbout")));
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

QString TfrmMain::statusText(int panel) const
{
    return panel >= 1 && panel <= 3 ? panels_[panel - 1]->text() : QString();
}

// ---------------------------------------------------------------- the open book

void TfrmMain::myShow(bool flag)
{
    for (QAction* a : bookItems_)
        a->setVisible(flag);
    for (QMenu* m : bookMenus_)
        m->menuAction()->setVisible(flag);
    toolBar_->setEnabled(flag);
}

void TfrmMain::mySum()
{
    sumQueued_ = false;
    dirty_ = false;
    figures_ = db_ ? computeDashboard(*db_, state_.CurrentBookName) : DashboardFigures{};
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

void TfrmMain::bookOpened()
{
    setWindowTitle(state_.CurrentBookName);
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
        if (auto* dialog = qobject_cast<QDialog*>(w.data()))
            dialog->exec();
        delete w.data();
        if (refresh || dirty_)
            mySum();
        return true;
    }
    case WindowKind::Action:
        e->create(ctx_);
        if (refresh)
            mySum();
        return true;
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
    if (dm_->hasAny(NameList::Family))
        return true;
    myfrmClose();
    openWindow(QStringLiteral("TfrmFamily"));
    services_.messages->show(this, QStringLiteral("您还没有录入 家庭成员，请先录入 家庭成员！"));
    return false;
}

bool TfrmMain::myCheckA()
{
    if (dm_->hasAny(NameList::Account))
        return true;
    myfrmClose();
    openWindow(QStringLiteral("TfrmA_Manage"));
    services_.messages->show(this, QStringLiteral("您还没有录入 账户名称，请先录入 账户名称！"));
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
        case DashboardWidget::Item::Debts: opensWithBook(QStringLiteral("TfrmP_B"))(); break;
        case DashboardWidget::Item::Claims: opensWithBook(QStringLiteral("TfrmP_D"))(); break;
        case DashboardWidget::Item::Investments: opensWithBook(QStringLiteral("TfrmTZ_Qu"))(); break;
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
