/*
 * Shows one report-menu list window assembled from its ListDescriptor: a filter panel and buttons
 * on top, a result grid (with an optional detail grid in a splitter) and a status row for the
 * count and totals. A query stores the panel's values in last_. Ref turns them into a ListFilter
 * with the panel's current sort, loads the model, and counts either at once or in a background
 * thread; the totals then follow directly or in the background, depending on the count. Background
 * work opens its own Database connection per thread and reports back on the window's thread,
 * tagged with totalsGeneration_ so that results of an outdated query are dropped. Export and print
 * run as one ListJob at a time.
 */
#include "reports/result_list_window.h"

#include "data/database.h"
#include "data/list_reader.h"
#include "data/program_state.h"
#include "reports/list_filter_widget.h"
#include "ui/message_service.h"
#include "ui/query_table_model.h"
#include "ui/export_file.h"

#include <QDate>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QThread>
#include <QVBoxLayout>

namespace {

QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// The grids are read-only and select one whole row at a time.
QTableView* listGrid(QWidget* parent, const char* name, QueryTableModel* model)
{
    auto* g = new QTableView(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setModel(model);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->setDefaultSectionSize(22);
    return g;
}

// Collects the titles of the columns flagged as money, which the models receive through
// setMoneyColumns.
QStringList moneyTitles(const QList<ListColumnDesc>& columns)
{
    QStringList t;
    for (const ListColumnDesc& c : columns)
        if (c.money)
            t << c.title;
    return t;
}

} // namespace

ResultListWindow::ResultListWindow(AppContext& ctx, const ListDescriptor& d, QWidget* parent)
    : QWidget(parent), ctx_(ctx), d_(d)
{
    setObjectName(QString::fromLatin1(d.windowClass));
    setWindowTitle(d.caption);
    setAttribute(Qt::WA_DeleteOnClose);
    // Today comes from the program state's TodayText in yyyy-MM-dd form when that is set. An empty
    // or unparseable text falls back to the system date, which is checked again below.
    const QDate today = ctx.state && !ctx.state->TodayText.isEmpty()
                            ? QDate::fromString(ctx.state->TodayText, QStringLiteral("yyyy-MM-dd"))
                            : QDate::currentDate();
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    panel_ = new ListFilterWidget(d, ctx.boxes, today.isValid() ? today : QDate::currentDate(), this);
    top->addWidget(panel_, 1);
    auto* buttons = new QVBoxLayout;
    QPushButton* query = button(this, "BitBtn1", QStringLiteral("查询"));
    excel_ = button(this, "BitBtn2", QStringLiteral("Excel"));
    // Export and print stay disabled until Ref has shown a list.
    excel_->setEnabled(false);
    buttons->addWidget(query);
    buttons->addWidget(excel_);
    // The print button exists only when the descriptor allows printing; otherwise print_ stays
    // null, and each later use checks for that.
    if (d.print) {
        print_ = button(this, "BitBtn4", QStringLiteral("打印"));
        print_->setEnabled(false);
        buttons->addWidget(print_);
        connect(print_, &QPushButton::clicked, this, &ResultListWindow::BitBtn4Click);
    }
    QPushButton* exit = button(this, "BitBtn3", QStringLiteral("退出"));
    buttons->addWidget(exit);
    top->addLayout(buttons);
    layout->addLayout(top);
    connect(query, &QPushButton::clicked, this, &ResultListWindow::BitBtn1Click);
    connect(excel_, &QPushButton::clicked, this, &ResultListWindow::BitBtn2Click);
    connect(exit, &QPushButton::clicked, this, &QWidget::close);

    model_ = new QueryTableModel(*ctx.db, this);
    model_->setMoneyColumns(moneyTitles(d.columns));
    grid_ = listGrid(this, "DBGrid1", model_);
    // With a detail descriptor the two grids share a vertical splitter at 3:1, and a click in the
    // main grid loads that record's movements below.
    if (d.detail) {
        auto* split = new QSplitter(Qt::Vertical, this);
        split->setObjectName(QStringLiteral("Splitter1"));
        split->addWidget(grid_);
        detailModel_ = new QueryTableModel(*ctx.db, this);
        detailModel_->setMoneyColumns(moneyTitles(d.detail->columns));
        detailGrid_ = listGrid(split, "DBGrid2", detailModel_);
        split->addWidget(detailGrid_);
        split->setStretchFactor(0, 3);
        split->setStretchFactor(1, 1);
        layout->addWidget(split, 1);
        connect(grid_, &QTableView::clicked, this, &ResultListWindow::DBGrid1CellClick);
    } else {
        layout->addWidget(grid_, 1);
    }

    auto* status = new QHBoxLayout;
    const char* names[] = {"Label2", "Label3", "Label5"};
    // Creates the count label plus one label per total, at most three labels in all. Label i from
    // 1 on shows totals[i-1], so a fourth total never gets a label.
    for (int i = 0; i <= d.totals.size() && i < 3; ++i) {
        auto* l = new QLabel(i == 0 ? d.countLabel : d.totals[i - 1].label + QStringLiteral("："), this);
        l->setObjectName(QString::fromLatin1(names[i]));
        status->addWidget(l);
        labels_ << l;
    }
    status->addStretch(1);
    // The condition SQL label stays hidden; Ref updates its text after each query.
    where_ = new QLabel(this);
    where_->setObjectName(QStringLiteral("LabWhere"));
    where_->hide();
    status->addWidget(where_);
    layout->addLayout(status);
}

QString ResultListWindow::book() const { return ctx_.state ? ctx_.state->CurrentBookName : QString(); }

std::optional<ListFilter> ResultListWindow::shownFilter() const
{
    // Stays empty until a query or preset has stored conditions.
    if (!last_)
        return std::nullopt;
    ListFilterValues v = *last_;
    // Applies the panel's current sort to the stored conditions, so a changed sort takes effect
    // without querying again.
    panel_->applySort(v);
    return ListFilter(d_, book(), v);
}

void ResultListWindow::BitBtn1Click()
{
    // queried() runs after Ref even when Ref stopped on a database error.
    last_ = panel_->values();
    Ref();
    queried();
}

void ResultListWindow::preset(const QString& column, const QString& name)
{
    // An unknown column leaves the window unchanged.
    const int i = panel_->nameIndex(column);
    if (i < 0)
        return;
    panel_->preset(i, name);
    ListFilterValues v = panel_->values();
    // Every other condition is dropped: the date is unticked, the remark cleared, and every name
    // box except i emptied. Unlike BitBtn1Click, queried() is not called.
    v.dateTicked = false;
    v.remark.reset();
    for (int k = 0; k < v.names.size(); ++k)
        v.names[k] = k == i ? std::optional<QString>(name) : std::nullopt;
    last_ = v;
    Ref();
}

void ResultListWindow::Ref()
{
    const std::optional<ListFilter> f = shownFilter();
    if (!f)
        return;
    // A place saved by an earlier othersChanged belonged to the old list.
    pendingPlace_.reset();
    try {
        // The model shows the first rows at once.  A longer list is counted
        // away from the window (a million rows not yet in the page cache take
        // seconds), and the totals of a long one follow from a thread of their own.
        model_->setQueryCountingLater(f->listQuery());
        // Bumping the generation makes any count or sum still running for an earlier query discard
        // its result when it finishes.
        ++totalsGeneration_;
        if (model_->countKnown())
            counted(*f, model_->rowCount());
        else
            countInBackground(*f);
    } catch (const DbError& e) {
        // On an error the buttons, the condition label and shown_ keep their previous state.
        ctx_.messages->error(this, QString(), e.message());
        return;
    }
    for (const ListColumnDesc& c : d_.columns)
        if (c.hidden)
            grid_->setColumnHidden(model_->columnOf(c.title), true);
    // Widths apply only to titles the query actually returned.
    for (const auto& [title, px] : d_.columnWidths)
        if (model_->columnOf(title) >= 0)
            grid_->setColumnWidth(model_->columnOf(title), px);
    where_->setText(f->conditionSql());
    // shown_ keeps the conditions together with the sort, which is what Excel exports.
    shown_ = f->values();
    excel_->setEnabled(true);
    if (print_)
        print_->setEnabled(true);
}

void ResultListWindow::counted(const ListFilter& f, qint64 count)
{
    labels_[0]->setText(d_.countLabel + QString::number(count));
    // With the default threshold of 100000, a count of 150000 sums in the background, while 500
    // rows are summed at once on this thread.
    if (count > totalsAtOnce_)
        sumInBackground(f);
    else
        showTotals(f.totals(*ctx_.db));
}

void ResultListWindow::othersChanged()
{
    if (!shown_)
        return;
    // The current record and scroll position are taken before Ref replaces the rows.
    const ListPlace place = ListPlace::of(grid_, model_);
    Ref();
    // The record's row is found once every row is counted.
    if (model_->countKnown())
        place.restore(grid_, model_);
    else
        pendingPlace_ = place;
}

void ResultListWindow::showTotals(const std::optional<ListTotals>& t)
{
    for (int i = 0; i < d_.totals.size() && i + 1 < labels_.size(); ++i)
        labels_[i + 1]->setText(d_.totals[i].label + QStringLiteral("：")
                                + (!t ? QStringLiteral("计算中…") : t->sums.value(i) ? t->sums[i]->toDisplay() : QString()));
}

void ResultListWindow::sumInBackground(const ListFilter& f)
{
    showTotals(std::nullopt);
    // The worker and the done callback share this slot, which carries the totals from one thread
    // to the other.
    auto totals = std::make_shared<std::optional<ListTotals>>();
    inBackground([f, totals](Database& db) { *totals = f.totals(db); }, [this, totals] { showTotals(*totals); });
}

void ResultListWindow::countInBackground(const ListFilter& f)
{
    labels_[0]->setText(d_.countLabel + QStringLiteral("计算中…"));
    showTotals(std::nullopt);
    auto count = std::make_shared<qint64>(0);
    // The query text is captured by value, because the worker outlives this call.
    inBackground([query = f.listQuery(), count](Database& db) { *count = ListReader::countRows(db, query); },
                 [this, f, count] {
                     // The model learns the full row count before the saved place is restored,
                     // since the record's row can only be found once every row is counted.
                     model_->countArrived(*count);
                     if (pendingPlace_) {
                         pendingPlace_->restore(grid_, model_);
                         pendingPlace_.reset();
                     }
                     counted(f, *count);
                 });
}

void ResultListWindow::inBackground(std::function<void(Database&)> work, std::function<void()> done)
{
    // Captured when the work starts and compared when the thread finishes.
    const quint64 generation = totalsGeneration_;
    auto error = std::make_shared<QString>();
    const QString path = ctx_.db->path();
    // A DbError on the worker is kept as text in the shared string and shown later on the window's
    // thread.
    QThread* thread = QThread::create([work = std::move(work), path, error] {
        try {
            // A connection of its own: the program's stays free for the user meanwhile.
            Database db(path);
            work(db);
        } catch (const DbError& e) {
            *error = e.message();
        }
    });
    totalsThreads_ << thread;
    // The handler runs in this window's context. It removes the thread and schedules its deletion
    // before the generation check, so threads of stale queries are cleaned up as well.
    connect(thread, &QThread::finished, this, [this, thread, generation, error, done = std::move(done)] {
        totalsThreads_.removeOne(thread);
        thread->deleteLater();
        if (generation != totalsGeneration_)
            return;   // a newer query counts now
        if (!error->isEmpty())
            ctx_.messages->error(this, QString(), *error);
        else
            done();
    });
    thread->start();
}

ResultListWindow::~ResultListWindow()
{
    for (QThread* t : std::as_const(totalsThreads_)) {
        // Threads still listed have not yet delivered their finished handler. Each is waited for
        // before it is deleted, so no QThread is deleted while it runs.
        t->wait();
        delete t;
    }
}

void ResultListWindow::DBGrid1CellClick()
{
    const QModelIndex at = grid_->currentIndex();
    // Does nothing when there is no detail grid, no query yet, an empty list, or no current cell.
    if (!d_.detail || !last_ || model_->rowCount() == 0 || !at.isValid())
        return;
    // The detail query is built from last_ without the panel's sort; only the clicked row's id
    // selects the movements.
    const ListFilter f(d_, book(), *last_);
    detailModel_->setQuery(f.detailQuery(model_->id(at.row())));
    // The ID column is hidden again after each load, since setQuery replaces the columns.
    detailGrid_->setColumnHidden(detailModel_->columnOf(QStringLiteral("ID")), true);
}

void ResultListWindow::setOutputEnabled(bool on)
{
    // One export or print at a time; the list itself stays usable.
    excel_->setEnabled(on);
    if (print_)
        print_->setEnabled(on);
}

void ResultListWindow::BitBtn2Click()
{
    // The list as it shows.
    if (!shown_ || job_)
        return;
    const ListFilter f(d_, book(), *shown_);
    const QString path = ExportFile::ask(ctx_, this, f.exportCaption());
    // An empty path from the dialog ends here, before any job starts.
    if (path.isEmpty())
        return;
    job_ = startListExport(*ctx_.db, f, path, this);
    setOutputEnabled(false);
    // The job is released from inside its own finished signal. finish receives the error text,
    // which may be empty, unless the export was cancelled.
    connect(job_, &ListJob::finished, this, [this, path](bool cancelled, const QString& error) {
        job_->deleteLater();
        job_ = nullptr;
        setOutputEnabled(true);
        if (!cancelled)
            ExportFile::finish(ctx_, this, path, error);
    });
}

void ResultListWindow::BitBtn4Click()
{
    // The last query's conditions, sorted as the boxes read now.
    const std::optional<ListFilter> f = shownFilter();
    if (!f || !d_.print || job_)
        return;
    // The sums are filled by the job and read by the finished handler, which passes them to
    // printDocument.
    auto sums = std::make_shared<ReportTotals>();
    job_ = startPreparingPrint(*ctx_.db, *f, sums, this);
    setOutputEnabled(false);
    connect(job_, &ListJob::finished, this, [this, sums, filter = *f](bool cancelled, const QString& error) {
        // The document holds the job's snapshot; the job itself goes.
        QPointer<ListJob> job = job_;
        job_ = nullptr;
        job->deleteLater();
        setOutputEnabled(true);
        if (cancelled)
            return;
        if (!error.isEmpty()) {
            ctx_.messages->error(this, QString(), error);
            return;
        }
        try {
            const ListReportDocument doc = printDocument(*job, filter, *sums);
            const int pages = listReportPageCount(doc);
            // Beyond pagesWithoutAsking_ pages the user must confirm, and the question defaults to
            // no.
            if (pages > pagesWithoutAsking_
                && !ctx_.messages->question(this, QString(),
                                            QStringLiteral("打印的内容共有 %1 页，全部打印需要较长时间。\n确定要继续吗？").arg(pages),
                                            false))
                return;
            // The laid-out document goes to sink_, which is the preview unless set otherwise.
            sink_(doc, this);
        } catch (const DbError& e) {
            ctx_.messages->error(this, QString(), e.message());
        }
    });
}
