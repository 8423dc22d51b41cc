#pragma once
// Printed lists.  A template describes the page (size, orientation, margins),
// the page header (title, page number and print time, ruled column titles),
// the detail rows, the summary after the last row and the page footer with the
// totals of the page.  The renderer lays a table of rows out page by page with
// QPainter on any paged device: the printer behind the print preview, or a PDF.

#include "reports/maker.h"
#include <QDateTime>
#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <QStringList>
#include <QVariant>

class QPagedPaintDevice;
class QPrintPreviewDialog;
class QSqlQuery;
class QWidget;

// The rows to print, as any query gives them: field names and one list of
// values per row, in the order of the fields.
struct ReportTable {
    QStringList fields;
    QList<QVariantList> rows;

    // Case-insensitive, as SQL column names are; -1 when there is no such field.
    int fieldIndex(const QString& name) const;
};

// Reads every row of an executed select, from its first row on.
ReportTable reportTableFromQuery(QSqlQuery& query);

enum class CellFormat {
    Text,    // the value as text, on one line (or wrapped, see ReportColumn::wrap)
    Money,   // "12,345.60": integer values are cents as stored, texts are decimal amounts
    Count,   // whole numbers, "1234"
    Fixed2,  // "0.25": two decimals, no grouping
};

struct ReportColumn {
    QString title;        // may be empty: the title cell stays blank
    QString field;        // the field of the table shown in the column
    double startMm = 0;   // from the left margin; the column runs to the next start or the right edge
    CellFormat format = CellFormat::Text;
    Qt::Alignment align = Qt::AlignLeft;
    bool total = false;      // summed in the summary and in the page footer
    bool wrap = false;       // the whole text, wrapped; the row grows to hold it
    bool rowNumber = false;  // shows 1, 2, 3 ... instead of a field

    static ReportColumn text(const QString& title, const QString& field, double startMm);
    static ReportColumn money(const QString& title, const QString& field, double startMm, bool total = true);
    static ReportColumn count(const QString& title, const QString& field, double startMm, bool total = false);
    static ReportColumn fixed2(const QString& title, const QString& field, double startMm);
    static ReportColumn number(const QString& title, double startMm);  // running row number
    ReportColumn& wrapped() { wrap = true; return *this; }
    ReportColumn& totalled(bool on = true) { total = on; return *this; }
};

struct ListReportTemplate {
    QString documentName;  // the report's file name, which tells the templates apart (never printed)

    QPageSize::PageSizeId pageSize = QPageSize::A4;
    QPageLayout::Orientation orientation = QPageLayout::Landscape;
    QMarginsF marginsMm{10, 10, 10, 10};

    // Font sizes are in pixels of a 96-per-inch screen, as report designers give them.
    QStringList fontFamilies = defaultFontFamilies();
    double fontPixels = 13;
    double titlePixels = 19;

    // Page header.  The title is the value of titleField in the page's first
    // row (when titleField is set) followed by title.
    QString titleField;
    QString title;
    double titleTopMm = 1;
    double infoTopMm = 9;  // the page-number and print-time line
    QString pageNumberText = QStringLiteral("页数 %1");  // %1 the page, %2 the number of pages
    QString dateTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");  // empty: no print time
    double columnTitlesTopMm = 15;
    double columnTitlesHeightMm = 6;

    QList<ReportColumn> columns;
    double rowHeightMm = 7;

    bool hasSummary = true;
    QString summaryText = QStringLiteral("合计 %1");  // %1 the number of rows
    double summaryHeightMm = 7;

    bool hasPageFooter = true;
    QString pageFooterText = QStringLiteral("本页合计 %1");  // %1 the rows on the page
    double pageFooterHeightMm = 7;
    QString footerRightText;         // e.g. the web address
    double footerRightStartMm = -1;  // where it starts; negative: right-aligned at the right edge

    static QStringList defaultFontFamilies();
};


// The landscape list of the result-list windows: the title is the book name of
// the rows (field BName) followed by the report word; "序号" at 0 mm shows the
// record key (field ID); the given columns follow; the summary and every page
// footer carry the totals of the columns marked total; the web address stands
// at the right edge of the footer.
ListReportTemplate standardListTemplate(const QString& reportWord, const QList<ReportColumn>& columns,
                                        const QString& documentName = QString());

class ListReportRenderer {
public:
    ListReportRenderer(ListReportTemplate tmpl, ReportTable table);

    // The time printed in the page header; the current time when not set.
    void setPrintedAt(const QDateTime& when) { printedAt_ = when; }

    // Paints every page within the device's page layout (see applyPageLayout)
    // and returns the number of pages, 0 when the device cannot be painted on.
    // A printer printing to a PDF file gets a file whose text reads back as
    // printed (see writeListReportPdf).
    int paint(QPagedPaintDevice* device) const;

    const ListReportTemplate& reportTemplate() const { return tmpl_; }
    const ReportTable& table() const { return table_; }

private:
    ListReportTemplate tmpl_;
    ReportTable table_;
    QDateTime printedAt_;
};

// The title of the report's first page (book name and report word): the
// title of a written PDF and the name of the print job.
QString listReportTitle(const ListReportTemplate& tmpl, const ReportTable& table);

// The pages the report takes on the printer's paper (nothing is painted).
int listReportPageCount(const ListReportTemplate& tmpl, const ReportTable& table);

// Gives the device the template's page size, orientation and margins.
void applyPageLayout(QPagedPaintDevice* device, const ListReportTemplate& tmpl);

// Writes the report as a PDF file titled by listReportTitle; false when the
// file cannot be written.  Text copied or searched in the file equals the
// text printed (reports/pdf_text_map.h).
bool writeListReportPdf(const ListReportTemplate& tmpl, const ReportTable& table, const QString& path,
                        const QDateTime& printedAt = QDateTime());

// A print preview of the report (deleted when closed), from which the user
// prints.  The dialog owns its printer and a copy of the rows.
QPrintPreviewDialog* newListReportPreview(const ListReportTemplate& tmpl, const ReportTable& table,
                                          QWidget* parent = nullptr);

// Opens the preview modally.
void showListReportPreview(const ListReportTemplate& tmpl, const ReportTable& table, QWidget* parent = nullptr);
