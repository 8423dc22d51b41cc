/*
 * Provides the income and expense analysis window. One class serves both sides, taking its object
 * name, captions and category list from a per-side descriptor that is built once. The 统计 button
 * reads the date range (when ticked), the grouping and the three picks into a ReportFilter, runs
 * analysisReport and keeps the result in report_. The grid, the count and total labels and all
 * three charts are drawn from that one result, and the Excel button exports it. Each run clears
 * the charts' old series and axes before adding new ones.
 */
#include "reports/analysis_window.h"

#include "data/program_state.h"
#include "reports/report_sheets.h"
#include "ui/message_service.h"
#include "ui/pick_boxes.h"
#include "ui/export_file.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPieSeries>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <QLocale>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <iterator>

using namespace ReportControls;

namespace {

// Builds a side's descriptor from its entry-kind info: the caption plus 分析, the kind's date filter
// title, and the category field's title and names. The category field and its names are
// dereferenced without a check, so the kind must have both.
AnalysisSide sideOf(EntryKind side, const QString& objectName)
{
    const EntryKindInfo& k = entryKindInfo(side);
    const EntryField& category = *k.field(EntryRole::Category);
    return {side, objectName, k.caption + QStringLiteral("分析"), k.filterDateTitle, category.title, *category.names};
}

} // namespace

const AnalysisSide& analysisSide(EntryKind side)
{
    // Each function-local static is built on first use and lives until the program ends, which
    // lets windows hold side_ as a reference.
    static const AnalysisSide income = sideOf(EntryKind::Income, QStringLiteral("TfrmE_I"));
    static const AnalysisSide expense = sideOf(EntryKind::Expense, QStringLiteral("TfrmE_O"));
    return side == EntryKind::Income ? income : expense;
}

AnalysisWindow::AnalysisWindow(AppContext& ctx, EntryKind side, QWidget* parent)
    : QWidget(parent), ctx_(ctx), side_(analysisSide(side))
{
    setObjectName(side_.objectName);
    setWindowTitle(side_.caption);
    // The program's own TodayText wins over the clock when it parses as yyyy-MM-dd; an unreadable
    // text falls back to the system date.
    QDate today = QDate::fromString(ctx.state->TodayText, QStringLiteral("yyyy-MM-dd"));
    if (!today.isValid())
        today = QDate::currentDate();

    auto* box = new QGroupBox(QStringLiteral("查询条件"), this);
    auto* g = new QGridLayout(box);
    dateCheck_ = new QCheckBox(side_.dateCaption, box);
    dateCheck_->setObjectName(QStringLiteral("CheckBox1"));
    // The default range covers the month up to today. addMonths clamps to the last valid day, so
    // the 31st of a month starts from the 30th or the end of February.
    from_ = dateEdit(today.addMonths(-1), "DateTimePicker1", box);
    to_ = dateEdit(today, "DateTimePicker2", box);
    // Changing either end ticks the date box so the range takes effect.
    for (QDateEdit* d : {from_, to_})
        connect(d, &QDateEdit::dateChanged, dateCheck_, [this] { dateCheck_->setChecked(true); });
    g->addWidget(dateCheck_, 0, 0);
    g->addWidget(from_, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("至："), box), 0, 2);
    g->addWidget(to_, 0, 3);
    grouping_ = new QComboBox(box);
    grouping_->setObjectName(QStringLiteral("ComboBox1"));
    // Items follow analysisGroupings() order, so currentIndex is the grouping index that
    // analysisReport expects.
    for (const AnalysisGrouping& item : analysisGroupings())
        grouping_->addItem(side == EntryKind::Income ? item.incomeItem : item.expenseItem);
    grouping_->setCurrentIndex(kDefaultAnalysisGrouping);
    g->addWidget(new QLabel(QStringLiteral("统计的项"), box), 0, 4);
    g->addWidget(grouping_, 0, 5);
    category_ = addPick(g, 1, 0, side_.categoryCaption, "CheckBox2", "DBLookupComboBox1", box);
    account_ = addPick(g, 1, 2, QStringLiteral("账户名称"), "CheckBox3", "DBLookupComboBox2", box);
    member_ = addPick(g, 1, 4, QStringLiteral("家庭成员"), "CheckBox4", "DBLookupComboBox3", box);
    ctx.boxes->bindLookup(category_.box, side_.categories);
    ctx.boxes->DBComAccount(account_.box);
    ctx.boxes->DBComFamily(member_.box);
    for (QComboBox* b : {category_.box, account_.box, member_.box})
        b->setCurrentIndex(-1);

    const RunButtons buttons = runButtons(QStringLiteral("统计"), this);
    excel_ = buttons.excel;
    connect(buttons.run, &QPushButton::clicked, this, &AnalysisWindow::BitBtn1Click);
    connect(excel_, &QPushButton::clicked, this, &AnalysisWindow::BitBtn2Click);
    auto* top = new QHBoxLayout;
    top->addWidget(box);
    top->addLayout(buttons.row);
    top->addStretch();

    grid_ = grid("DBGrid1", this);
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl1"));
    const QStringList pageTitles = {QStringLiteral("柱图"), QStringLiteral("折线图"), QStringLiteral("饼图")};
    // The pages go into charts_ in the order bar, line, pie. drawCharts and chart() rely on that
    // order.
    for (int i = 0; i < 3; ++i) {
        charts_[i] = new QChartView(pages_);
        charts_[i]->setObjectName(QStringLiteral("DBChart%1").arg(i + 1));
        charts_[i]->setRenderHint(QPainter::Antialiasing);
        charts_[i]->chart()->setTitle(side_.caption);
        // Axis figures read as money does elsewhere: "12,000", not "12000".
        charts_[i]->chart()->setLocale(QLocale(QLocale::Chinese, QLocale::China));
        charts_[i]->chart()->setLocalizeNumbers(true);
        pages_->addTab(charts_[i], pageTitles[i]);
    }
    auto* split = new QSplitter(this);
    split->addWidget(grid_);
    split->addWidget(pages_);
    // The chart side takes the extra width when the window grows.
    split->setStretchFactor(1, 1);

    count_ = label("Label2", this);
    total_ = label("Label3", this);
    auto* status = new QHBoxLayout;
    status->addWidget(count_);
    status->addWidget(total_);
    status->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(split, 1);
    layout->addLayout(status);
}

// Without the date tick, from and to stay unset and the range does not narrow the report. On a
// DbError only the message is shown; the grid, charts and report_ keep the last good result.
void AnalysisWindow::BitBtn1Click()
{
    ReportFilter f;
    if (dateCheck_->isChecked()) {
        f.from = from_->date();
        f.to = to_->date();
    }
    f.category = category_.value();
    f.account = account_.value();
    f.member = member_.value();
    try {
        BusyCursor busy(*ctx_.db, this);
        report_ = analysisReport(*ctx_.db, ctx_.state->CurrentBookName, side_.side, grouping_->currentIndex(), f);
    } catch (const DbError& e) {
        ctx_.messages->error(this, QString(), e.message());
        return;
    }
    QList<QStringList> rows;
    for (const GroupRow& r : report_.rows)
        rows << QStringList{r.key, r.amount.toDisplay()};
    fillGrid(grid_, {QStringLiteral("统计的项"), QStringLiteral("金额")}, rows, {1});
    grid_->setColumnWidth(0, 120);
    count_->setText(QStringLiteral("数量：") + QString::number(report_.rows.size()));
    // The total is optional: when there is none, the label shows only its caption.
    total_->setText(QStringLiteral("合计金额：") + (report_.total ? report_.total->toDisplay() : QString()));
    // Charts are drawn only after report_ holds the new result, because drawCharts reads it.
    drawCharts();
    excel_->setEnabled(true);
}

void AnalysisWindow::drawCharts()
{
    QStringList labels;
    QList<double> values;
    for (const GroupRow& r : report_.rows) {
        labels << r.key;
        // Dividing by 100 turns an amount of, say, 12345 into 123.45 on the chart axes.
        values << r.amount.toDouble() / 100.0;
    }
    // Every run builds new series; the old ones go with removeAllSeries.
    for (QChartView* v : charts_) {
        QChart* c = v->chart();
        c->removeAllSeries();
        // removeAxis hands the axis back to the caller, so each axis is deleted here; series and
        // axes from the previous run do not pile up.
        for (QAbstractAxis* axis : c->axes()) {
            c->removeAxis(axis);
            delete axis;
        }
    }

    // One helper builds matching category and value axes for both the bar and line charts. It
    // returns them so each series can attach to both.
    auto categoryAxis = [&](QChart* c) {
        auto* x = new QBarCategoryAxis;
        x->append(labels);
        // Side by side, more than a few labels are cut to "202…": stand them up.
        if (labels.size() > 4)
            x->setLabelsAngle(-90);
        c->addAxis(x, Qt::AlignBottom);
        auto* y = new QValueAxis;
        c->addAxis(y, Qt::AlignLeft);
        return std::pair{x, y};
    };

    QChart* bar = charts_[0]->chart();
    auto* set = new QBarSet(QStringLiteral("金额"));
    for (double v : values)
        *set << v;
    auto* bars = new QBarSeries;
    bars->append(set);
    bar->addSeries(bars);
    auto [bx, by] = categoryAxis(bar);
    bars->attachAxis(bx);
    bars->attachAxis(by);

    QChart* line = charts_[1]->chart();
    auto* points = new QLineSeries;
    points->setName(QStringLiteral("金额"));
    // Point i sits at x = i, so it falls on the i-th category label.
    for (int i = 0; i < values.size(); ++i)
        points->append(i, values[i]);
    line->addSeries(points);
    auto [lx, ly] = categoryAxis(line);
    points->attachAxis(lx);
    points->attachAxis(ly);

    QChart* pie = charts_[2]->chart();
    auto* slices = new QPieSeries;
    // Slice labels and values come from pieSlices(report_), separate from the labels and values
    // lists built above for the bar and line charts.
    const std::vector<PieSlice> parts = pieSlices(report_);
    for (size_t i = 0; i < parts.size(); ++i) {
        QPieSlice* s = slices->append(parts[i].label, parts[i].value);
        // A slice's colour depends only on its position, so the same position keeps its colour
        // from run to run.
        s->setColor(pieColour(int(i)));
        s->setBorderColor(Qt::white);
        s->setLabelVisible(true);
    }
    pie->addSeries(slices);
    // Every slice carries its own name and share; a legend of cut names would only repeat them.
    pie->legend()->hide();

    // Only the bar and line charts have a vertical axis; the pie chart is skipped here.
    for (QChartView* v : charts_) {
        QChart* c = v->chart();
        QList<QAbstractAxis*> axes = c->axes(Qt::Vertical);
        if (axes.isEmpty())
            continue;
        auto* y = static_cast<QValueAxis*>(axes.first());
        y->applyNiceNumbers();
        // Whole steps read as whole figures ("500", not "500.0").
        const double step = (y->max() - y->min()) / std::max(1, y->tickCount() - 1);
        y->setLabelFormat(std::abs(step - std::round(step)) < 1e-9 ? QStringLiteral("%.0f") : QStringLiteral("%.2f"));
    }
}

// Index 13 takes colour 13 % 12 = 1 (the second one) lightened to 120 since 13 / 12 = 1. Index 25
// takes the same colour lightened to 140.
QColor AnalysisWindow::pieColour(int index)
{
    // Neighbouring slices differ in hue; after twelve the hues come again, lighter.
    static const QRgb kColours[] = {0x4e79a7, 0xf28e2b, 0xe15759, 0x76b7b2, 0x59a14f, 0xedc948,
                                    0xb07aa1, 0xff9da7, 0x9c755f, 0xbab0ac, 0x2f4b7c, 0xd45087};
    constexpr int n = int(std::size(kColours));
    const QColor c(kColours[index % n]);
    return index < n ? c : c.lighter(100 + 20 * (index / n));
}

void AnalysisWindow::BitBtn2Click()
{
    // Exports the kept report_ together with this window's side.
    ExportFile::exportSheet(ctx_, this, ReportSheets::analysisSheet(ctx_.state->CurrentBookName, side_.side, report_));
}
