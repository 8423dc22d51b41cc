#include "ui/list_output.h"

#include "data/database.h"
#include "reports/sheet_layouts.h"

#include <QApplication>
#include <QProgressDialog>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// A progress dialog shown only for long lists; processes events every few
// hundred rows so that the window stays responsive and 取消 is seen.
class Progress {
public:
    Progress(QWidget* parent, const QString& text, qint64 total)
    {
        if (total < 2000)
            return;
        dialog_ = new QProgressDialog(text, QStringLiteral("取消"), 0, int(qMin<qint64>(total, INT_MAX)), parent);
        dialog_->setObjectName(QStringLiteral("ListProgress"));
        dialog_->setWindowModality(Qt::WindowModal);
        dialog_->setMinimumDuration(300);
    }
    ~Progress() { delete dialog_; }
    // False when the user cancelled.
    bool step(qint64 done)
    {
        if (!dialog_ || done % 500 != 0)
            return true;
        dialog_->setValue(int(done));
        QApplication::processEvents();
        return !dialog_->wasCanceled();
    }

private:
    QProgressDialog* dialog_ = nullptr;
};

} // namespace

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

std::optional<ReportTable> readPrintRows(Database& db, const ListFilter& filter, QWidget* parent)
{
    const ListTotals totals = filter.totals(db);
    Progress progress(parent, QStringLiteral("正在准备打印……"), totals.count);
    QSqlQuery q(db.connection());
    q.setForwardOnly(true);
    q.prepare(filter.printSql());
    for (const QVariant& p : filter.printParams())
        q.addBindValue(p);
    if (!q.exec())
        throw DbError(q.lastError().text());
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
        if (!progress.step(++done))
            return std::nullopt;
    }
    return t;
}

std::optional<SheetDoc> buildExportSheet(Database& db, const ListFilter& filter, QWidget* parent)
{
    const ListTotals totals = filter.totals(db);
    Progress progress(parent, QStringLiteral("正在导出……"), totals.count);
    SheetLayouts::ListSheet s;
    s.title = filter.exportTitle();
    s.caption = filter.exportCaption();
    s.widths = filter.descriptor().exportDesc.widths;
    s.headers = filter.exportHeaders();
    s.lastColumn = int(s.headers.size());
    s.rows.reserve(totals.count);
    qint64 done = 0;
    const bool complete = filter.forEachRow(db, [&](const QVariantList& row) {
        s.rows << filter.exportRow(row);
        return progress.step(++done);
    });
    if (!complete)
        return std::nullopt;
    s.totals = filter.exportTotals(totals);
    s.page = filter.exportPage();
    return SheetLayouts::listSheet(s);
}

ReportSink previewSink()
{
    return [](const ListReportTemplate& t, const ReportTable& rows, QWidget* parent) {
        showListReportPreview(t, rows, parent);
    };
}
