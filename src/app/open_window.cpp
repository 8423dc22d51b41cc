// The windows of the program by name: each entry says what kind of window it
// is, what happens when it is opened again, and how it is made, e.g.
//   {"TfrmInTable", Working, Refresh, [](AppContext& c) -> QWidget* { return new EntryWindow(c, EntryKind::Income); }},

#include "app/open_window.h"

#include "alerts/alert_settings_window.h"
#include "alerts/sound_dialog.h"
#include "app/about_dialog.h"
#include "budgets/budget_report_window.h"
#include "budgets/budget_window.h"
#include "books/backup_dialog.h"
#include "books/book_check_dialog.h"
#include "books/book_manage_window.h"
#include "books/change_password_dialog.h"
#include "books/open_book_dialog.h"
#include "bookkeeping/entry_window.h"
#include "books/new_book_dialog.h"
#include "import/bill_import_dialog.h"
#include "import/import_dialog.h"
#include "masterdata/account_window.h"
#include "masterdata/name_list_window.h"
#include "masterdata/preferences_dialog.h"
#include "notes/note_dialog.h"
#include "notes/note_query_window.h"
#include "plans/plan_list_window.h"
#include "plans/plan_new_dialog.h"
#include "reports/account_query_window.h"
#include "reports/analysis_window.h"
#include "reports/cross_table_window.h"
#include "reports/period_report_window.h"
#include "reports/statistics_window.h"
#include "bookkeeping/journal_window.h"
#include "reports/result_list_window.h"
#include "ui/app_context.h"
#include "web/phone_dialog.h"

namespace {

// Short names so each table row reads as name, kind, a flag and the factory. Working, Dialog and
// Action are the three window kinds the rows below use.
constexpr WindowKind Working = WindowKind::Working;
constexpr WindowKind Dialog = WindowKind::Dialog;
constexpr WindowKind Action = WindowKind::Action;
// Refresh and Keep fill each row's boolean about what happens when that window is opened again:
// Refresh sets it true, Keep sets it false.
constexpr bool Refresh = true;
constexpr bool Keep = false;

// A result or record list made from its descriptor.
std::function<QWidget*(AppContext&)> resultList(const char* name)
{
    // Only the pointer `name` is captured. The descriptor is looked up and dereferenced each time
    // a window is made, not when the table is built. Every name passed here must therefore have a
    // descriptor, and the pointer must outlive the table. The callers below pass string literals,
    // which last for the whole program.
    return [name](AppContext& c) -> QWidget* { return new ResultListWindow(c, *resultListDescriptor(QString::fromLatin1(name))); };
}

// An import dialog made from its row.
std::function<QWidget*(AppContext&)> importDialog(const char* name)
{
    // Works the same way as resultList: the import kind's row is looked up by the raw name when
    // the dialog is made, and the result is dereferenced. Each name given here needs a row.
    return [name](AppContext& c) -> QWidget* { return new ImportDialog(c, *importKindInfo(name)); };
}

} // namespace

// Builds a new table on each call, factories included, but runs none of them. The order is fixed:
// working windows first, then dialogs, then one Action row per cross table.
// workingWindowCloseOrder reads the first group back in this order.
WindowTable programWindows()
{
    // Rows are aggregates of name, kind, reopen flag and a factory taking the AppContext.
    // Factories return a new widget, or nullptr for rows that only act.
    WindowTable table = {
        // Working windows, in close order.
        {"TfrmInTable", Working, Refresh, [](AppContext& c) -> QWidget* { return new EntryWindow(c, EntryKind::Income); }},
        {"TfrmOutTable", Working, Refresh, [](AppContext& c) -> QWidget* { return new EntryWindow(c, EntryKind::Expense); }},
        {"TfrmChangeT", Working, Refresh, [](AppContext& c) -> QWidget* { return new EntryWindow(c, EntryKind::Transfer); }},
        {"TfrmBorrow", Working, Refresh, [](AppContext& c) -> QWidget* { return new EntryWindow(c, EntryKind::Debt); }},
        {"TfrmDebt", Working, Refresh, [](AppContext& c) -> QWidget* { return new EntryWindow(c, EntryKind::Claim); }},
        {"TfrmTZ", Working, Refresh, [](AppContext& c) -> QWidget* { return new EntryWindow(c, EntryKind::Investment); }},
        {"TfrmPlan_V", Working, Keep, [](AppContext& c) -> QWidget* { return new PlanListWindow(c, planViewOptions()); }},
        {"TfrmPlan_EX", Working, Refresh, [](AppContext& c) -> QWidget* { return new PlanListWindow(c, planExecuteOptions()); }},
        {"TfrmPage1", Working, Keep, [](AppContext& c) -> QWidget* { return new TfrmPage1(c); }},
        {"TfrmPage2", Working, Keep, [](AppContext& c) -> QWidget* { return new TfrmPage2(c); }},
        {"TfrmFamily", Working, Keep, [](AppContext& c) -> QWidget* { return new NameListWindow(c, NameKind::Family); }},
        {"TfrmA_Manage", Working, Refresh, [](AppContext& c) -> QWidget* { return new AccountWindow(c); }},
        {"TfrmIn_Manage", Working, Keep, [](AppContext& c) -> QWidget* { return new NameListWindow(c, NameKind::Income); }},
        {"TfrmOut_Manage", Working, Keep, [](AppContext& c) -> QWidget* { return new NameListWindow(c, NameKind::Expense); }},
        {"TfrmT_Manage", Working, Keep, [](AppContext& c) -> QWidget* { return new NameListWindow(c, NameKind::Investment); }},
        {"TfrmB_Manage", Working, Keep, [](AppContext& c) -> QWidget* { return new TfrmB_Manage(c, userLoginTokens()); }},
        {"TfrmP_In", Working, Keep, resultList("TfrmP_In")},
        {"TfrmP_Out", Working, Keep, resultList("TfrmP_Out")},
        {"TfrmP_A", Working, Keep, resultList("TfrmP_A")},
        {"TfrmP_B", Working, Keep, resultList("TfrmP_B")},
        {"TfrmP_D", Working, Keep, resultList("TfrmP_D")},
        {"TfrmE_I", Working, Keep, [](AppContext& c) -> QWidget* { return new AnalysisWindow(c, EntryKind::Income); }},
        {"TfrmE_O", Working, Keep, [](AppContext& c) -> QWidget* { return new AnalysisWindow(c, EntryKind::Expense); }},
        {"TfrmSZ_M", Working, Keep, [](AppContext& c) -> QWidget* { return new PeriodReportWindow(c, PeriodKind::Month); }},
        {"TfrmSZ_Y", Working, Keep, [](AppContext& c) -> QWidget* { return new PeriodReportWindow(c, PeriodKind::Year); }},
        {"TfrmBR_Q", Working, Keep, resultList("TfrmBR_Q")},
        {"TfrmDR_Q", Working, Keep, resultList("TfrmDR_Q")},
        {"TfrmTZ_Qu", Working, Keep, resultList("TfrmTZ_Qu")},
        {"TfrmTR_Q", Working, Keep, resultList("TfrmTR_Q")},
        {"TfrmPage3", Working, Keep, [](AppContext& c) -> QWidget* { return new JournalWindow(c); }},
        {"TfrmA_Q", Working, Keep, [](AppContext& c) -> QWidget* { return new TfrmA_Q(c); }},
        {"TfrmUWarn", Working, Keep, [](AppContext& c) -> QWidget* { return new TfrmUWarn(c); }},
        {"TfrmP_Manage", Working, Keep, [](AppContext& c) -> QWidget* { return new NameListWindow(c, NameKind::Contact); }},
        {"TfrmUThing_Q", Working, Keep, [](AppContext& c) -> QWidget* { return new TfrmUThing_Q(c); }},
        {"TfrmBudget", Working, Refresh, [](AppContext& c) -> QWidget* { return new BudgetWindow(c); }},
        {"TfrmBudget_R", Working, Keep, [](AppContext& c) -> QWidget* { return new BudgetReportWindow(c); }},

        // Dialogs.
        {"TfrmNewBook", Dialog, Refresh, [](AppContext& c) -> QWidget* { return new NewBookDialog(c, NewBookDialog::FirstBook); }},
        {"TfrmNewBook1", Dialog, Refresh, [](AppContext& c) -> QWidget* { return new NewBookDialog(c, NewBookDialog::FurtherBook); }},
        {"TfrmOpenBook", Dialog, Refresh, [](AppContext& c) -> QWidget* { return new TfrmOpenBook(c, userLoginTokens()); }},
        {"TfrmChangePass", Dialog, Keep, [](AppContext& c) -> QWidget* { return new TfrmChangePass(c, userLoginTokens()); }},
        {"TfrmBackup", Dialog, Keep, [](AppContext& c) -> QWidget* { return new TfrmBackup(c); }},
        {"TfrmRecover", Dialog, Refresh, [](AppContext& c) -> QWidget* { return new TfrmRecover(c); }},
        {"TfrmSZ_PX", Dialog, Keep, [](AppContext& c) -> QWidget* { return new TfrmSZ_PX(c); }},
        {"TfrmMRX", Dialog, Keep, [](AppContext& c) -> QWidget* { return new TfrmMRX(c); }},
        {"TfrmPlan_New", Dialog, Keep, [](AppContext& c) -> QWidget* { return new TfrmPlan_New(c); }},
        {"TfrmPlan_Now", Dialog, Refresh, [](AppContext& c) -> QWidget* { return new TfrmPlan_Now(c); }},
        {"TfrmD_In", Dialog, Refresh, importDialog("TfrmD_In")},
        {"TfrmD_Out", Dialog, Refresh, importDialog("TfrmD_Out")},
        {"TfrmD_A", Dialog, Refresh, importDialog("TfrmD_A")},
        {"TfrmD_B", Dialog, Refresh, importDialog("TfrmD_B")},
        {"TfrmD_D", Dialog, Refresh, importDialog("TfrmD_D")},
        {"TfrmD_T", Dialog, Refresh, importDialog("TfrmD_T")},
        {"BillImportDialog", Dialog, Refresh, [](AppContext& c) -> QWidget* { return new BillImportDialog(c); }},
        {"UndoBillImport", Action, Refresh, [](AppContext& c) -> QWidget* {
             // Action rows do their work inside the factory and return nullptr, so there is no
             // window to show. Here the last bill import is undone, and the shell widget from the
             // context is passed along for whatever the undo shows.
             undoLastBillImport(c, c.shellWidget());
             // Returning nullptr is what separates this row from a window factory. Its kind is
             // Action.
             return nullptr;
         }},
        {"TfrmSound", Dialog, Keep, [](AppContext& c) -> QWidget* { return new TfrmSound(c); }},
        {"TfrmUThing_In", Dialog, Keep, [](AppContext& c) -> QWidget* { return new TfrmUThing_In(c); }},
        {"BookCheckDialog", Dialog, Keep, [](AppContext& c) -> QWidget* { return new BookCheckDialog(c); }},
        {"TfrmAbout", Dialog, Keep, [](AppContext& c) -> QWidget* { return new TfrmAbout(c); }},
        {"PhoneDialog", Dialog, Keep, [](AppContext& c) -> QWidget* { return new PhoneDialog(c); }},

        // Monthly category reports: written straight into a workbook.
    };
    // Appends one Action row per crossTables() entry, named by the entry's handler string. With
    // Keep, the flag is false for all of them. The factory captures the entry itself rather than a
    // copy.
    for (const CrossTableInfo& info : crossTables())
        table.push_back({info.handler, Action, Keep, [&info](AppContext& c) -> QWidget* {
                             // The report runs inside the factory, like UndoBillImport, with the
                             // shell widget from the context.
                             runCrossTableReport(c, info, c.shellWidget());
                             // No widget results, in line with the other Action row.
                             return nullptr;
                         }});
    // Returned by value. Each caller gets its own table and its own factory objects.
    return table;
}

// Derived from programWindows rather than kept as a second list, so a new Working row lands in the
// close order at its table position. For example, TfrmInTable comes first, TfrmOutTable second,
// and TfrmBudget_R last, while dialog and action rows are skipped.
QStringList workingWindowCloseOrder()
{
    // Filled fresh on each call. Its length equals the number of Working rows in the table.
    QStringList order;
    // Walks the rows in table order and keeps only the names of Working rows. Building the table
    // does not create any window, because the factories are not called here.
    for (const WindowEntry& e : programWindows())
        if (e.kind == WindowKind::Working)
            order << e.name;
    // Returned by value in close order, with no duplicates as long as the table has none.
    return order;
}

namespace {

// Names the needsBook flag at call sites, so a bare `true` does not appear in the menu rows.
constexpr bool BookOnly = true;   // hidden while no book is open

// A top-level menu has an empty parent, no window and no shortcut. Its needsBook flag decides
// whether the whole menu needs an open book. MenuBook and MenuHelp leave it false, and the other
// menus pass BookOnly.
MenuRow menu(const char* object, const char* caption, bool needsBook = false)
{
    // The run is filled with Open only because the aggregate needs a value there.
    return {MenuRowKind::Menu, "", object, caption, MenuRun::Open, "", Qt::Key_unknown, needsBook};
}

// Only the first four members are given. The rest, including run, window, shortcut and needsBook,
// keep MenuRow's default member values.
MenuRow submenu(const char* parent, const char* object, const char* caption)
{
    // The parent is the object name of the menu it hangs in. For example, MenuSZ sits in
    // MenuReport, and its items name MenuSZ as their parent.
    return {MenuRowKind::Submenu, parent, object, caption};
}

// Separators carry an object name and their own needsBook flag, so they can be hidden along with
// the items around them. In MenuBook, SepBook1 to SepBook3 are BookOnly, while SepBookSource and
// SepBook4 are not.
MenuRow separator(const char* parent, const char* object, bool needsBook = false)
{
    // As with menu, the run, window and shortcut are filler values.
    return {MenuRowKind::Separator, parent, object, "", MenuRun::Open, "", Qt::Key_unknown, needsBook};
}

// The full item row that opens, command and booking all build through. Only booking passes a real
// shortcut; the other helpers pass Qt::Key_unknown.
MenuRow item(const char* parent, const char* object, const char* caption, MenuRun run, const char* window = "",
             QKeyCombination shortcut = Qt::Key_unknown, bool needsBook = false)
{
    // Field order follows MenuRow: kind, parent, object, caption, run, window, shortcut,
    // needsBook.
    return {MenuRowKind::Item, parent, object, caption, run, window, shortcut, needsBook};
}

// An item that opens a row of programWindows by its name. For example, ActBackup opens the dialog
// row TfrmBackup, and N41 opens a cross-table row whose handler is named N41.
MenuRow opens(const char* parent, const char* object, const char* caption, const char* window, bool needsBook = false)
{
    // The run is fixed to Open, with no shortcut.
    return item(parent, object, caption, MenuRun::Open, window, Qt::Key_unknown, needsBook);
}

// An item with no window name. The run value alone selects which of the main window's own commands
// runs, for example NewBook, Exit or Calculator.
MenuRow command(const char* parent, const char* object, const char* caption, MenuRun run, bool needsBook = false)
{
    // The window is left empty, because the command is chosen by the run value, not by name.
    return item(parent, object, caption, run, "", Qt::Key_unknown, needsBook);
}

// A booking: the guards first, and a Ctrl shortcut.
MenuRow booking(const char* object, const char* caption, const char* window, Qt::Key key)
{
    return item("MenuEntry", object, caption, MenuRun::Guarded, window, Qt::CTRL | key);
}

} // namespace

// Rows come in menu order, each parent menu or submenu before the items that name it. Window
// strings must match names in programWindows. Within MenuBook, which shows without a book,
// book-dependent items and separators carry BookOnly one by one. Items in the BookOnly menus carry
// no flag of their own.
MenuTable programMenus()
{
    using enum MenuRun;
    // Through `using enum MenuRun`, the run values appear bare: NewBook, CloseBook, Guarded,
    // WithBook and the rest. Guarded is used for the bookings and ActPlanNew, and WithBook for
    // ActQueryB, ActQueryD and ActQueryT.
    return {
        menu("MenuBook", "账簿【&Z】"),
        command("MenuBook", "ActNewBook", "新建账簿 &N", NewBook),
        opens("MenuBook", "ActOpenBook", "打开账簿 &O", "TfrmOpenBook"),
        command("MenuBook", "ActCloseBook", "关闭账簿 &C", CloseBook, BookOnly),
        separator("MenuBook", "SepBookSource"),
        command("MenuBook", "ActConnectServer", "连接服务器账簿… &V", ConnectServer),
        command("MenuBook", "ActOpenLocalFile", "打开本机数据文件 &L", OpenLocalFile),
        separator("MenuBook", "SepBook1", BookOnly),
        opens("MenuBook", "ActBookManage", "账簿管理 &B", "TfrmB_Manage", BookOnly),
        opens("MenuBook", "ActChangePass", "修改密码 &S", "TfrmChangePass", BookOnly),
        separator("MenuBook", "SepBook2", BookOnly),
        command("MenuBook", "ActPrintSetup", "打印设置 &P", PrintSetup, BookOnly),
        separator("MenuBook", "SepBook3", BookOnly),
        opens("MenuBook", "ActBackup", "备份数据 &D", "TfrmBackup", BookOnly),
        opens("MenuBook", "ActRecover", "数据恢复 &R", "TfrmRecover", BookOnly),
        separator("MenuBook", "SepBook4"),
        command("MenuBook", "ActExit", "退出 &X", Exit),

        menu("MenuBase", "基础设置【&B】", BookOnly),
        opens("MenuBase", "ActFamily", "家庭成员 &F", "TfrmFamily"),
        opens("MenuBase", "ActContacts", "往来人员 &P", "TfrmP_Manage"),
        separator("MenuBase", "SepBase1"),
        opens("MenuBase", "ActAccounts", "账户管理 &A", "TfrmA_Manage"),
        separator("MenuBase", "SepBase2"),
        opens("MenuBase", "ActIncomeTypes", "收入类别 &I", "TfrmIn_Manage"),
        opens("MenuBase", "ActExpenseTypes", "支出类别 &O", "TfrmOut_Manage"),
        opens("MenuBase", "ActInvestTypes", "投资分类 &T", "TfrmT_Manage"),
        separator("MenuBase", "SepBase3"),
        opens("MenuBase", "ActWarn", "提醒设置 &W", "TfrmUWarn"),
        opens("MenuBase", "ActBudget", "预算设置 &Y", "TfrmBudget"),
        separator("MenuBase", "SepBase4"),
        opens("MenuBase", "ActSortOrder", "排序设置 &X", "TfrmSZ_PX"),
        opens("MenuBase", "ActDefaults", "默认项设置 &M", "TfrmMRX"),

        menu("MenuEntry", "记账【&W】", BookOnly),
        booking("ActIncome", "收入 &I", "TfrmInTable", Qt::Key_I),
        booking("ActExpense", "支出 &O", "TfrmOutTable", Qt::Key_O),
        separator("MenuEntry", "SepEntry1"),
        booking("ActTransfer", "账户转账 &A", "TfrmChangeT", Qt::Key_A),
        separator("MenuEntry", "SepEntry2"),
        booking("ActBorrow", "债务 &B", "TfrmBorrow", Qt::Key_B),
        booking("ActDebt", "债权 &D", "TfrmDebt", Qt::Key_D),
        separator("MenuEntry", "SepEntry3"),
        booking("ActTZ", "投资 &T", "TfrmTZ", Qt::Key_T),

        menu("MenuPlan", "计划【&P】", BookOnly),
        item("MenuPlan", "ActPlanNew", "新建计划 &N", Guarded, "TfrmPlan_New"),
        separator("MenuPlan", "SepPlan1"),
        opens("MenuPlan", "ActPlanView", "查看计划 &V", "TfrmPlan_V"),
        opens("MenuPlan", "ActPlanRun", "执行计划 &M", "TfrmPlan_EX"),
        separator("MenuPlan", "SepPlan2"),
        opens("MenuPlan", "ActPlanToday", "今日计划 &D", "TfrmPlan_Now"),

        menu("MenuImport", "导入【&D】", BookOnly),
        opens("MenuImport", "ActImportIn", "收入导入 &I", "TfrmD_In"),
        opens("MenuImport", "ActImportOut", "支出导入 &O", "TfrmD_Out"),
        separator("MenuImport", "SepImport1"),
        opens("MenuImport", "ActImportA", "账户转账导入 &A", "TfrmD_A"),
        separator("MenuImport", "SepImport2"),
        opens("MenuImport", "ActImportB", "债务导入 &B", "TfrmD_B"),
        opens("MenuImport", "ActImportD", "债权导入 &D", "TfrmD_D"),
        separator("MenuImport", "SepImport3"),
        opens("MenuImport", "ActImportT", "投资导入 &T", "TfrmD_T"),
        separator("MenuImport", "SepImport4"),
        opens("MenuImport", "ActImportBill", "账单导入 &L", "BillImportDialog"),
        opens("MenuImport", "ActUndoBill", "撤销上次导入 &U", "UndoBillImport"),

        menu("MenuReport", "报表中心【&R】", BookOnly),
        opens("MenuReport", "ActAccountQuery", "账户查询 &X", "TfrmA_Q"),
        separator("MenuReport", "SepReport1"),
        submenu("MenuReport", "MenuSZ", "收支报表 &F"),
        opens("MenuSZ", "ActMonthReport", "月报表 &M", "TfrmSZ_M"),
        opens("MenuSZ", "ActYearReport", "年报表 &Y", "TfrmSZ_Y"),
        opens("MenuReport", "ActStats", "收支统计表 &R", "TfrmPage1"),
        submenu("MenuReport", "MenuAnalysis", "收支分析 &E"),
        opens("MenuAnalysis", "ActIncomeAnalysis", "收入分析 &I", "TfrmE_I"),
        opens("MenuAnalysis", "ActExpenseAnalysis", "支出分析 &Q", "TfrmE_O"),
        opens("MenuReport", "ActDebtStats", "债务债权统计表 &Z", "TfrmPage2"),
        opens("MenuReport", "ActBudgetReport", "预算执行表 &U", "TfrmBudget_R"),
        separator("MenuReport", "SepReport2"),
        opens("MenuReport", "ActQueryIn", "收入查询 &I", "TfrmP_In"),
        opens("MenuReport", "ActQueryOut", "支出查询 &O", "TfrmP_Out"),
        opens("MenuReport", "ActQueryA", "转账查询 &A", "TfrmP_A"),
        item("MenuReport", "ActQueryB", "债务查询 &B", WithBook, "TfrmP_B"),
        item("MenuReport", "ActQueryD", "债权查询 &D", WithBook, "TfrmP_D"),
        item("MenuReport", "ActQueryT", "投资查询 &T", WithBook, "TfrmTZ_Qu"),
        separator("MenuReport", "SepReport3"),
        opens("MenuReport", "ActRecordsB", "还债记录查询 &H", "TfrmBR_Q"),
        opens("MenuReport", "ActRecordsD", "收债记录查询 &S", "TfrmDR_Q"),
        opens("MenuReport", "ActRecordsT", "收益记录查询 &Y", "TfrmTR_Q"),
        separator("MenuReport", "SepReport4"),
        submenu("MenuReport", "MenuInMonth", "收入月报表 &C"),
        opens("MenuInMonth", "N41", "按收入类别 &T", "N41"),
        opens("MenuInMonth", "N45", "按账户名称 &A", "N45"),
        opens("MenuInMonth", "N42", "按家庭成员 &F", "N42"),
        submenu("MenuReport", "MenuOutMonth", "支出月报表 &G"),
        opens("MenuOutMonth", "N46", "按支出类别 &T", "N46"),
        opens("MenuOutMonth", "N47", "按账户名称 &A", "N47"),
        opens("MenuOutMonth", "N48", "按家庭成员 &F", "N48"),
        separator("MenuReport", "SepReport5"),
        opens("MenuReport", "ActJournal", "资金流动日志 &L", "TfrmPage3"),

        menu("MenuTools", "工具【&T】", BookOnly),
        command("MenuTools", "ActCalculator", "计算器 &P", Calculator),
        separator("MenuTools", "SepTools1"),
        opens("MenuTools", "ActSound", "提醒声音设置 &S", "TfrmSound"),
        separator("MenuTools", "SepTools2"),
        opens("MenuTools", "ActNoteNew", "记事录入 &I", "TfrmUThing_In"),
        opens("MenuTools", "ActNoteQuery", "记事查询 &Q", "TfrmUThing_Q"),
        separator("MenuTools", "SepTools3"),
        opens("MenuTools", "ActBookCheck", "检查账簿 &C", "BookCheckDialog"),
        separator("MenuTools", "SepTools4"),
        command("MenuTools", "ActUpload", "上传到服务器… &U", UploadToServer),
        command("MenuTools", "ActDownload", "下载到数据文件… &D", DownloadToFile),
        separator("MenuTools", "SepTools5"),
        opens("MenuTools", "ActPhone", "手机记账… &M", "PhoneDialog"),

        menu("MenuHelp", "帮助【&H】"),
        command("MenuHelp", "ActHelp", "帮助 &H", Help),
        command("MenuHelp", "ActWebsite", "Quorvel网站 &W", Website),
        separator("MenuHelp", "SepHelp1"),
        command("MenuHelp", "ActUpdate", "软件升级 &U", Update),
        separator("MenuHelp", "SepHelp2"),
        opens("MenuHelp", "ActAbout", "关于... &A", "TfrmAbout"),
    };
}
