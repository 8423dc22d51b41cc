/*
 * Runs list exports and print preparation on a worker thread against a read session of the data
 * file, with a non-modal progress dialog fed by a timer. ListJob::Shared is the state the thread
 * and the window share. For printing, startPreparingPrint reads the sums and has the session keep
 * the print rows. printDocument then pages through those rows in the same session, so totals and
 * pages come from one moment.
 */
#include "ui/list_output.h"

#include "data/database.h"
#include "data/read_session.h"
#include "output/sheet_export.h"
#include "ui/list_report_preview.h"
#include "ui/query_table_model.h"

#include <QThread>
#include <QTimer>
#include <atomic>
#include <optional>
#include <QProgressDialog>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

ListReportTemplate listReportTemplate(const ListDescriptor& d)
{
    QList<ReportColumn> columns;
    // Each print column becomes a money column, carrying its total flag, or a text column at its
    // start position.
    if (d.print)
        for (const PrintColumnDesc& c : d.print->columns)
            columns << (c.money ? ReportColumn::money(c.title, c.field, c.startMm, c.total)
                                : ReportColumn::text(c.title, c.field, c.startMm));
    return standardListTemplate(d.print ? d.print->reportWord : QString(), columns,
                                d.print ? d.print->documentName : QString());
}

struct ListJob::Shared {
    std::atomic<bool> cancelled{false};
    std::atomic<qint64> done{0};
    // Stays -1 until the work's first progress call, and the timer leaves the dialog alone until
    // then.
    std::atomic<qint64> total{-1};   // unknown until the work says
    QString error;                   // written by the thread before it ends
    std::optional<ListQuery> keep;   // rows to keep for reads after the work
    std::shared_ptr<ReadSession> session;   // then the session that keeps them
    ListQuery kept;                  // and the query that reads them there
};

ListJob::ListJob(Database& db, const QString& text, Work work, QWidget* parent)
    : QObject(parent), shared_(std::make_shared<Shared>()), dataFile_(db.path()), text_(text), work_(std::move(work)),
      parent_(parent)
{
}

ListJob::~ListJob()
{
    // Destroying a QThread that is still running is not allowed in Qt, so the work is told to stop
    // at its next progress call and then waited for.
    cancel();
    if (thread_) {
        thread_->wait();
        delete thread_;
    }
    delete dialog_.data();
}

bool ListJob::running() const { return thread_ && !thread_->isFinished(); }

std::shared_ptr<ReadSession> ListJob::session() const { return shared_->session; }

void ListJob::keepRows(const ListQuery& query) { shared_->keep = query; }

ListQuery ListJob::keptRows() const { return shared_->kept; }

void ListJob::cancel() { shared_->cancelled = true; }

void ListJob::start()
{
    // The lambda captures copies of the shared pointer, the path and the work, not this, so the
    // worker holds nothing the job's destruction removes.
    std::shared_ptr<Shared> shared = shared_;
    const QString source = dataFile_;
    Work work = work_;
    thread_ = QThread::create([shared, source, work] {
        try {
            auto session = std::make_shared<ReadSession>(source);
            session->call([&](Database& snapshot) {
                shared->error = work(snapshot, [&shared](qint64 done, qint64 total) {
                    shared->total = total;
                    shared->done = done;
                    // Records counts for the timer; the false returned once cancelled lets the
                    // work stop.
                    return !shared->cancelled;
                });
            });
            // Rows and their session are kept only when a keep query was set, the job was not
            // cancelled and the work reported no error.
            if (shared->keep && !shared->cancelled && shared->error.isEmpty()) {
                shared->kept = session->keepRows(*shared->keep);
                shared->session = std::move(session);
            }
        } catch (const DbError& e) {
            shared->error = e.message();
        } catch (const std::exception& e) {
            shared->error = QString::fromLocal8Bit(e.what());
        }
    });
    // done() runs in the job's thread through a queued connection, after the worker has finished
    // writing to shared.
    connect(thread_, &QThread::finished, this, &ListJob::done);

    // Not modal: the rest of the program stays usable meanwhile.
    dialog_ = new QProgressDialog(text_, QStringLiteral("取消"), 0, 0, parent_);
    dialog_->setObjectName(QStringLiteral("ListProgress"));
    dialog_->setWindowModality(Qt::NonModal);
    // A 0..0 range shows a busy bar; setValue(0) below starts the 300 ms wait, so short jobs never
    // show the dialog.
    dialog_->setMinimumDuration(300);
    // done() alone hides the dialog, so reaching the maximum neither closes nor resets it.
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    connect(dialog_, &QProgressDialog::canceled, this, &ListJob::cancel);
    timer_ = new QTimer(this);
    timer_->setInterval(100);
    connect(timer_, &QTimer::timeout, this, [this] {
        const qint64 total = shared_->total;
        if (total < 0 || !dialog_)
            return;
        // A total of 0 would turn the bar busy again, so the maximum is at least 1; a total above
        // INT_MAX is capped to fit the int range.
        if (dialog_->maximum() != int(qMin<qint64>(total, INT_MAX)))
            dialog_->setMaximum(int(qMin<qint64>(qMax<qint64>(total, 1), INT_MAX)));
        dialog_->setValue(int(qMin<qint64>(shared_->done, dialog_->maximum())));
    });
    timer_->start();
    dialog_->setValue(0);
    thread_->start();
}

void ListJob::done()
{
    timer_->stop();
    if (dialog_) {
        dialog_->hide();
        dialog_->deleteLater();
        dialog_ = nullptr;
    }
    const bool cancelled = shared_->cancelled;
    // A cancelled job reports no error, even one the worker wrote while stopping.
    emit finished(cancelled, cancelled ? QString() : shared_->error);
}

ListJob* startListExport(Database& db, const ListFilter& filter, const QString& path, QWidget* parent)
{
    auto* job = new ListJob(db, QStringLiteral("正在导出……"),
                            [filter, path](Database& snapshot, const ListExport::Step& step) {
                                const ListExport::Outcome out = ListExport::write(snapshot, filter, path, step);
                                // Any export error is reported as SheetExport's failure text for
                                // the path.
                                return out.error.isEmpty() ? QString() : SheetExport::writeFailure(path);
                            },
                            parent);
    job->start();
    return job;
}

ReportTotals printSums(Database& db, const ListFilter& filter)
{
    const ListReportTemplate t = listReportTemplate(filter.descriptor());
    const ListTotals totals = filter.printTotals(db);
    // The template's columns are the row number, then the print columns.
    QVariantList sums{QVariant()};
    // An absent sum stays an empty cell, so each value keeps the position of its print column.
    for (const std::optional<MoneyTotal>& s : totals.sums)
        sums << (s ? s->toCell() : QVariant());
    return ReportTotals(t, totals.count, sums);
}

ListJob* startPreparingPrint(Database& db, const ListFilter& filter, std::shared_ptr<ReportTotals> sums, QWidget* parent)
{
    auto* job = new ListJob(db, QStringLiteral("正在准备打印……"),
                            [filter, sums](Database& snapshot, const ListExport::Step&) {
                                // One statement of the engine: the progress shows that it works.
                                *sums = printSums(snapshot, filter);
                                return QString();
                            },
                            parent);
    // The pages read their rows later, from the same moment.
    job->keepRows(filter.printQuery());
    // Started only after keepRows, so the worker finds the keep query already set when its work
    // ends.
    job->start();
    return job;
}

namespace {

// The print rows read in the print job's session (the moment its sums were
// read) through the list's grid model: by the list's order and key, a block
// at a time, only a few blocks kept.
class SessionRows : public ReportRows {
public:
    // The model is made and queried inside the session's call, and its titles and row count are
    // copied out for the const readers.
    SessionRows(std::shared_ptr<ReadSession> session, const ListQuery& query, qint64 count) : session_(std::move(session))
    {
        session_->call([&](Database& db) {
            model_ = std::make_unique<QueryTableModel>(db);
            model_->setQuery(query, count);
            fields_ = model_->titles();
            count_ = model_->rowCount();
        });
    }
    ~SessionRows() override
    {
        // The model belongs to the session's thread.
        try {
            // Errors are swallowed because the destructor must not throw.
            session_->call([this](Database&) { model_.reset(); });
        } catch (...) {
        }
    }

    QStringList fields() const override { return fields_; }
    qint64 count() const override { return count_; }

    QList<QVariantList> read(qint64 first, int n) const override
    {
        QList<QVariantList> rows;
        // With count 250, read(200, 100) gives end 250, so 50 rows; a negative first starts at row
        // 0.
        const qint64 end = std::min<qint64>(first + n, count_);
        session_->call([&](Database&) {
            for (qint64 r = std::max<qint64>(first, 0); r < end; ++r) {
                QVariantList row;
                row.reserve(fields_.size());
                for (const QString& f : fields_)
                    row << model_->value(int(r), f);
                rows << row;
            }
        });
        return rows;
    }

private:
    std::shared_ptr<ReadSession> session_;
    std::unique_ptr<QueryTableModel> model_;
    QStringList fields_;
    qint64 count_ = 0;
};

} // namespace

ListReportDocument printDocument(const ListJob& job, const ListFilter& filter, const ReportTotals& sums)
{
    // A job that kept no session (cancelled, failed, or never asked to keep rows) cannot give
    // pages, so this throws as for a closed database.
    if (!job.session())
        throw DbError(QStringLiteral("数据库未打开"));
    auto rows = std::make_shared<SessionRows>(job.session(), job.keptRows(), sums.rows());
    return ListReportDocument(listReportTemplate(filter.descriptor()), std::move(rows), sums);
}

ReportSink previewSink()
{
    // The preview is shown rather than run modally, so the sink returns at once while the preview
    // blocks only its parent window.
    return [](const ListReportDocument& doc, QWidget* parent) {
        ListReportPreview* preview = newListReportPreview(doc, parent);
        preview->setWindowModality(Qt::WindowModal);
        preview->show();
    };
}
