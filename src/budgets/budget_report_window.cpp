/*
 * Shows a budget-versus-actual table, totals line and bar chart for one month or a whole year, for
 * expense budgets or income targets. BitBtn1Click asks BudgetService for the report, keeps it in
 * report_, fills the grid and totals and calls drawChart. Excel export and printing reuse report_
 * as it was on the last successful run, so their buttons stay disabled until then. showPeriod sets
 * the choices from outside and runs the query at once.
 */
#include "budgets/budget_report_window.h"

#include "budgets/budget_sheet.h"
#include "data/database.h"
#include "data/program_state.h"
#include "output/maker.h"
#include "ui/export_file.h"
#include "ui/list_report.h"
#include "ui/list_report_preview.h"
#include "ui/message_service.h"
#include "ui/report_controls.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTableView>
#include <QValueAxis>
#include <QVBoxLayout>

using namespace ReportControls;

BudgetReportWindow::BudgetReportWindow(AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("TfrmBudget_R"));
    setWindowTitle(QStringLiteral("预算执行表"));

    auto* conditions = new QGroupBox(QStringLiteral("查询条件"), this);
    auto* row = new QHBoxLayout(conditions);
    byMonth_ = new QRadioButton(QStringLiteral("按月(&M)"), conditions);
    byMonth_->setObjectName(QStringLiteral("ByMonth"));
    byMonth_->setChecked(true);
    byYear_ = new QRadioButton(QStringLiteral("按年(&Y)"), conditions);
    byYear_->setObjectName(QStringLiteral("ByYear"));
    // An empty or unparsable TodayText falls back to the system date.
    const QDate today = QDate::fromString(ctx.state->TodayText, QStringLiteral("yyyy-MM-dd"));
    period_ = dateEdit(today.isValid() ? today : QDate::currentDate(), "PeriodPicker", conditions);
    period_->setDisplayFormat(QStringLiteral("yyyy-MM"));
    kind_ = new QComboBox(conditions);
    kind_->setObjectName(QStringLiteral("KindBox"));
    kind_->addItems({QStringLiteral("支出预算"), QStringLiteral("收入目标")});
    // Only the display format changes; the date keeps its month and day, which year mode later
    // ignores.
    connect(byYear_, &QRadioButton::toggled, this,
            [this](bool year) { period_->setDisplayFormat(year ? QStringLiteral("yyyy") : QStringLiteral("yyyy-MM")); });
    for (QWidget* w : std::initializer_list<QWidget*>{byMonth_, byYear_, period_, kind_})
        row->addWidget(w);

    auto* run = button(QStringLiteral("统计"), "BitBtn1", this);
    excel_ = button(QStringLiteral("Excel"), "BitBtn2", this);
    print_ = button(QStringLiteral("打印"), "BitBtn4", this);
    auto* exit = button(QStringLiteral("退出"), "BitBtn3", this);
    // Enabled only after report_ holds a result.
    excel_->setEnabled(false);
    print_->setEnabled(false);
    run->setDefault(true);
    connect(run, &QPushButton::clicked, this, &BudgetReportWindow::BitBtn1Click);
    connect(excel_, &QPushButton::clicked, this, &BudgetReportWindow::BitBtn2Click);
    connect(print_, &QPushButton::clicked, this, &BudgetReportWindow::BitBtn4Click);
    connect(exit, &QPushButton::clicked, this, &QWidget::close);

    auto* top = new QHBoxLayout;
    top->addWidget(conditions);
    for (QPushButton* b : {run, excel_, print_, exit})
        top->addWidget(b);
    top->addStretch();

    grid_ = grid("DBGrid1", this);
    chart_ = new QChartView(this);
    chart_->setObjectName(QStringLiteral("BudgetChart"));
    chart_->setRenderHint(QPainter::Antialiasing);
    chart_->chart()->setTitle(QStringLiteral("预算与实际"));
    chart_->setMinimumWidth(360);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(grid_);
    split->addWidget(chart_);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    total_ = label("LabTotal", this);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(split, 1);
    layout->addWidget(total_);
}

void BudgetReportWindow::showPeriod(QDate day, bool wholeYear)
{
    (wholeYear ? byYear_ : byMonth_)->setChecked(true);
    period_->setDate(day);
    BitBtn1Click();
}

void BudgetReportWindow::BitBtn1Click()
{
    const bool year = byYear_->isChecked();
    const QDate d = period_->date();
    const EntryKind kind = kind_->currentIndex() == 1 ? EntryKind::Income : EntryKind::Expense;
    try {
        BusyCursor busy(*ctx_.db, this);
        // Year mode starts at 1 January of the picked year and covers 12 months; month mode passes
        // the picked date with 1 month.
        report_ = BudgetService(*ctx_.dm).report(kind, year ? QDate(d.year(), 1, 1) : d, year ? 12 : 1);
    } catch (const DbError& e) {
        ctx_.messages->error(this, QString(), e.message());
        return;
    }
    QList<QStringList> rows;
    for (const BudgetReportRow& r : report_.rows)
        rows << QStringList{r.month, r.category, budgetMemberCaption(r.member), r.budget.toDisplay(), r.actual.toDisplay(),
                            r.difference().toDisplay(), usedShareText(r.actual, r.budget)};
    const bool income = kind == EntryKind::Income;
    fillGrid(grid_,
             {QStringLiteral("月份"), income ? QStringLiteral("收入类别") : QStringLiteral("支出类别"), QStringLiteral("家庭成员"),
              income ? QStringLiteral("目标金额") : QStringLiteral("预算金额"), QStringLiteral("实际金额"), QStringLiteral("差额"),
              income ? QStringLiteral("完成比例") : QStringLiteral("已用比例")},
             rows, {3, 4, 5, 6});
    // Totals are built from the report's budgetTotal and actualTotal rather than by adding up grid
    // rows.
    total_->setText(QStringLiteral("%1合计：%2    实际合计：%3    差额：%4    %5：%6")
                        .arg(income ? QStringLiteral("目标") : QStringLiteral("预算"), report_.budgetTotal.toDisplay(),
                             report_.actualTotal.toDisplay(), (report_.budgetTotal - report_.actualTotal).toDisplay(),
                             income ? QStringLiteral("完成比例") : QStringLiteral("已用比例"),
                             usedShareText(report_.actualTotal, report_.budgetTotal)));
    drawChart();
    excel_->setEnabled(true);
    print_->setEnabled(true);
}

void BudgetReportWindow::drawChart()
{
    // A month: one pair of bars per category; a year: one pair per month.
    QStringList labels;
    auto* budget = new QBarSet(report_.kind == EntryKind::Income ? QStringLiteral("目标") : QStringLiteral("预算"));
    auto* actual = new QBarSet(QStringLiteral("实际"));
    budget->setColor(QColor(0x4e79a7));
    actual->setColor(QColor(0xf28e2b));
    if (report_.months == 1) {
        // The categories that have a budget to compare with.
        for (const BudgetReportRow& r : report_.rows) {
            // Member rows and rows with a zero or negative budget get no bars, so a month chart
            // shows only categories with a positive budget.
            if (!r.member.isEmpty() || r.budget <= MoneyTotal())
                continue;
            labels << r.category;
            *budget << r.budget.toDouble() / 100.0;
            *actual << r.actual.toDouble() / 100.0;
        }
    } else {
        for (const auto& [month, totals] : report_.monthTotals) {
            // The label is the last two characters of the month as a number, so a month ending in
            // "-03" is shown as "3".
            labels << QString::number(month.right(2).toInt());
            *budget << totals.first.toDouble() / 100.0;
            *actual << totals.second.toDouble() / 100.0;
        }
    }
    QChart* c = chart_->chart();
    // Series and axes from the last run are removed; removeAxis hands each axis back, so it is
    // deleted here.
    c->removeAllSeries();
    for (QAbstractAxis* axis : c->axes()) {
        c->removeAxis(axis);
        delete axis;
    }
    auto* bars = new QBarSeries;
    bars->append(budget);
    bars->append(actual);
    c->addSeries(bars);
    auto* x = new QBarCategoryAxis;
    x->append(labels);
    // Category names stand up when there are more than a few; months are short.
    if (report_.months == 1 && labels.size() > 4)
        x->setLabelsAngle(-90);
    if (report_.months > 1) {
        x->setTitleText(QStringLiteral("月"));
        QFont small = x->labelsFont();
        small.setPixelSize(9);
        x->setLabelsFont(small);
    }
    c->addAxis(x, Qt::AlignBottom);
    auto* y = new QValueAxis;
    c->addAxis(y, Qt::AlignLeft);
    bars->attachAxis(x);
    bars->attachAxis(y);
    // Called after both axes are attached, so the rounded range covers the bars just added.
    y->applyNiceNumbers();
    y->setLabelFormat(QStringLiteral("%.0f"));
}

void BudgetReportWindow::BitBtn2Click()
{
    ExportFile::exportSheet(ctx_, this, budgetSheet(ctx_.state->CurrentBookName, report_));
}

ListReportTemplate BudgetReportWindow::printTemplate() const
{
    ListReportTemplate t;
    t.documentName = QStringLiteral("预算执行表");
    t.orientation = QPageLayout::Portrait;
    t.title = QStringLiteral("预算执行表");
    auto right = [](ReportColumn c) {
        c.align = Qt::AlignRight;
        return c;
    };
    // A member's budget is part of its category's: page totals only without such rows.
    const bool totals = std::none_of(report_.rows.begin(), report_.rows.end(), [](const BudgetReportRow& r) { return !r.member.isEmpty(); });
    t.columns = {
        ReportColumn::number(QStringLiteral("序号"), 0),
        ReportColumn::text(QStringLiteral("月份"), QStringLiteral("theMonth"), 11),
        ReportColumn::text(QStringLiteral("类别"), QStringLiteral("theType"), 29),
        ReportColumn::text(QStringLiteral("家庭成员"), QStringLiteral("FName"), 59),
        ReportColumn::money(QStringLiteral("预算金额"), QStringLiteral("BMoney"), 83, totals),
        ReportColumn::money(QStringLiteral("实际金额"), QStringLiteral("AMoney"), 110, totals),
        ReportColumn::money(QStringLiteral("差额"), QStringLiteral("DMoney"), 137, totals),
        right(ReportColumn::text(QStringLiteral("已用比例"), QStringLiteral("theBC"), 164)),
    };
    t.footerRightText = makerWebAddress();
    t.footerRightStartMm = 155;
    return t;
}

ReportTable BudgetReportWindow::printTable() const
{
    ReportTable table;
    table.fields = {QStringLiteral("ID"), QStringLiteral("theMonth"), QStringLiteral("theType"), QStringLiteral("FName"),
                    QStringLiteral("BMoney"), QStringLiteral("AMoney"), QStringLiteral("DMoney"), QStringLiteral("theBC")};
    qint64 id = 0;
    // Field names match the template's columns, and the sequence column is numbered from 1 in
    // report order.
    for (const BudgetReportRow& r : report_.rows)
        table.rows << QVariantList{++id, r.month, r.category, budgetMemberCaption(r.member), r.budget.toCell(), r.actual.toCell(),
                                   r.difference().toCell(), usedShareText(r.actual, r.budget)};
    return table;
}

void BudgetReportWindow::BitBtn4Click()
{
    ListReportPreview* preview = newListReportPreview(printTemplate(), printTable(), this);
    preview->open();
}
