// The windows of the program by name.  To make a window reachable from the
// menus, give its entry a factory, e.g.
//   {"TfrmInTable", Working, Refresh, [](AppContext& c) -> QWidget* { return new TfrmInTable(c); }},

#include "app/open_window.h"

#include "app/about_dialog.h"
#include "app/app_context.h"
#include "books/backup_dialog.h"
#include "books/book_manage_window.h"
#include "books/change_password_dialog.h"
#include "books/open_book_dialog.h"
#include "bookkeeping/entry_window.h"
#include "books/new_book_dialog.h"
#include "masterdata/account_window.h"
#include "masterdata/name_list_window.h"
#include "masterdata/preferences_dialog.h"
#include "app/main_window.h"
#include "reports/account_query_window.h"
#include "reports/analysis_window.h"
#include "reports/cross_table_window.h"
#include "reports/period_report_window.h"
#include "reports/statistics_window.h"

namespace {

constexpr WindowKind Working = WindowKind::Working;
constexpr WindowKind Dialog = WindowKind::Dialog;
constexpr WindowKind Action = WindowKind::Action;
constexpr bool Refresh = true;
constexpr bool Keep = false;

} // namespace

WindowTable programWindows()
{
    WindowTable table = {
        // Working windows, in close order.
        {"TfrmInTable", Working, Refresh, [](AppContext& c) -> QWidget* { return new EntryWindow(c, EntryKind::Income); }},
        {"TfrmOutTable", Working, Refresh, [](AppContext& c) -> QWidget* { return new EntryWindow(c, EntryKind::Expense); }},
        {"TfrmChangeT", Working, Refresh, [](AppContext& c) -> QWidget* { return new EntryWindow(c, EntryKind::Transfer); }},
        {"TfrmBorrow", Working, Refresh, {}},
        {"TfrmDebt", Working, Refresh, {}},
        {"TfrmTZ", Working, Refresh, {}},
        {"TfrmPlan_V", Working, Keep, {}},
        {"TfrmPlan_EX", Working, Refresh, {}},
        {"TfrmPage1", Working, Keep, [](AppContext& c) -> QWidget* { return new TfrmPage1(c); }},
        {"TfrmPage2", Working, Keep, [](AppContext& c) -> QWidget* { return new TfrmPage2(c); }},
        {"TfrmFamily", Working, Keep, [](AppContext& c) -> QWidget* { return new NameListWindow(c, NameKind::Family); }},
        {"TfrmA_Manage", Working, Refresh, [](AppContext& c) -> QWidget* { return new AccountWindow(c); }},
        {"TfrmIn_Manage", Working, Keep, [](AppContext& c) -> QWidget* { return new NameListWindow(c, NameKind::Income); }},
        {"TfrmOut_Manage", Working, Keep, [](AppContext& c) -> QWidget* { return new NameListWindow(c, NameKind::Expense); }},
        {"TfrmT_Manage", Working, Keep, [](AppContext& c) -> QWidget* { return new NameListWindow(c, NameKind::Investment); }},
        {"TfrmB_Manage", Working, Keep, [](AppContext& c) -> QWidget* { return new TfrmB_Manage(c, userLoginTokens()); }},
        {"TfrmP_In", Working, Keep, {}},
        {"TfrmP_Out", Working, Keep, {}},
        {"TfrmP_A", Working, Keep, {}},
        {"TfrmP_B", Working, Keep, {}},
        {"TfrmP_D", Working, Keep, {}},
        {"TfrmE_I", Working, Keep, [](AppContext& c) -> QWidget* { return new AnalysisWindow(c, BookSide::Income); }},
        {"TfrmE_O", Working, Keep, [](AppContext& c) -> QWidget* { return new AnalysisWindow(c, BookSide::Expense); }},
        {"TfrmSZ_M", Working, Keep, [](AppContext& c) -> QWidget* { return new PeriodReportWindow(c, PeriodKind::Month); }},
        {"TfrmSZ_Y", Working, Keep, [](AppContext& c) -> QWidget* { return new PeriodReportWindow(c, PeriodKind::Year); }},
        {"TfrmBR_Q", Working, Keep, {}},
        {"TfrmDR_Q", Working, Keep, {}},
        {"TfrmTZ_Qu", Working, Keep, {}},
        {"TfrmTR_Q", Working, Keep, {}},
        {"TfrmPage3", Working, Keep, {}},
        {"TfrmA_Q", Working, Keep, [](AppContext& c) -> QWidget* { return new TfrmA_Q(c); }},
        {"TfrmUWarn", Working, Keep, {}},
        {"TfrmP_Manage", Working, Keep, [](AppContext& c) -> QWidget* { return new NameListWindow(c, NameKind::Contact); }},
        {"TfrmUThing_Q", Working, Keep, {}},

        // Dialogs.
        {"TfrmNewBook", Dialog, Refresh, [](AppContext& c) -> QWidget* { return new NewBookDialog(c, NewBookDialog::FirstBook); }},
        {"TfrmNewBook1", Dialog, Refresh, [](AppContext& c) -> QWidget* { return new NewBookDialog(c, NewBookDialog::FurtherBook); }},
        {"TfrmOpenBook", Dialog, Refresh, [](AppContext& c) -> QWidget* { return new TfrmOpenBook(c, userLoginTokens()); }},
        {"TfrmChangePass", Dialog, Keep, [](AppContext& c) -> QWidget* { return new TfrmChangePass(c, userLoginTokens()); }},
        {"TfrmBackup", Dialog, Keep, [](AppContext& c) -> QWidget* { return new TfrmBackup(c); }},
        {"TfrmRecover", Dialog, Refresh, [](AppContext& c) -> QWidget* { return new TfrmRecover(c); }},
        {"TfrmSZ_PX", Dialog, Keep, [](AppContext& c) -> QWidget* { return new TfrmSZ_PX(c); }},
        {"TfrmMRX", Dialog, Keep, [](AppContext& c) -> QWidget* { return new TfrmMRX(c); }},
        {"TfrmPlan_New", Dialog, Keep, {}},
        {"TfrmPlan_Now", Dialog, Refresh, {}},
        {"TfrmD_In", Dialog, Refresh, {}},
        {"TfrmD_Out", Dialog, Refresh, {}},
        {"TfrmD_A", Dialog, Refresh, {}},
        {"TfrmD_B", Dialog, Refresh, {}},
        {"TfrmD_D", Dialog, Refresh, {}},
        {"TfrmD_T", Dialog, Refresh, {}},
        {"TfrmSound", Dialog, Keep, {}},
        {"TfrmUThing_In", Dialog, Keep, {}},
        {"TfrmAbout", Dialog, Keep, [](AppContext& c) -> QWidget* { return new TfrmAbout(c); }},

        // Monthly category reports: written straight into a workbook.
    };
    for (const CrossTableInfo& info : crossTables())
        table.push_back({info.handler, Action, Keep, [&info](AppContext& c) -> QWidget* {
                             runCrossTableReport(c, info, c.main);
                             return nullptr;
                         }});
    return table;
}

QStringList workingWindowCloseOrder()
{
    QStringList order;
    for (const WindowEntry& e : programWindows())
        if (e.kind == WindowKind::Working)
            order << e.name;
    return order;
}
