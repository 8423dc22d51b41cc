/*
 * Runs the 收支月报表 or 收支年报表 window. It offers a date range, account and member pick boxes, and
 * buttons to run, export, print and close. 统计 checks the range, builds a PeriodReport into report_
 * and shows it in the grid and the six status labels. Excel and 打印 start disabled and are enabled
 * only after a run succeeds, so they always read the last report_. The export and the print
 * preview both work from the same report_ rows.
 */
#include "reports/period_report_window.h"

#include "data/program_state.h"
#include "reports/report_sheets.h"
#include "ui/desktop_service.h"
#include "ui/list_report.h"
#include "ui/message_service.h"
#include "ui/pick_boxes.h"
#include "ui/export_file.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include "ui/list_report_preview.h"
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace ReportControls;

PeriodReportWindow::PeriodReportWindow(AppContext& ctx, PeriodKind kind, QWidget* parent)
    : QWidget(parent), ctx_(ctx), info_(periodReportInfo(kind))
{
    setObjectName(info_.window);
    setWindowTitle(info_.caption);
    // If the program's TodayText does not parse as "yyyy-MM-dd", the system date is used instead.
    const QDate today = QDate::fromString(ctx.state->TodayText, QStringLiteral("yyyy-MM-dd")).isValid()
                            ? QDate::fromString(ctx.state->TodayText, QStringLiteral("yyyy-MM-dd"))
                            : QDate::currentDate();

    auto* conditions = new QGroupBox(QStringLiteral("查询条件"), this);
    auto* g = new QGridLayout(conditions);
    from_ = dateEdit(defaultPeriodFrom(kind, today), "DateTimePicker1", conditions);
    to_ = dateEdit(defaultPeriodTo(kind, today), "DateTimePicker2", conditions);
    g->addWidget(from_, 0, 0);
    g->addWidget(new QLabel(QStringLiteral("至："), conditions), 0, 1);
    g->addWidget(to_, 0, 2);
    account_ = addPick(g, 1, 0, QStringLiteral("账户名称"), "CheckBox1", "DBLookupComboBox1", conditions);
    member_ = addPick(g, 2, 0, QStringLiteral("家庭成员"), "CheckBox2", "DBLookupComboBox2", conditions);
    ctx.boxes->DBComAccount(account_.box);
    ctx.boxes->DBComFamily(member_.box);
    // Both pick boxes start with nothing selected.
    account_.box->setCurrentIndex(-1);
    member_.box->setCurrentIndex(-1);

    auto* run = button(QStringLiteral("统计"), "BitBtn1", this);
    excel_ = button(QStringLiteral("Excel"), "BitBtn2", this);
    print_ = button(QStringLiteral("打印"), "BitBtn4", this);
    auto* exit = button(QStringLiteral("退出"), "BitBtn3", this);
    excel_->setEnabled(false);
    print_->setEnabled(false);
    run->setDefault(true);
    connect(run, &QPushButton::clicked, this, &PeriodReportWindow::BitBtn1Click);
    connect(excel_, &QPushButton::clicked, this, &PeriodReportWindow::BitBtn2Click);
    connect(print_, &QPushButton::clicked, this, &PeriodReportWindow::BitBtn4Click);
    connect(exit, &QPushButton::clicked, this, &QWidget::close);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("ProgressBar1"));
    progress_->setValue(0);

    auto* buttons = new QVBoxLayout;
    auto* row = new QHBoxLayout;
    for (QPushButton* b : {run, excel_, print_, exit})
        row->addWidget(b);
    buttons->addLayout(row);
    buttons->addWidget(progress_);
    auto* top = new QHBoxLayout;
    top->addWidget(conditions);
    top->addLayout(buttons);
    top->addStretch();

    grid_ = grid("DBGrid1", this);
    auto* status = new QHBoxLayout;
    // The labels are named Label1 to Label3 and Label5 to Label7; there is no Label4.
    const char* names[] = {"Label1", "Label2", "Label3", "Label5", "Label6", "Label7"};
    for (int i = 0; i < 6; ++i) {
        labels_[i] = label(names[i], this);
        status->addWidget(labels_[i]);
    }
    status->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grid_, 1);
    layout->addLayout(status);
}

void PeriodReportWindow::BitBtn1Click()
{
    const QDate from = from_->date(), to = to_->date();
    // A reversed range is rejected here before any query runs. Otherwise periodCount would return
    // 0 and the report would come out empty.
    if (from > to) {
        ctx_.messages->show(this, periodRangeError());
        return;
    }
    ReportFilter filter;
    filter.account = account_.value();
    filter.member = member_.value();
    const int n = periodCount(info_.kind, from, to);
    // The bar is sized to the number of periods but only jumps from 0 to n after the query
    // returns. No progress is reported while it runs.
    progress_->setRange(0, n);
    progress_->setValue(0);
    try {
        BusyCursor busy(*ctx_.db, this);
        report_ = periodReport(*ctx_.db, ctx_.state->CurrentBookName, info_.kind, from, to, filter);
    } catch (const DbError& e) {
        // After a database error, report_ and the enabled buttons stay as they were from the
        // previous run.
        ctx_.messages->error(this, QString(), e.message());
        return;
    }
    progress_->setValue(n);

    QList<QStringList> rows;
    for (const PeriodRow& r : report_.rows)
        rows << QStringList{r.period, r.income.toDisplay(), QString::number(r.incomeCount), r.expense.toDisplay(),
                            QString::number(r.expenseCount), r.balance().toDisplay(), expenseShareText(r)};
    fillGrid(grid_,
             {info_.periodTitle, QStringLiteral("收入金额"), QStringLiteral("收入笔数"), QStringLiteral("支出金额"),
              QStringLiteral("支出笔数"), QStringLiteral("结余金额"), QStringLiteral("支出占收入")},
             rows, {1, 2, 3, 4, 5, 6});
    labels_[0]->setText(QStringLiteral("数量：") + QString::number(report_.rows.size()));
    labels_[1]->setText(QStringLiteral("收入合计：") + report_.incomeTotal.toDisplay());
    labels_[2]->setText(QStringLiteral("收入笔数：") + QString::number(report_.incomeCount));
    labels_[3]->setText(QStringLiteral("支出合计：") + report_.expenseTotal.toDisplay());
    labels_[4]->setText(QStringLiteral("支出笔数：") + QString::number(report_.expenseCount));
    labels_[5]->setText(QStringLiteral("结余合计：") + report_.balanceTotal().toDisplay());
    excel_->setEnabled(true);
    print_->setEnabled(true);
}

void PeriodReportWindow::BitBtn2Click()
{
    ExportFile::exportSheet(ctx_, this, ReportSheets::periodSheet(ctx_.state->CurrentBookName, report_));
}

ListReportTemplate PeriodReportWindow::printTemplate() const
{
    ListReportTemplate t;
    t.documentName = info_.printFile;
    t.orientation = QPageLayout::Portrait;
    t.title = info_.printTitle;
    auto right = [](ReportColumn c) {
        c.align = Qt::AlignRight;
        return c;
    };
    // The second argument of each column is a field name of printTable(). theDate through theBC
    // must match those fields for each column to find its value.
    t.columns = {
        ReportColumn::number(QStringLiteral("序号"), 0),
        ReportColumn::text(info_.periodTitle, QStringLiteral("theDate"), 11),
        ReportColumn::money(QStringLiteral("收入金额"), QStringLiteral("theSM"), 35),
        right(ReportColumn::count(QStringLiteral("收入笔数"), QStringLiteral("theSC"), 59, true)),
        ReportColumn::money(QStringLiteral("支出金额"), QStringLiteral("theZM"), 83),
        right(ReportColumn::count(QStringLiteral("支出笔数"), QStringLiteral("theZC"), 107, true)),
        ReportColumn::money(QStringLiteral("结余"), QStringLiteral("theJY"), 131),
        right(ReportColumn::text(QString(), QStringLiteral("theBC"), 155)),
    };
    // The footer text starts at the same offset as the last column.
    t.footerRightText = makerWebAddress();
    t.footerRightStartMm = 155;
    return t;
}

ReportTable PeriodReportWindow::printTable() const
{
    ReportTable table;
    table.fields = {QStringLiteral("ID"), QStringLiteral("theDate"), QStringLiteral("theSM"), QStringLiteral("theSC"),
                    QStringLiteral("theZM"), QStringLiteral("theZC"), QStringLiteral("theJY"), QStringLiteral("theBC")};
    qint64 id = 0;
    // The ID counts from 1 in report order. The share is the same text the window shows.
    for (const PeriodRow& r : report_.rows)
        table.rows << QVariantList{++id, r.period, r.income.toCell(), r.incomeCount, r.expense.toCell(), r.expenseCount,
                                   r.balance().toCell(), expenseShareText(r)};
    return table;
}

void PeriodReportWindow::BitBtn4Click()
{
    // The template and table are rebuilt on each click from the current report_.
    ListReportPreview* preview = newListReportPreview(printTemplate(), printTable(), this);
    preview->open();
}
