#pragma once
// Printing and exporting a filtered list: the rows are read through the
// list's filter with a progress dialog that can be cancelled, then handed to
// the list report (print preview, or a PDF) or written as a workbook.

#include "reports/list_export.h"
#include "reports/list_filter.h"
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

// The print rows; nullopt when `step` cancelled.
std::optional<ReportTable> readPrintRows(Database& db, const ListFilter& filter, const ListExport::Step& step = {});


// Work on a list that may be long, done in a thread of its own on a snapshot
// of the data file (a long read never holds the program's own connection,
// and bookings made meanwhile are not kept waiting), with a progress dialog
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
using ReportSink = std::function<void(const ListReportTemplate&, const ReportTable&, QWidget*)>;
ReportSink previewSink();

// Reads the print rows in a ListJob; once it finished, `rows` holds them.
ListJob* startReadingPrintRows(Database& db, const ListFilter& filter, std::shared_ptr<ReportTable> rows, QWidget* parent);

// Lists longer than this many pages are laid out only when the user agrees.
inline constexpr int kPagesWithoutAsking = 5000;
