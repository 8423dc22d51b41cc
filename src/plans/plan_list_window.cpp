/*
 * Builds a plan list window whose controls follow one PlanListOptions row, supplied by the three
 * getters below. With a query panel, ButQueryClick turns the checked conditions into condition_
 * through PlanService, and Ref lists it. Without one, the constructor takes the due-by-today
 * condition and lists at once. Ref, both deletes, the export and the run all reuse condition_, so
 * they act on what the last query listed, not on what the panel shows now. Database work runs
 * inside guardAction, and a false result from it makes the caller stop.
 */
#include "plans/plan_list_window.h"

#include "data/program_state.h"
#include "output/sheet_export.h"
#include "output/sheet_layouts.h"
#include "ui/action_guard.h"
#include "ui/byte_limit.h"
#include "ui/message_service.h"
#include "ui/pick_boxes.h"
#include "ui/query_table_model.h"
#include "ui/report_controls.h"
#include "ui/export_file.h"
#include "ui/form_fields.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Shared by the single and the full delete.
QString deletedMessage() { return QStringLiteral("数据删除成功！"); }

// Title of the name column when there is no query panel, because then no chosen kind supplies one
// (see nameTitle).
const QString kDueNameTitle = QStringLiteral("计划名称");

// The window is the parent, so Qt deletes the button with it.
QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// Gives empty text when the box has no current item (index -1), which is how chooseKind leaves the
// name box.
QString chosen(const QComboBox* box)
{
    return box->currentIndex() < 0 ? QString() : box->currentText();
}

} // namespace

// Static locals returned by reference: PlanListWindow keeps a reference in options_, so they must
// outlive every window. The fields, in order, are objectName, caption, queryPanel, canExport,
// canExecute and canDelete, so the view variant gets the panel, export and delete.
const PlanListOptions& planViewOptions()
{
    static const PlanListOptions o{QStringLiteral("TfrmPlan_V"), QStringLiteral("查看计划"), true, true, false, true};
    return o;
}

const PlanListOptions& planExecuteOptions()
{
    // Execute variant: the query panel and the run button, with no export or delete.
    static const PlanListOptions o{QStringLiteral("TfrmPlan_EX"), QStringLiteral("执行计划"), true, false, true, false};
    return o;
}

const PlanListOptions& planDueOptions()
{
    // Due variant: no query panel, so the window lists at once, and execution is its only action.
    static const PlanListOptions o{QStringLiteral("PlanDueList"), QStringLiteral("到今天未执行的计划"), false, false, true, false};
    return o;
}

// Which widgets exist follows the options. Pointers for absent ones stay null, and ButQueryClick
// checks excel_ and run_ for that.
PlanListWindow::PlanListWindow(AppContext& ctx, const PlanListOptions& options, QWidget* parent)
    : QWidget(parent), ctx_(ctx), options_(options), service_(*ctx.dm)
{
    setObjectName(options_.objectName);
    setWindowTitle(options_.caption);

    auto* layout = new QVBoxLayout(this);
    if (options_.queryPanel) {
        auto* panel = new QGroupBox(QStringLiteral("查询条件"), this);
        panel->setObjectName(QStringLiteral("GroupBox1"));
        buildQueryPanel(panel);
        layout->addWidget(panel);
    }

    model_ = new QueryTableModel(*ctx_.db, this);
    model_->setMoneyColumns({QStringLiteral("金额")});
    grid_ = ReportControls::rowGrid(model_, this);
    // Runs after every model reset, so each new query's ID column is hidden again. When the result
    // has no ID column, nothing is hidden.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        if (model_->columnOf(QStringLiteral("ID")) >= 0)
            grid_->setColumnHidden(model_->columnOf(QStringLiteral("ID")), true);
    });
    layout->addWidget(grid_, 1);

    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("PopupMenu1"));
    // The delete actions exist only with canDelete, which only the view variant sets.
    if (options_.canDelete) {
        QAction* one = popup_->addAction(QStringLiteral("删除选中计划 &D"));
        one->setObjectName(QStringLiteral("N1"));
        connect(one, &QAction::triggered, this, &PlanListWindow::DeleteOneClick);
        QAction* all = popup_->addAction(QStringLiteral("全部删除 &A"));
        all->setObjectName(QStringLiteral("N2"));
        connect(all, &QAction::triggered, this, &PlanListWindow::DeleteAllClick);
        grid_->setContextMenuPolicy(Qt::CustomContextMenu);
        // The menu belongs to a listed result: it opens after the first query.
        connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
            if (queried_)
                popup_->popup(grid_->viewport()->mapToGlobal(pos));
        });
    }

    auto* labels = new QHBoxLayout;
    labCount_ = new QLabel(QStringLiteral("笔数："), this);
    labCount_->setObjectName(QStringLiteral("LabCount"));
    labSum_ = new QLabel(QStringLiteral("合计金额："), this);
    labSum_->setObjectName(QStringLiteral("LabSum"));
    labels->addWidget(labCount_);
    labels->addSpacing(32);
    labels->addWidget(labSum_);
    labels->addStretch();
    layout->addLayout(labels);

    // When executing, the progress bar takes the stretch; otherwise a stretch pushes the buttons
    // to the right.
    auto* bar = new QHBoxLayout;
    if (options_.canExecute) {
        progress_ = new QProgressBar(this);
        progress_->setObjectName(QStringLiteral("ProgressBar1"));
        progress_->setValue(0);
        bar->addWidget(progress_, 1);
    } else {
        bar->addStretch();
    }
    if (options_.queryPanel) {
        QPushButton* query = button(this, "ButQuery", QStringLiteral("查询"));
        connect(query, &QPushButton::clicked, this, &PlanListWindow::ButQueryClick);
        bar->addWidget(query);
    }
    if (options_.canExport) {
        excel_ = button(this, "ButExcel", QStringLiteral("Excel"));
        // Export waits for the first query, so it never runs on the empty default condition_.
        excel_->setEnabled(false);
        connect(excel_, &QPushButton::clicked, this, &PlanListWindow::ButExcelClick);
        bar->addWidget(excel_);
    }
    if (options_.canExecute) {
        run_ = button(this, "ButRun", QStringLiteral("执行"));
        // With a query panel, run waits for the first query, which enables it. The due list
        // already holds its condition, so run starts enabled.
        run_->setEnabled(!options_.queryPanel);
        connect(run_, &QPushButton::clicked, this, &PlanListWindow::ButRunClick);
        bar->addWidget(run_);
    }
    QPushButton* exit = button(this, "ButExit", QStringLiteral("退出"));
    // 退出 only emits finished, and the owner reacts: a query window closes itself below, while the
    // due dialog accepts.
    connect(exit, &QPushButton::clicked, this, &PlanListWindow::finished);
    bar->addWidget(exit);
    layout->addLayout(bar);

    if (options_.queryPanel) {
        // A working window: created empty, filled by the first query.
        setAttribute(Qt::WA_DeleteOnClose);
        connect(this, &PlanListWindow::finished, this, &QWidget::close);
    } else {
        // TodayText overrides the clock when it is set. When it is empty, the system date in
        // yyyy-MM-dd is used, the same fallback as in ButRunClick.
        condition_ = service_.dueBy(ctx_.state->TodayText.isEmpty()
                                        ? QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))
                                        : ctx_.state->TodayText);
        // Counts as already listed, the same as after a query.
        queried_ = true;
        Ref();
    }
}

// Called only when options_.queryPanel is set. Each kind radio carries its EntryKind as its button
// id, and the idClicked handler below casts the id back.
void PlanListWindow::buildQueryPanel(QWidget* panel)
{
    auto* grid = new QGridLayout(panel);
    auto* kindRow = new QHBoxLayout;
    kinds_ = new QButtonGroup(this);
    for (EntryKind k : planKinds()) {
        auto* radio = new QRadioButton(entryKindWord(k), panel);
        radio->setObjectName(QStringLiteral("RBKind%1").arg(int(k)));
        kinds_->addButton(radio, int(k));
        kindRow->addWidget(radio);
    }
    kindRow->addStretch();
    // Income is checked here and chooseKind(Income) runs at the end, which matches kind_'s initial
    // value.
    kinds_->button(int(EntryKind::Income))->setChecked(true);

    checkDate_ = new QCheckBox(QStringLiteral("计划日期"), panel);
    checkDate_->setObjectName(QStringLiteral("CheckDate"));
    // The default range runs from today to one month ahead. It filters only when 计划日期 is checked.
    from_ = new QDateEdit(QDate::currentDate(), panel);
    makeDateField(from_);
    from_->setObjectName(QStringLiteral("DateFrom"));
    to_ = new QDateEdit(QDate::currentDate().addMonths(1), panel);
    makeDateField(to_);
    to_->setObjectName(QStringLiteral("DateTo"));
    for (QDateEdit* d : {from_, to_}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    auto* dates = new QHBoxLayout;
    dates->addWidget(from_);
    dates->addWidget(new QLabel(QStringLiteral("至："), panel));
    dates->addWidget(to_);

    auto lookup = [panel](const char* name) {
        auto* box = new QComboBox(panel);
        box->setObjectName(QLatin1String(name));
        box->setMinimumWidth(150);
        return box;
    };
    checkName_ = new QCheckBox(panel);
    checkName_->setObjectName(QStringLiteral("CheckName"));
    name_ = lookup("DBComName");
    checkAccount_ = new QCheckBox(QStringLiteral("账户名称"), panel);
    checkAccount_->setObjectName(QStringLiteral("CheckAccount"));
    account_ = lookup("DBComAccount");
    // The shared pick boxes fill the account and member lists once. chooseKind fills the name box,
    // because its list depends on the kind.
    ctx_.boxes->DBComAccount(account_);
    checkMember_ = new QCheckBox(QStringLiteral("家庭成员"), panel);
    checkMember_->setObjectName(QStringLiteral("CheckFamily"));
    member_ = lookup("DBComFamily");
    ctx_.boxes->DBComFamily(member_);
    checkRemark_ = new QCheckBox(QStringLiteral("备        注"), panel);
    checkRemark_->setObjectName(QStringLiteral("CheckRemark"));
    remark_ = new QLineEdit(panel);
    remark_->setObjectName(QStringLiteral("EditRemark"));
    // Uses the same cap, kPlanRemarkBytes, as the remark typed in TfrmPlan_New.
    limitBytes(remark_, kPlanRemarkBytes);

    grid->addLayout(kindRow, 0, 0, 1, 6);
    grid->addWidget(checkDate_, 1, 0);
    grid->addLayout(dates, 1, 1, 1, 3);
    grid->addWidget(checkName_, 2, 0);
    grid->addWidget(name_, 2, 1);
    grid->addWidget(checkAccount_, 2, 2);
    grid->addWidget(account_, 2, 3);
    grid->addWidget(checkMember_, 3, 0);
    grid->addWidget(member_, 3, 1);
    grid->addWidget(checkRemark_, 3, 2);
    grid->addWidget(remark_, 3, 3);
    grid->setColumnStretch(5, 1);

    // Clicking a kind rebinds the name box and queries at once. So the list always shows the
    // selected kind, and the click also enables export and run.
    connect(kinds_, &QButtonGroup::idClicked, this, [this](int id) {
        chooseKind(EntryKind(id));
        ButQueryClick();
    });
    chooseKind(EntryKind::Income);
}

// Rebinds the name lookup to this kind's list, then sets index -1, since a name from the previous
// kind would not belong. chosen() then yields empty text until the user picks a name.
void PlanListWindow::chooseKind(EntryKind kind)
{
    kind_ = kind;
    const EntryField& name = planNameField(kind);
    checkName_->setText(name.title);
    ctx_.boxes->bindLookup(name_, *name.names);
    name_->setCurrentIndex(-1);
}

// The same title heads the grid column (through listQuery) and the exported sheet's fourth column.
QString PlanListWindow::nameTitle() const
{
    return options_.queryPanel ? planNameField(kind_).title : kDueNameTitle;
}

// Only checked boxes set their filter member; unchecked ones keep the PlanFilter default. Example:
// with only 账户名称 checked and account X chosen, the filter holds the kind and account X.
void PlanListWindow::ButQueryClick()
{
    PlanFilter f;
    f.kind = kind_;
    if (checkDate_->isChecked())
        f.dates = std::pair{from_->date(), to_->date()};
    if (checkName_->isChecked())
        f.name = chosen(name_);
    if (checkAccount_->isChecked())
        f.account = chosen(account_);
    if (checkMember_->isChecked())
        f.member = chosen(member_);
    if (checkRemark_->isChecked())
        f.remark = remark_->text();
    // condition_ is replaced before the listing. Later deletes, exports and runs use it even if
    // the panel is changed afterwards.
    condition_ = service_.condition(f);
    queried_ = true;
    if (excel_)
        excel_->setEnabled(true);
    if (run_)
        run_->setEnabled(true);
    Ref();
}

// Takes the row count from the summary and passes it to the model together with the query. The sum
// label stays blank when the count is 0.
void PlanListWindow::Ref()
{
    guardAction(*ctx_.messages, this, [this] {
        const PlanService::Summary s = service_.summary(condition_);
        // The third argument is true only for the due list.
        model_->setQuery(service_.listQuery(condition_, nameTitle(), !options_.queryPanel), s.count);
        labCount_->setText(QStringLiteral("笔数：%1").arg(s.count));
        labSum_->setText(QStringLiteral("合计金额：") + (s.count > 0 ? s.total.toDisplay() : QString()));
    });
    // Runs whether or not the guarded work succeeded. Selecting row 0 gives DeleteOneClick a
    // current index.
    if (model_->rowCount() > 0)
        grid_->selectRow(0);
}

// Deletes the plan on the current row by its id, with no confirmation. Nothing happens without a
// current row or with an empty list.
void PlanListWindow::DeleteOneClick()
{
    const QModelIndex current = grid_->currentIndex();
    if (!current.isValid() || model_->rowCount() == 0)
        return;
    const qint64 id = model_->id(current.row());
    if (!guardAction(*ctx_.messages, this, [&] { service_.removeOne(id); }))
        return;
    ctx_.messages->show(this, deletedMessage());
    Ref();
}

void PlanListWindow::DeleteAllClick()
{
    // Removes everything matching condition_, that is the last listed result, not just the rows
    // that are visible.
    if (!ctx_.messages->question(this, QStringLiteral("删除"), QStringLiteral("确认要全部删除吗？该删除将不可恢复！"), false))
        return;
    if (!guardAction(*ctx_.messages, this, [&] { service_.removeAll(condition_); }))
        return;
    ctx_.messages->show(this, deletedMessage());
    Ref();
}

// Reads rows and summary from the database again with condition_, rather than copying the grid.
void PlanListWindow::ButExcelClick()
{
    QList<PlanRow> rows;
    PlanService::Summary s;
    if (!guardAction(*ctx_.messages, this, [&] {
            rows = service_.rows(condition_);
            s = service_.summary(condition_);
        }))
        return;
    SheetLayouts::ListSheet sheet;
    sheet.title = ctx_.state->CurrentBookName + QStringLiteral("-计划表");
    // Each row gives seven texts for the eight headers, and 序号 is not among them.
    sheet.lastColumn = 8;
    sheet.widths = {4, 4, 10, 12, 10, 10, 10, 14};
    sheet.headers = {QStringLiteral("序号"), QStringLiteral("类别"), QStringLiteral("日期"), nameTitle(),
                     QStringLiteral("金额"), QStringLiteral("账户名称"), QStringLiteral("家庭成员"), QStringLiteral("备注")};
    for (const PlanRow& r : rows)
        sheet.rows << QStringList{r.type, r.date, r.name, r.amount.toPlain(), r.account, r.member, r.remark};
    // Totals are keyed by column: 合计 in column 1, the count in column 2 and the total in column 5
    // (金额).
    sheet.totals = QMap<int, QString>{{1, QStringLiteral("合计")}, {2, QString::number(s.count)}, {5, s.total.toPlain()}};
    sheet.page = SheetPageSetup::bottomMarginAndFooter();
    SheetDoc doc = SheetLayouts::listSheet(sheet);
    // Formats column 5 as money from row 3 to the sheet's last row.
    SheetExport::setMoney(doc, SheetRange::rows(3, doc.lastRow(), 5, 5));
    ExportFile::exportSheet(ctx_, this, doc);
}

// Runs every plan of condition_ after confirmation. The "today" used follows the same fallback as
// the constructor.
void PlanListWindow::ButRunClick()
{
    if (!ctx_.messages->question(this, QStringLiteral("执行计划"), QStringLiteral("确认要执行全部计划吗？该执行将不可恢复！"), false))
        return;
    const QString today = ctx_.state->TodayText.isEmpty() ? QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))
                                                          : ctx_.state->TodayText;
    PlanRunResult result;
    QElapsedTimer shown;
    shown.start();
    const bool ran = guardAction(*ctx_.messages, this, [&] {
        // The second argument is true only for the due list, the same flag that listQuery
        // receives.
        const QList<PlanRow> plans = service_.rows(condition_, !options_.queryPanel);
        progress_->setRange(0, int(plans.size()));
        progress_->setValue(0);
        // Repaints only when more than 50 ms have passed, or at the end (done == size) so the bar
        // finishes full. Example: with 1000 plans taking 1 ms each, it repaints roughly every 51
        // plans.
        result = service_.execute(plans, today, [&](int done) {
            // The bar moves while the run goes on; clicks wait until it is done.
            if (done == plans.size() || shown.elapsed() > 50) {
                progress_->setValue(done);
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                shown.restart();
            }
        });
    });
    // When the guarded run fails, the list is still refreshed and no result message follows.
    if (!ran) {
        Ref();
        return;
    }
    // Full success closes the due list through finished, which its dialog turns into accept, while
    // the execute window stays open and relists. On partial failure, the executed count and each
    // failure's text are shown, then the list refreshes.
    if (result.failures.isEmpty()) {
        ctx_.messages->show(this, QStringLiteral("计划执行成功！"));
        if (!options_.queryPanel) {
            emit finished();
            return;
        }
    } else {
        ctx_.messages->warning(this, QStringLiteral("执行计划"),
                               QStringLiteral("已执行 %1 个计划；以下计划未能执行，仍在等待执行：\n").arg(result.executed)
                                   + result.failures.join(u'\n'));
    }
    Ref();
}

// Without a parent, the shell widget is the parent. finished maps to accept, so both 退出 and a
// fully successful run close the dialog.
TfrmPlan_Now::TfrmPlan_Now(AppContext& ctx, QWidget* parent) : QDialog(parent ? parent : ctx.shellWidget())
{
    setObjectName(QStringLiteral("TfrmPlan_Now"));
    setWindowTitle(QStringLiteral("到今天未执行的计划"));
    list_ = new PlanListWindow(ctx, planDueOptions(), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(list_);
    connect(list_, &PlanListWindow::finished, this, &QDialog::accept);
    resize(860, 480);
}
