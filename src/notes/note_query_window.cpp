/*
 * A query window over notes. The check boxes and inputs form a NoteFilter, and NoteService turns
 * it into a ListCondition kept in condition_. Every later refresh, print, export, change and
 * delete reuses that condition. ButQueryClick has to run first: it stores the condition and the
 * picker dates, enables the print and export buttons, and sets queried_ so the grid's context menu
 * opens. Ref reruns the count and the list query with the sort boxes' current choice, so a new
 * order takes effect only on the next refresh. Printing and export read their rows from printSql
 * directly rather than from the grid model.
 */
#include "notes/note_query_window.h"

#include "data/program_state.h"
#include "notes/note_dialog.h"
#include "output/sheet_layouts.h"
#include "ui/action_guard.h"
#include "ui/list_report.h"
#include "ui/message_service.h"
#include "ui/pick_boxes.h"
#include "ui/query_table_model.h"
#include "ui/report_controls.h"
#include "ui/record_window.h"
#include "ui/export_file.h"
#include "ui/form_fields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Width given to the 内容 (summary) column after every model reset.
constexpr int kContentWidth = 480;

QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace

TfrmUThing_Q::TfrmUThing_Q(AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx), service_(*ctx.dm)
{
    setObjectName(QStringLiteral("TfrmUThing_Q"));
    setWindowTitle(QStringLiteral("记事查询"));
    // The window deletes itself when closed, so it must be created with new and not on the stack.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* conditions = new QGroupBox(QStringLiteral("查询条件"), this);
    conditions->setObjectName(QStringLiteral("GroupBox1"));
    checkDate_ = new QCheckBox(QStringLiteral("记事日期"), conditions);
    checkDate_->setObjectName(QStringLiteral("CheckDate"));
    checkDate_->setChecked(true);
    // The date range starts one month before today, and the date criterion starts ticked.
    from_ = new QDateEdit(QDate::currentDate().addMonths(-1), conditions);
    makeDateField(from_);
    from_->setObjectName(QStringLiteral("DateFrom"));
    to_ = new QDateEdit(QDate::currentDate(), conditions);
    makeDateField(to_);
    to_->setObjectName(QStringLiteral("DateTo"));
    for (QDateEdit* d : {from_, to_}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
        // Any change of either date, by hand or through the calendar popup, ticks the date
        // criterion.
        connect(d, &QDateEdit::dateChanged, checkDate_, [this] { checkDate_->setChecked(true); });
    }
    checkMember_ = new QCheckBox(QStringLiteral("家庭成员"), conditions);
    checkMember_->setObjectName(QStringLiteral("CheckFamily"));
    member_ = new QComboBox(conditions);
    member_->setObjectName(QStringLiteral("ComFamily"));
    member_->setEditable(true);
    member_->setMinimumWidth(140);
    ctx_.boxes->ComFamily(member_);
    // This is connected after ComFamily has filled the box, so filling does not tick the member
    // criterion. Any later change of its text does tick it, while the title and content boxes
    // react only to typing (textEdited).
    connect(member_, &QComboBox::currentTextChanged, checkMember_, [this] { checkMember_->setChecked(true); });
    checkTitle_ = new QCheckBox(QStringLiteral("标        题"), conditions);
    checkTitle_->setObjectName(QStringLiteral("CheckTitle"));
    title_ = new QLineEdit(conditions);
    title_->setObjectName(QStringLiteral("EditTitle"));
    connect(title_, &QLineEdit::textEdited, checkTitle_, [this] { checkTitle_->setChecked(true); });
    checkContent_ = new QCheckBox(QStringLiteral("内        容"), conditions);
    checkContent_->setObjectName(QStringLiteral("CheckContent"));
    content_ = new QLineEdit(conditions);
    content_->setObjectName(QStringLiteral("EditContent"));
    connect(content_, &QLineEdit::textEdited, checkContent_, [this] { checkContent_->setChecked(true); });
    auto* g = new QGridLayout(conditions);
    auto* dates = new QHBoxLayout;
    dates->addWidget(from_);
    dates->addWidget(new QLabel(QStringLiteral("至："), conditions));
    dates->addWidget(to_);
    g->addWidget(checkDate_, 0, 0);
    g->addLayout(dates, 0, 1);
    g->addWidget(checkMember_, 0, 2);
    g->addWidget(member_, 0, 3);
    g->addWidget(checkTitle_, 1, 0);
    g->addWidget(title_, 1, 1);
    g->addWidget(checkContent_, 1, 2);
    g->addWidget(content_, 1, 3);

    auto* sorting = new QGroupBox(QStringLiteral("排序条件"), this);
    sorting->setObjectName(QStringLiteral("GroupBox2"));
    order_ = new QComboBox(sorting);
    order_->setObjectName(QStringLiteral("ComOrder"));
    // The item order must match NoteOrder (Date, Member, Title, Content), because order() converts
    // the index straight into that enum.
    order_->addItems({QStringLiteral("日期"), QStringLiteral("家庭成员"), QStringLiteral("标题"), QStringLiteral("内容")});
    direction_ = new QComboBox(sorting);
    direction_->setObjectName(QStringLiteral("ComDirection"));
    // Only index 1, 降序, is read as descending.
    direction_->addItems({QStringLiteral("升序"), QStringLiteral("降序")});
    auto* s = new QHBoxLayout(sorting);
    s->addWidget(new QLabel(QStringLiteral("排序条件："), sorting));
    s->addWidget(order_);
    s->addWidget(direction_);

    auto* top = new QHBoxLayout;
    top->addWidget(conditions, 1);
    top->addWidget(sorting);

    model_ = new QueryTableModel(*ctx_.db, this);
    grid_ = ReportControls::rowGrid(model_, this);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    // After each reset the book, full Detail and ID columns are hidden and the summary widened.
    // Columns are looked up by name and skipped when the model has no such column.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        for (const QString& hidden : {QStringLiteral("账薄名称"), QStringLiteral("Detail"), QStringLiteral("ID")})
            if (model_->columnOf(hidden) >= 0)
                grid_->setColumnHidden(model_->columnOf(hidden), true);
        if (model_->columnOf(QStringLiteral("内容")) >= 0)
            grid_->setColumnWidth(model_->columnOf(QStringLiteral("内容")), kContentWidth);
    });
    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("PopupMenu1"));
    QAction* change = popup_->addAction(QStringLiteral("修改 &M"));
    change->setObjectName(QStringLiteral("M1"));
    connect(change, &QAction::triggered, this, &TfrmUThing_Q::M1Click);
    popup_->addSeparator();
    QAction* remove = popup_->addAction(QStringLiteral("删除 &D"));
    remove->setObjectName(QStringLiteral("D1"));
    connect(remove, &QAction::triggered, this, &TfrmUThing_Q::D1Click);
    // The change/delete menu opens only once a query has run; before that there is no condition to
    // refresh with.
    connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (queried_)
            popup_->popup(grid_->viewport()->mapToGlobal(pos));
    });

    labCount_ = new QLabel(QStringLiteral("记录："), this);
    labCount_->setObjectName(QStringLiteral("LabCount"));
    QPushButton* query = button(this, "ButQuery", QStringLiteral("查询"));
    excel_ = button(this, "ButExcel", QStringLiteral("Excel"));
    print_ = button(this, "ButPrint", QStringLiteral("打印"));
    QPushButton* exit = button(this, "ButExit", QStringLiteral("退出"));
    // Export and print stay disabled until ButQueryClick has built a condition for them to use.
    excel_->setEnabled(false);
    print_->setEnabled(false);
    connect(query, &QPushButton::clicked, this, &TfrmUThing_Q::ButQueryClick);
    connect(excel_, &QPushButton::clicked, this, &TfrmUThing_Q::ButExcelClick);
    connect(print_, &QPushButton::clicked, this, &TfrmUThing_Q::ButPrintClick);
    connect(exit, &QPushButton::clicked, this, &QWidget::close);
    auto* bar = new QHBoxLayout;
    bar->addWidget(labCount_);
    bar->addStretch();
    for (QPushButton* b : {query, excel_, print_, exit})
        bar->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grid_, 1);
    layout->addLayout(bar);
}

// qMax turns an index of -1 (no selection) into 0, which is NoteOrder::Date.
NoteOrder TfrmUThing_Q::order() const { return NoteOrder(qMax(0, order_->currentIndex())); }
bool TfrmUThing_Q::descending() const { return direction_->currentIndex() == 1; }

qint64 TfrmUThing_Q::currentId() const
{
    const QModelIndex i = grid_->currentIndex();
    // Returns 0 when there is no current row, and M1Click and D1Click treat 0 as nothing to do.
    // The id is read from the model, since the ID column is hidden in the grid.
    return i.isValid() ? model_->id(i.row()) : 0;
}

void TfrmUThing_Q::ButQueryClick()
{
    // A criterion left unticked stays unset in NoteFilter and adds no SQL.
    NoteFilter f;
    if (checkDate_->isChecked())
        f.dates = std::pair{from_->date(), to_->date()};
    if (checkMember_->isChecked())
        f.member = member_->currentText();
    if (checkTitle_->isChecked())
        f.title = title_->text();
    if (checkContent_->isChecked())
        f.content = content_->text();
    condition_ = service_.condition(f);
    queried_ = true;
    // The picker dates are saved whether or not the date criterion is ticked; the export title
    // shows them.
    queriedFrom_ = from_->date();
    queriedTo_ = to_->date();
    Ref();
    excel_->setEnabled(true);
    print_->setEnabled(true);
}

void TfrmUThing_Q::Ref()
{
    // The count and the list query share condition_. The label shows the same count that is handed
    // to the model.
    guardAction(*ctx_.messages, this, [this] {
        const qint64 count = service_.count(condition_);
        model_->setQuery(service_.listQuery(condition_, order(), descending()), count);
        labCount_->setText(QStringLiteral("记录：%1").arg(count));
    });
    // Selecting row 0 gives currentId a row to act on right after each refresh.
    if (model_->rowCount() > 0)
        grid_->selectRow(0);
}

void TfrmUThing_Q::M1Click()
{
    const qint64 id = currentId();
    if (id == 0)
        return;
    // The edit dialog runs modally, and the list is refreshed only when it is accepted, which
    // happens after a successful save.
    TfrmUThing_In dialog(ctx_, id, this);
    if (dialog.exec() == QDialog::Accepted)
        Ref();
}

void TfrmUThing_Q::D1Click()
{
    const qint64 id = currentId();
    // The delete confirmation is asked only when a row is current.
    if (id == 0 || !confirmDelete(ctx_, this))
        return;
    // The list is refreshed only when guardAction returns true.
    if (guardAction(*ctx_.messages, this, [&] { service_.remove(id); }))
        Ref();
}

void TfrmUThing_Q::ButPrintClick()
{
    ReportTable table;
    if (!guardAction(*ctx_.messages, this, [&] {
            // Rows come from printSql and not from the grid, so each carries the full Detail text
            // instead of the summary. finish() ends the query before the lambda returns.
            QSqlQuery& q = ctx_.db->run(service_.printSql(condition_, order(), descending()), service_.params(condition_));
            table = reportTableFromQuery(q);
            q.finish();
        }))
        return;
    ListReportTemplate t;
    t.documentName = QStringLiteral("theJS");
    t.titleField = QStringLiteral("BName");
    t.title = QStringLiteral("记事报表");
    // The Detail column is marked as wrapped so long notes print in full.
    t.columns = {recordKeyColumn(),
                 ReportColumn::text(QStringLiteral("记事日期"), QStringLiteral("TDate"), 11),
                 ReportColumn::text(QStringLiteral("家庭成员"), QStringLiteral("FName"), 35),
                 ReportColumn::text(QStringLiteral("标题"), QStringLiteral("Title"), 69),
                 ReportColumn::text(QStringLiteral("内容"), QStringLiteral("Detail"), 152).wrapped()};
    t.hasSummary = false;
    t.hasPageFooter = false;
    // sink_ is previewSink() unless setReportSink replaced it.
    sink_(ListReportDocument(t, std::move(table)), this);
}

void TfrmUThing_Q::ButExcelClick()
{
    SheetLayouts::ListSheet sheet;
    // The date range in the title as every list has it (the pickers' dates
    // when the list was queried).
    sheet.title = ctx_.state->CurrentBookName + QStringLiteral("-记事表") + SheetLayouts::rangeText(queriedFrom_, queriedTo_);
    // lastColumn 5 and the five widths match the five headers; each data row supplies the four
    // columns after 序号.
    sheet.lastColumn = 5;
    sheet.widths = {4, 10, 12, 30, 60};
    sheet.headers = {QStringLiteral("序号"), QStringLiteral("日期"), QStringLiteral("家庭成员"), QStringLiteral("标题"),
                     QStringLiteral("内容")};
    if (!guardAction(*ctx_.messages, this, [&] {
            QSqlQuery& q = ctx_.db->run(service_.printSql(condition_, order(), descending()), service_.params(condition_));
            while (q.next())
                sheet.rows << QStringList{q.value(2).toString(), q.value(3).toString(), q.value(4).toString(), q.value(5).toString()};
            q.finish();
        }))
        return;
    SheetDoc doc = SheetLayouts::listSheet(sheet);
    // Wraps column 5 (内容) from row 3 down to row 2 plus the row count, at that column's width of
    // 60. For example, 10 notes wrap rows 3 to 12.
    SheetLayouts::wrapColumn(doc, 5, 3, 2 + int(sheet.rows.size()), sheet.widths.value(4));
    ExportFile::exportSheet(ctx_, this, doc);
}
