/*
 * Builds the two side-by-side statistics windows. SideBySideReportWindow lays out the shared
 * conditions (a date range with its check box, plus account and member picks), the run and Excel
 * buttons and two grids. Each subclass supplies run and sheet. The 统计 button calls run under a
 * busy cursor; run queries the report, fills both grids and stores the result with its dates. The
 * Excel button builds a sheet from that stored result, and it is enabled once a run finishes
 * without a database error.
 */
#include "reports/statistics_window.h"

#include "data/program_state.h"
#include "reports/report_sheets.h"
#include "ui/message_service.h"
#include "ui/pick_boxes.h"
#include "ui/export_file.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace ReportControls;

namespace {

// The program's own today, stored as yyyy-MM-dd text, wins over the clock. Empty or malformed text
// falls back to the system date.
QDate today(const AppContext& ctx)
{
    const QDate d = QDate::fromString(ctx.state->TodayText, QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? d : QDate::currentDate();
}

// One grid row per group (key, count and display amount), in the order the report already sorted
// them.
QList<QStringList> groupTexts(const GroupedRows& g)
{
    QList<QStringList> rows;
    for (const GroupRow& r : g.rows)
        rows << QStringList{r.key, QString::number(r.count), r.amount.toDisplay()};
    return rows;
}

} // namespace

SideBySideReportWindow::SideBySideReportWindow(AppContext& ctx, const Options& o, QWidget* parent)
    : QWidget(parent), ctx_(ctx)
{
    setObjectName(o.objectName);
    setWindowTitle(o.caption);
    auto* box = new QGroupBox(QStringLiteral("统计条件"), this);
    conditions_ = new QGridLayout(box);
    dateCheck_ = new QCheckBox(o.dateCaption, box);
    dateCheck_->setObjectName(QStringLiteral("CheckBox1"));
    dateCheck_->setChecked(true);
    // The default range runs from one month before today up to today.
    from_ = dateEdit(today(ctx).addMonths(-1), "DateTimePicker1", box);
    to_ = dateEdit(today(ctx), "DateTimePicker2", box);
    // Editing either date ticks the date check box, so changing a date always turns the date
    // condition on.
    for (QDateEdit* d : {from_, to_})
        connect(d, &QDateEdit::dateChanged, dateCheck_, [this] { dateCheck_->setChecked(true); });
    conditions_->addWidget(dateCheck_, 0, 0);
    conditions_->addWidget(from_, 0, 1);
    conditions_->addWidget(new QLabel(QStringLiteral("至："), box), 0, 2);
    conditions_->addWidget(to_, 0, 3);
    account_ = addPick(conditions_, 1, 0, QStringLiteral("账户名称"), "CheckBox2", "DBLookupComboBox1", box);
    member_ = addPick(conditions_, 1, 2, QStringLiteral("家庭成员"), "CheckBox3", "DBLookupComboBox2", box);
    ctx.boxes->DBComAccount(account_.box);
    ctx.boxes->DBComFamily(member_.box);
    // No account or member is chosen at first, so those conditions start empty.
    account_.box->setCurrentIndex(-1);
    member_.box->setCurrentIndex(-1);

    const RunButtons runRow = runButtons(QStringLiteral("统计"), this);
    run_ = runRow.run;
    excel_ = runRow.excel;
    connect(run_, &QPushButton::clicked, this, &SideBySideReportWindow::BitBtn1Click);
    connect(excel_, &QPushButton::clicked, this, &SideBySideReportWindow::BitBtn2Click);
    auto* top = new QHBoxLayout;
    top->addWidget(box);
    top->addLayout(runRow.row);
    top->addStretch();

    leftBox_ = new QGroupBox(o.leftTitle, this);
    rightBox_ = new QGroupBox(o.rightTitle, this);
    left_ = grid("DBGrid1", leftBox_);
    right_ = grid("DBGrid2", rightBox_);
    (new QVBoxLayout(leftBox_))->addWidget(left_);
    (new QVBoxLayout(rightBox_))->addWidget(right_);
    // The two lists share the width equally.
    auto* sides = new QHBoxLayout;
    sides->addWidget(leftBox_, 1);
    sides->addWidget(rightBox_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(sides, 1);
}

ReportFilter SideBySideReportWindow::filter() const
{
    ReportFilter f;
    // When unticked, the filter carries no dates at all, while from() and to() still return the
    // edits' dates for the export's captions.
    if (dateCheck_->isChecked()) {
        f.from = from_->date();
        f.to = to_->date();
    }
    f.account = account_.value();
    f.member = member_.value();
    return f;
}

QDate SideBySideReportWindow::from() const
{
    return from_->date();
}

QDate SideBySideReportWindow::to() const
{
    return to_->date();
}

void SideBySideReportWindow::BitBtn1Click()
{
    // Only DbError is caught. Its message is shown to the user and the Excel button is left as it
    // was.
    try {
        BusyCursor busy(*ctx_.db, this);
        run();
    } catch (const DbError& e) {
        ctx_.messages->error(this, QString(), e.message());
        return;
    }
    excel_->setEnabled(true);
}

void SideBySideReportWindow::BitBtn2Click()
{
    try {
        // sheet() may read the database (TfrmPage1 reads account balances), which is why DbError
        // is caught here too.
        ExportFile::exportSheet(ctx_, this, sheet());
    } catch (const DbError& e) {
        ctx_.messages->error(this, QString(), e.message());
    }
}

// ---- 收支统计表 ----

TfrmPage1::TfrmPage1(AppContext& ctx, QWidget* parent)
    : SideBySideReportWindow(ctx,
                             {QStringLiteral("TfrmPage1"), QStringLiteral("收支统计表"), QStringLiteral("收支日期"),
                              QStringLiteral("收入"), QStringLiteral("支出")},
                             parent)
{
    // The extra boxes go into the conditions group that holds the date check box, on grid row 2
    // below the account and member picks.
    QWidget* box = dateCheck_->parentWidget();
    grouping_ = new QComboBox(box);
    grouping_->setObjectName(QStringLiteral("ComboBox1"));
    for (const StatisticsGrouping& g : statisticsGroupings())
        grouping_->addItem(g.item);
    sortCheck_ = new QCheckBox(QStringLiteral("排        序"), box);
    sortCheck_->setObjectName(QStringLiteral("CheckBox4"));
    sortCheck_->setChecked(true);
    sort_ = new QComboBox(box);
    sort_->setObjectName(QStringLiteral("ComboBox2"));
    for (const StatisticsSortItem& s : statisticsSorts())
        sort_->addItem(s.item);
    conditions_->addWidget(new QLabel(QStringLiteral("统计的项"), box), 2, 0);
    conditions_->addWidget(grouping_, 2, 1);
    conditions_->addWidget(sortCheck_, 2, 2);
    conditions_->addWidget(sort_, 2, 3);

    const char* names[] = {"Label3", "Label6", "Label5", "Label7"};
    for (int i = 0; i < 4; ++i)
        labels_[i] = label(names[i], this);
    // Each status row goes under a side's grid. The cast relies on the base constructor having
    // given each box a QVBoxLayout.
    auto addStatus = [](QGroupBox* side, QLabel* a, QLabel* b) {
        auto* row = new QHBoxLayout;
        row->addWidget(a);
        row->addWidget(b);
        row->addStretch();
        static_cast<QVBoxLayout*>(side->layout())->addLayout(row);
    };
    addStatus(leftBox_, labels_[0], labels_[1]);
    addStatus(rightBox_, labels_[2], labels_[3]);
}

void TfrmPage1::run()
{
    const int g = grouping_->currentIndex();
    // With sorting unticked the groups come unsorted. Otherwise the combo index selects from
    // statisticsSorts, the same list the items were added from.
    const StatisticsSort sort = sortCheck_->isChecked() ? statisticsSorts().at(size_t(sort_->currentIndex())).sort
                                                        : StatisticsSort::None;
    report_ = statisticsReport(*ctx_.db, ctx_.state->CurrentBookName, g, sort, filter());
    // The grouping and dates are kept with the report, so the export describes this run even if
    // the boxes change afterwards.
    reportGrouping_ = g;
    reportFrom_ = from();
    reportTo_ = to();
    const StatisticsGrouping& item = statisticsGroupings().at(size_t(g));
    const QStringList counts = {QStringLiteral("笔数"), QStringLiteral("金额")};
    fillGrid(left_, QStringList{item.incomeTitle} + counts, groupTexts(report_.income), {1, 2});
    fillGrid(right_, QStringList{item.expenseTitle} + counts, groupTexts(report_.expense), {1, 2});
    left_->setColumnWidth(0, 150);
    right_->setColumnWidth(0, 150);
    // A report without a total shows nothing after the caption.
    auto total = [](const GroupedRows& r) { return r.total ? r.total->toDisplay() : QString(); };
    labels_[0]->setText(QStringLiteral("笔数：") + QString::number(report_.income.count));
    labels_[1]->setText(QStringLiteral("合计金额：") + total(report_.income));
    labels_[2]->setText(QStringLiteral("笔数：") + QString::number(report_.expense.count));
    labels_[3]->setText(QStringLiteral("合计金额：") + total(report_.expense));
}

SheetDoc TfrmPage1::sheet() const
{
    const QString book = ctx_.state->CurrentBookName;
    // Balances are read when exporting, as of the last run's end date, not stored with the report.
    return ReportSheets::statisticsSheet(book, report_, reportGrouping_, reportFrom_, reportTo_,
                                         accountBalancesAt(*ctx_.db, book, reportTo_));
}

// ---- 债务债权统计表 ----

TfrmPage2::TfrmPage2(AppContext& ctx, QWidget* parent)
    : SideBySideReportWindow(ctx,
                             {QStringLiteral("TfrmPage2"), QStringLiteral("债务债权统计表"),
                              QStringLiteral("日        期"), QStringLiteral("债务"), QStringLiteral("债权")},
                             parent)
{
    run_->setDefault(true);
}

void TfrmPage2::run()
{
    // There is no grouping or sort choice here: debts and claims are always grouped by category,
    // with larger amounts first.
    report_ = debtsReport(*ctx_.db, ctx_.state->CurrentBookName, filter());
    reportFrom_ = from();
    reportTo_ = to();
    fillGrid(left_, {QStringLiteral("债权人"), QStringLiteral("笔数"), QStringLiteral("未还金额")},
             groupTexts(report_.debts), {1, 2});
    fillGrid(right_, {QStringLiteral("债务人"), QStringLiteral("笔数"), QStringLiteral("未收金额")},
             groupTexts(report_.claims), {1, 2});
}

SheetDoc TfrmPage2::sheet() const
{
    // Exports the report and dates stored by the last run, not the current state of the condition
    // boxes.
    return ReportSheets::debtsSheet(ctx_.state->CurrentBookName, report_, reportFrom_, reportTo_);
}
