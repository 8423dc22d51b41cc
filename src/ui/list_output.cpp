#include "ui/list_output.h"

#include "data/database.h"

#include <QThread>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <QProgressDialog>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

ListReportTemplate listReportTemplate(const ListDescriptor& d)
{
    QList<ReportColumn> columns;
    if (d.print)
        for (const PrintColumnDesc& c : d.print->columns)
            columns << (c.money ? ReportColumn::money(c.title, c.field, c.startMm, c.total)
                                : ReportColumn::text(c.title, c.field, c.startMm));
    return standardListTemplate(d.print ? d.print->reportWord : QString(), columns,
                                d.print ? d.print->documentName : QString());
}

std::optional<ReportTable> readPrintRows(Database& db, const ListFilter& filter, const ListExport::Step& step)
{
    const ListTotals totals = filter.totals(db);
    QSqlQuery& q = db.run(filter.printSql(), filter.printParams());
    ReportTable t;
    for (int i = 0; i < q.record().count(); ++i)
        t.fields << q.record().fieldName(i);
    const int n = int(t.fields.size());
    qint64 done = 0;
    while (q.next()) {
        QVariantList row(n);
        for (int i = 0; i < n; ++i)
            row[i] = q.value(i);
        t.rows << row;
        if (++done % 512 == 0 && step && !step(done, totals.count))
            return std::nullopt;
    }
    return t;
}

struct ListJob::Shared {
    std::atomic<bool> cancelled{false};
    std::atomic<qint64> done{0};
    std::atomic<qint64> total{-1};   // unknown until the work says
    QString error;                   // written by the thread before it ends
    QTemporaryDir dir;               // the snapshot
};

ListJob::ListJob(Database& db, const QString& text, Work work, QWidget* parent)
    : QObject(parent), shared_(std::make_shared<Shared>()), dataFile_(db.path()), text_(text), work_(std::move(work)),
      parent_(parent)
{
}

ListJob::~ListJob()
{
    cancel();
    if (thread_) {
        thread_->wait();
        delete thread_;
    }
    delete dialog_.data();
}

bool ListJob::running() const { return thread_ && !thread_->isFinished(); }

void ListJob::cancel() { shared_->cancelled = true; }

void ListJob::start()
{
    std::shared_ptr<Shared> shared = shared_;
    const QString source = dataFile_;
    Work work = work_;
    thread_ = QThread::create([shared, source, work] {
        try {
            if (!shared->dir.isValid())
                throw DbError(QStringLiteral("无法创建临时文件夹"));
            const QString copy = shared->dir.filePath(QStringLiteral("snapshot.hlx"));
            Database::snapshotFile(source, copy);
            if (shared->cancelled)
                return;
            Database snapshot(copy);
            shared->error = work(snapshot, [&shared](qint64 done, qint64 total) {
                shared->total = total;
                shared->done = done;
                return !shared->cancelled;
            });
        } catch (const DbError& e) {
            shared->error = e.message();
        } catch (const std::exception& e) {
            shared->error = QString::fromLocal8Bit(e.what());
        }
    });
    connect(thread_, &QThread::finished, this, &ListJob::done);

    // Not modal: the rest of the program stays usable meanwhile.
    dialog_ = new QProgressDialog(text_, QStringLiteral("取消"), 0, 0, parent_);
    dialog_->setObjectName(QStringLiteral("ListProgress"));
    dialog_->setWindowModality(Qt::NonModal);
    dialog_->setMinimumDuration(300);
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    connect(dialog_, &QProgressDialog::canceled, this, &ListJob::cancel);
    timer_ = new QTimer(this);
    timer_->setInterval(100);
    connect(timer_, &QTimer::timeout, this, [this] {
        const qint64 total = shared_->total;
        if (total < 0 || !dialog_)
            return;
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
    emit finished(cancelled, cancelled ? QString() : shared_->error);
}

ListJob* startListExport(Database& db, const ListFilter& filter, const QString& path, QWidget* parent)
{
    auto* job = new ListJob(db, QStringLiteral("正在导出……"),
                            [filter, path](Database& snapshot, const ListExport::Step& step) {
                                return ListExport::write(snapshot, filter, path, step).error;
                            },
                            parent);
    job->start();
    return job;
}

ListJob* startReadingPrintRows(Database& db, const ListFilter& filter, std::shared_ptr<ReportTable> rows, QWidget* parent)
{
    auto* job = new ListJob(db, QStringLiteral("正在准备打印……"),
                            [filter, rows](Database& snapshot, const ListExport::Step& step) {
                                if (std::optional<ReportTable> t = readPrintRows(snapshot, filter, step))
                                    *rows = std::move(*t);
                                return QString();
                            },
                            parent);
    job->start();
    return job;
}

ReportSink previewSink()
{
    return [](const ListReportTemplate& t, const ReportTable& rows, QWidget* parent) {
        showListReportPreview(t, rows, parent);
    };
}
