#pragma once
// Printing and exporting a filtered list: the rows are read through the
// list's filter with a progress dialog that can be cancelled, and written as
// a workbook, or summed for the list report, whose pages then read their rows
// from the same moment of the book when they are shown or printed.

#include "output/list_export.h"
#include "output/list_filter.h"
#include "ui/list_report.h"

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <functional>
#include <memory>
#include <optional>

class DesktopService;
class QWidget;

// The list report template of a descriptor that prints.
ListReportTemplate listReportTemplate(const ListDescriptor& d);


// Work on a list that may be long, done in a thread of its own on a second
// connection that reads one moment of the book (ReadSession: a long read never
// holds the program's own connection), with a progress dialog
// that runs to the end and can cancel.  The window that started it stays
// usable; finished() comes back in the window's thread.  Destroying the job
// cancels it and waits for its thread.
class ListJob : public QObject {
    Q_OBJECT
public:
    // Runs in the job's thread on the snapshot; calls `step` now and then
    // (false: cancelled, stop) and returns what went wrong (empty: done).
    using Work = std::function<QString(Database& snapshot, const ListExport::Step& step)>;

    ListJob(Database& db, const QString& text, Work work, QWidget* parent);
    ~ListJob() override;
    void start();
    void cancel();
    bool running() const;
    // Keeps the rows of `query` as the work saw them, for reads after the job
    // (call before start()): once the work is done, keptRows() reads them on
    // session().
    void keepRows(const ListQuery& query);
    ListQuery keptRows() const;
    std::shared_ptr<class ReadSession> session() const;

signals:
    // `error` is empty when the work was done or cancelled.
    void finished(bool cancelled, const QString& error);

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    QString dataFile_;
    QString text_;
    Work work_;
    QWidget* parent_;
    class QThread* thread_ = nullptr;
    QPointer<QProgressDialog> dialog_;
    class QTimer* timer_ = nullptr;
    void done();
};

// Writes the list's export to `path` in a ListJob; finished() tells how it
// went (a failure to write as the message for the user).
ListJob* startListExport(Database& db, const ListFilter& filter, const QString& path, QWidget* parent);

// What a window does with a prepared report: the preview by default; tests
// write a PDF instead.
using ReportSink = std::function<void(const ListReportDocument&, QWidget*)>;
ReportSink previewSink();

// The count and sums of the print rows, as the report's summary prints them.
ReportTotals printSums(Database& db, const ListFilter& filter);

// Sums the print rows in a ListJob; once it finished, `sums` holds the sums.
ListJob* startPreparingPrint(Database& db, const ListFilter& filter, std::shared_ptr<ReportTotals> sums, QWidget* parent);

// The list report over the rows of a finished print job: its pages read
// their rows from the moment the job read (by the list's key, a block at a
// time), kept until the document's rows are gone.  Throws DbError when they
// cannot be read.
ListReportDocument printDocument(const ListJob& job, const ListFilter& filter, const ReportTotals& sums);

// Lists longer than this many pages are laid out only when the user agrees.
inline constexpr int kPagesWithoutAsking = 5000;
