#pragma once
// Printed lists.  A template describes the page (size, orientation, margins),
// the page header (title, page number and print time, ruled column titles),
// the detail rows, the summary after the last row and the page footer with the
// totals of the page.  The renderer lays a table of rows out page by page with
// QPainter on any paged device (a printer or a PDF), or page by page into the
// images of the print preview.

#include "data/money.h"
#include "output/maker.h"
#include <QDateTime>
#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class QImage;
class QPagedPaintDevice;
class QPainter;
class PdfTextRecord;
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

// "序号" at 0 mm showing the record's key (field ID): a printed list of
// records numbers each by its key, so a printed row can be found again.
ReportColumn recordKeyColumn();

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

// The rows of a report, read a block at a time when a page is laid out or
// painted, so that a long list is never held whole.
class ReportRows {
public:
    virtual ~ReportRows() = default;
    virtual QStringList fields() const = 0;
    virtual qint64 count() const = 0;
    // Up to `n` rows from row `first` on (fewer at the end), values in the
    // order of fields().
    virtual QList<QVariantList> read(qint64 first, int n) const = 0;
};

// The rows of a table held in memory.
std::shared_ptr<const ReportRows> tableRows(ReportTable table);

// The sums of a template's totalled columns over some rows, as printed.
class ReportTotals {
public:
    ReportTotals() = default;
    ReportTotals(const ListReportTemplate& t, const QStringList& fields);
    // Sums made elsewhere (by the engine): `rows` rows, and per column of the
    // template the sum of its field (null for none).
    ReportTotals(const ListReportTemplate& t, qint64 rows, const QVariantList& sums);
    void add(const QVariantList& row);
    qint64 rows() const { return rows_; }
    // The printed total of the template's column `column`; empty for columns not totalled.
    QString text(qsizetype column) const;

private:
    struct Sum {
        MoneyTotal money;
        qint64 count = 0;
        double fixed = 0;
    };
    QList<CellFormat> formats_;
    QList<int> fields_;   // per column: the field summed, -1 when not totalled
    QList<Sum> sums_;
    qint64 rows_ = 0;
};

// What a report prints: the template, its rows, and the sums over every row
// when whoever read the rows made them on the way (else they are summed when
// the summary is painted).
struct ListReportDocument {
    ListReportTemplate tmpl;
    std::shared_ptr<const ReportRows> rows;
    std::optional<ReportTotals> totals;

    ListReportDocument(ListReportTemplate t, std::shared_ptr<const ReportRows> r,
                       std::optional<ReportTotals> sums = std::nullopt);
    ListReportDocument(ListReportTemplate t, ReportTable table);
};

// The pages of a report laid out for one paper (page breaks only; the rows of
// a page are read when it is painted).  Any page can be painted on any device
// (a printer, a PDF, an image of the preview) and comes out as on the paper
// it was laid out for.
class ListReportPages {
public:
    // Lays the document out on the device's page layout (see applyPageLayout).
    ListReportPages(ListReportDocument doc, QPagedPaintDevice* paper);
    ~ListReportPages();
    ListReportPages(const ListReportPages&) = delete;
    ListReportPages& operator=(const ListReportPages&) = delete;

    int count() const;
    const ListReportDocument& document() const;
    // The whole sheet and the part painted on, in millimetres on the sheet.
    QRectF paperMm() const;
    QRectF paintRectMm() const;

    // Paints page `page` (0-based) with the painter's origin at the top left
    // of the paint rectangle; texts go to `record` when given.
    void paint(QPainter& painter, int page, const QDateTime& printedAt, PdfTextRecord* record = nullptr) const;
    // The whole sheet of one page as an image of `dotsPerInch`, white paper.
    QImage image(int page, double dotsPerInch, const QDateTime& printedAt) const;

    // Paints every page onto the device (a new page before each but the
    // first); `step(done, pages)` is asked before each page and stops the
    // work by returning false.  Returns the pages painted; 0 when the device
    // cannot be painted on or the work was stopped.
    using Step = std::function<bool(int done, int pages)>;
    int paintAll(QPagedPaintDevice* device, const QDateTime& printedAt, const Step& step = {},
                 PdfTextRecord* record = nullptr) const;

private:
    class Layout;
    std::unique_ptr<Layout> layout_;
};

class ListReportRenderer {
public:
    ListReportRenderer(ListReportTemplate tmpl, ReportTable table);
    explicit ListReportRenderer(ListReportDocument doc);

    // The time printed in the page header; the current time when not set.
    void setPrintedAt(const QDateTime& when) { printedAt_ = when; }

    // Paints every page within the device's page layout (see applyPageLayout)
    // and returns the number of pages, 0 when the device cannot be painted on
    // or `step` stopped it.  A printer printing to a PDF file gets a file whose
    // text reads back as printed (see writeListReportPdf).
    int paint(QPagedPaintDevice* device, const ListReportPages::Step& step = {}) const;

    const ListReportTemplate& reportTemplate() const { return doc_.tmpl; }
    const ListReportDocument& document() const { return doc_; }

private:
    ListReportDocument doc_;
    QDateTime printedAt_;
};

// The title of the report's first page (book name and report word): the
// title of a written PDF and the name of the print job.
QString listReportTitle(const ListReportTemplate& tmpl, const ReportTable& table);
QString listReportTitle(const ListReportDocument& doc);

// The pages the report takes on the printer's paper (nothing is painted).
int listReportPageCount(const ListReportTemplate& tmpl, const ReportTable& table);
int listReportPageCount(const ListReportDocument& doc);

// Gives the device the template's page size, orientation and margins.
void applyPageLayout(QPagedPaintDevice* device, const ListReportTemplate& tmpl);

// Writes the report as a PDF file titled by listReportTitle; false when the
// file cannot be written.  Text copied or searched in the file equals the
// text printed (reports/pdf_text_map.h).
bool writeListReportPdf(const ListReportTemplate& tmpl, const ReportTable& table, const QString& path,
                        const QDateTime& printedAt = QDateTime());
bool writeListReportPdf(const ListReportDocument& doc, const QString& path, const QDateTime& printedAt = QDateTime());

class ListReportPreview;

// A print preview of the report (deleted when closed), from which the user
// prints.  The dialog owns its printer and the rows.
ListReportPreview* newListReportPreview(const ListReportDocument& doc, QWidget* parent = nullptr);
ListReportPreview* newListReportPreview(const ListReportTemplate& tmpl, const ReportTable& table,
                                        QWidget* parent = nullptr);

// Opens the preview modally.
void showListReportPreview(const ListReportTemplate& tmpl, const ReportTable& table, QWidget* parent = nullptr);
