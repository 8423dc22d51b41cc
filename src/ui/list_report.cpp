/*
 * Lays a list report out on paged devices (printers, PDF writers and page images) and paints it
 * page by page. Rows come through a ReportRows source, either an in-memory ReportTable or another
 * reader, and ReportColumn factories say how each column is formatted and whether it is totalled.
 * A Layout, built once for a paper, measures fonts on that paper's device and paginates by placing
 * rows without painting. Each later paint places its page again, reading rows through a cache of
 * 512-row blocks. ReportTotals sums each page for its footer and every row for the summary. The
 * renderer and the PDF writer make the output file private before painting and hand it to a
 * PdfTextRecord afterwards.
 */
#include "ui/list_report.h"

#include "data/file_modes.h"
#include "data/money.h"
#include "ui/pdf_text_record.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

// Case-insensitive linear search; the first matching field wins, and -1 means the name is absent.
int ReportTable::fieldIndex(const QString& name) const
{
    for (qsizetype i = 0; i < fields.size(); ++i)
        if (fields[i].compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// The field names are taken even from an inactive or non-select query, so the table always has its
// columns; rows are copied only from an active select.
ReportTable reportTableFromQuery(QSqlQuery& query)
{
    ReportTable table;
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i)
        table.fields << record.fieldName(i);
    if (!query.isActive() || !query.isSelect())
        return table;
    // A forward-only query cannot go back; it is read from where it stands.
    if (!query.isForwardOnly() || query.at() == QSql::BeforeFirstRow) {
        if (!query.first())
            return table;
    } else if (!query.isValid() && !query.next()) {
        return table;
    }
    // do/while because the query already stands on the row to copy first.
    do {
        QVariantList row;
        row.reserve(record.count());
        for (int i = 0; i < record.count(); ++i)
            row << query.value(i);
        table.rows << row;
    } while (query.next());
    return table;
}

// Plain text column: only title, field and start are set, and the other members keep the type's
// defaults.
ReportColumn ReportColumn::text(const QString& title, const QString& field, double startMm)
{
    ReportColumn c;
    c.title = title;
    c.field = field;
    c.startMm = startMm;
    return c;
}

namespace {

// Figures stand at the right of their column.
ReportColumn figures(const QString& title, const QString& field, double startMm, CellFormat format, bool total)
{
    ReportColumn c = ReportColumn::text(title, field, startMm);
    c.format = format;
    c.align = Qt::AlignRight;
    c.total = total;
    return c;
}

} // namespace

ReportColumn ReportColumn::money(const QString& title, const QString& field, double startMm, bool total)
{
    return figures(title, field, startMm, CellFormat::Money, total);
}

ReportColumn ReportColumn::count(const QString& title, const QString& field, double startMm, bool total)
{
    return figures(title, field, startMm, CellFormat::Count, total);
}

// Two-decimal columns are never totalled.
ReportColumn ReportColumn::fixed2(const QString& title, const QString& field, double startMm)
{
    return figures(title, field, startMm, CellFormat::Fixed2, false);
}

// The running row number has no field; Count format with rowNumber makes drawCell treat it as a
// number, so it shrinks rather than being elided.
ReportColumn ReportColumn::number(const QString& title, double startMm)
{
    ReportColumn c = text(title, QString(), startMm);
    c.format = CellFormat::Count;
    c.align = Qt::AlignRight;
    c.rowNumber = true;
    return c;
}

// A Count column over the ID field, starting at the left edge (0 mm).
ReportColumn recordKeyColumn()
{
    return ReportColumn::count(QStringLiteral("序号"), QStringLiteral("ID"), 0);
}

QStringList ListReportTemplate::defaultFontFamilies()
{
    // A CJK family first so that Chinese and digits come from one font; the
    // others stand in on machines without it.
    return {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
            QStringLiteral("Microsoft YaHei"), QStringLiteral("SimSun"),
            QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Serif CJK SC"),
            QStringLiteral("Arial")};
}

// The key column always comes first, ahead of the caller's columns; titleField BName makes
// titleFor put the first row's BName value in front of the report word.
ListReportTemplate standardListTemplate(const QString& reportWord, const QList<ReportColumn>& columns,
                                        const QString& documentName)
{
    ListReportTemplate t;
    t.documentName = documentName;
    t.titleField = QStringLiteral("BName");
    t.title = reportWord;
    t.columns << recordKeyColumn();
    t.columns << columns;
    t.footerRightText = makerWebAddress();
    return t;
}

namespace {

constexpr double kPadMm = 1.0;    // space between a rule and the text of a cell
constexpr double kRuleMm = 0.25;  // line width of the rules
constexpr double kFitMm = 0.01;   // tolerance when a band just fits
constexpr double kSmallestText = 0.5;   // the least a text is shrunk to fit its column

// Plain text replacement rather than QString::arg: a pattern without %1 or %2 comes back
// unchanged, and every occurrence of a marker is replaced.
QString replaceArgs(QString pattern, const QString& a1, const QString& a2 = QString())
{
    pattern.replace(QLatin1String("%1"), a1);
    pattern.replace(QLatin1String("%2"), a2);
    return pattern;
}

// Integers are taken as cents, and doubles are rounded to cents (1234.6 becomes 1235 cents). Any
// other type goes through Money::parse on its trimmed text, else through MoneyTotal::fromText.
// Only a null value gives nothing.
std::optional<MoneyTotal> moneyOf(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return MoneyTotal(Money::fromCents(v.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return MoneyTotal(Money::fromCents(qRound64(v.toDouble())));
    default:
        if (const auto m = Money::parse(v.toString().trimmed()))
            return MoneyTotal(*m);
        // A total beyond 64 bits comes as its text.
        return MoneyTotal::fromText(v.toString());
    }
}

// Where a page starts: a row, and the first line of it shown there (a row
// taller than a page goes on over the next pages).
struct Pos {
    // Pages start at Pos{0, 0}; Pos{count, 0} is a page holding only the summary.
    qint64 row = 0;
    int line = 0;
};

// A row, or the part of a tall row, placed on a page.
struct Slice {
    // firstLine indexes the row's wrapped lines; topMm and heightMm are measured from the top of
    // the paint rectangle.
    qint64 row = 0;
    int firstLine = 0;
    int lineCount = 1;
    double topMm = 0;
    double heightMm = 0;
};

// summaryTopMm is meaningful only when summary is set.
struct Page {
    QList<Slice> slices;
    bool summary = false;
    double summaryTopMm = 0;
};

// The fonts of the report resolved for one device, and its units.
struct Metrics {
    // Logical DPI over 25.4; at 1200 dpi one millimetre is about 47.24 device units.
    double ux = 1, uy = 1;   // device units per millimetre
    QFont font, titleFont;
    QFontMetricsF fm{QFont()};

    Metrics(const ListReportTemplate& t, QPaintDevice* device)
    {
        ux = device->logicalDpiX() / 25.4;
        uy = device->logicalDpiY() / 25.4;
        font.setFamilies(t.fontFamilies);
        // Template sizes are in pixels at 96 per inch, so 0.75 turns them into points: 12 px is 9
        // pt.
        font.setPointSizeF(t.fontPixels * 0.75);
        // Glyphs straight from the font's character map: shaping would put in
        // forms that no character maps to (digits after Latin letters,
        // ligatures), which a PDF cannot give back as text.
        font.setStyleStrategy(QFont::PreferNoShaping);
        // Resolving the font for the device makes its metrics match the device's resolution and
        // not the screen's.
        font = QFont(font, device);
        titleFont = font;
        titleFont.setPointSizeF(t.titlePixels * 0.75);
        titleFont.setBold(true);
        titleFont = QFont(titleFont, device);
        fm = QFontMetricsF(font, device);
    }
};

// A few rows read at a time, with the wrapped lines of their wrapped cells.
constexpr int kRowBlock = 512;

} // namespace

// One sum per template column. A column feeds add() only when it is totalled and is not the row
// number; fields_ then holds the index of its field in the rows, and -1 otherwise (also for an
// unknown field).
ReportTotals::ReportTotals(const ListReportTemplate& t, const QStringList& fields)
{
    auto indexOf = [&fields](const QString& name) {
        for (qsizetype i = 0; i < fields.size(); ++i)
            if (fields[i].compare(name, Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    };
    for (const ReportColumn& c : t.columns) {
        formats_ << c.format;
        fields_ << (c.total && !c.rowNumber ? indexOf(c.field) : -1);
    }
    sums_.resize(t.columns.size());
}

// Here the given row of sums is indexed by column, not by field. add() counts it as one row, so
// rows_ is set after the add and overwrites that count.
ReportTotals::ReportTotals(const ListReportTemplate& t, qint64 rows, const QVariantList& sums)
{
    for (qsizetype c = 0; c < t.columns.size(); ++c) {
        formats_ << t.columns[c].format;
        fields_ << (t.columns[c].total && !t.columns[c].rowNumber ? int(c) : -1);
    }
    sums_.resize(t.columns.size());
    add(sums);
    rows_ = rows;
}

// Every row counts, even when no column is totalled. Text that does not convert adds 0 to a count
// or fixed sum; a null money value adds nothing.
void ReportTotals::add(const QVariantList& row)
{
    ++rows_;
    for (qsizetype c = 0; c < fields_.size(); ++c) {
        if (fields_[c] < 0)
            continue;
        const QVariant v = row.value(fields_[c]);
        Sum& s = sums_[c];
        switch (formats_[c]) {
        case CellFormat::Money:
            if (const auto m = moneyOf(v))
                s.money += *m;
            break;
        case CellFormat::Count:
            s.count += v.toLongLong();
            break;
        case CellFormat::Fixed2:
            s.fixed += v.toDouble();
            break;
        case CellFormat::Text:
            break;
        }
    }
}

// Gives an empty string for a column out of range or in Text format; Fixed2 prints two decimals,
// so 3.14159 shows as 3.14.
QString ReportTotals::text(qsizetype column) const
{
    if (column < 0 || column >= sums_.size())
        return QString();
    const Sum& s = sums_[column];
    switch (formats_[column]) {
    case CellFormat::Money: return s.money.toDisplay();
    case CellFormat::Count: return QString::number(s.count);
    case CellFormat::Fixed2: return QString::number(s.fixed, 'f', 2);
    case CellFormat::Text: break;
    }
    return QString();
}

namespace {

// Rows held in memory. read() returns up to n rows from `first` (mid() gives fewer at the end) and
// nothing for a start out of range or n ≤ 0.
class TableRows : public ReportRows {
public:
    explicit TableRows(ReportTable t) : t_(std::move(t)) {}
    QStringList fields() const override { return t_.fields; }
    qint64 count() const override { return t_.rows.size(); }
    QList<QVariantList> read(qint64 first, int n) const override
    {
        if (first < 0 || first >= t_.rows.size() || n <= 0)
            return {};
        return t_.rows.mid(first, n);
    }

private:
    ReportTable t_;
};

} // namespace

std::shared_ptr<const ReportRows> tableRows(ReportTable table) { return std::make_shared<TableRows>(std::move(table)); }

// Without totals, the summary is summed from the rows the first time a page needs it.
ListReportDocument::ListReportDocument(ListReportTemplate t, std::shared_ptr<const ReportRows> r,
                                       std::optional<ReportTotals> sums)
    : tmpl(std::move(t)), rows(std::move(r)), totals(std::move(sums))
{
}

// A table document carries no totals, so its summary is always summed from its rows.
ListReportDocument::ListReportDocument(ListReportTemplate t, ReportTable table)
    : tmpl(std::move(t)), rows(tableRows(std::move(table)))
{
}

// Everything measured for one paper: geometry in millimetres, the fonts
// measured on the paper's device, and where each page starts.  The rows of a
// page are read (and their wrapped cells cut into lines) when it is placed.
class ListReportPages::Layout {
public:
    // t_ refers into doc_, so doc_ must stay declared first and be initialised before it. fields_
    // and count_ are read from the source once; the wrap image is a 1×1 mono image whose only role
    // is its resolution. At 600 dpi it gets 600 / 0.0254 ≈ 23622 dots per metre.
    Layout(ListReportDocument doc, QPagedPaintDevice* device)
        : doc_(std::move(doc)), t_(doc_.tmpl), fields_(doc_.rows->fields()), count_(doc_.rows->count()),
          measure_(t_, device), wrapDevice_(QSize(1, 1), QImage::Format_Mono)
    {
        // Lines are wrapped on an image of the paper's resolution, which
        // stays when the device is gone.
        wrapDevice_.setDotsPerMeterX(qRound(device->logicalDpiX() / 0.0254));
        wrapDevice_.setDotsPerMeterY(qRound(device->logicalDpiY() / 0.0254));
        // All geometry below is in millimetres from the top-left of the paint rectangle (inside
        // the margins); the full paper rectangle is kept for page images.
        const QPageLayout pl = device->pageLayout();
        paper_ = pl.fullRect(QPageLayout::Millimeter);
        paint_ = pl.paintRect(QPageLayout::Millimeter);
        widthMm_ = paint_.width();
        heightMm_ = paint_.height();
        // Line spacing in device units turned into millimetres: 50 units at 47.24 units/mm is
        // about 1.06 mm.
        lineMm_ = measure_.fm.lineSpacing() / measure_.uy;
        // Centres one line in the row height, with at least 0.5 mm: a 6 mm row with 4 mm lines
        // gets 1 mm above and below.
        padYMm_ = std::max(0.5, (t_.rowHeightMm - lineMm_) / 2);

        // A column ends where the nearest column to its right starts, else at the page width:
        // starts 0, 20 and 50 on 190 mm give ends 20, 50 and 190. A start within kFitMm of its own
        // does not count as a neighbour.
        for (const ReportColumn& c : t_.columns) {
            fieldIndex_ << (c.rowNumber ? -1 : fieldIndex(c.field));
            double end = widthMm_;
            for (const ReportColumn& o : t_.columns)
                if (o.startMm > c.startMm + kFitMm && o.startMm < end)
                    end = o.startMm;
            endMm_ << end;
            if (c.wrap)
                anyWrap_ = true;
        }
        // Vertical rules stand at both page edges and at every column start strictly inside. After
        // sorting, starts closer than kFitMm merge, so two columns sharing a start draw one rule.
        rules_ << 0 << widthMm_;
        for (const ReportColumn& c : t_.columns)
            if (c.startMm > kFitMm && c.startMm < widthMm_ - kFitMm)
                rules_ << c.startMm;
        std::sort(rules_.begin(), rules_.end());
        rules_.erase(std::unique(rules_.begin(), rules_.end(),
                                 [](double a, double b) { return std::abs(a - b) < kFitMm; }),
                     rules_.end());

        // Pagination needs every measure above, so it runs last.
        paginate();
    }

    const ListReportDocument& document() const { return doc_; }
    int pageCount() const { return int(starts_.size()); }
    QRectF paperMm() const { return paper_; }
    QRectF paintRectMm() const { return paint_; }

    // The title of a page whose first row is `row` (-1: no row).
    QString titleFor(qint64 row) const
    {
        if (t_.titleField.isEmpty())
            return t_.title;
        const int field = fieldIndex(t_.titleField);
        if (field < 0 || row < 0 || row >= count_)
            return t_.title;
        return rowAt(row).value(field).toString() + t_.title;
    }

    // The page is placed again from its stored start instead of keeping slices, so only the page
    // starts stay in memory. Metrics are resolved for the painter's device, which may differ from
    // the layout's, while every position stays in millimetres.
    void paintPage(QPainter& p, int pageIndex, const QDateTime& printedAt, PdfTextRecord* record) const
    {
        Page page;
        place(starts_[pageIndex], &page);
        const Metrics m(t_, p.device());
        if (record) {
            record->addFont(m.font);
            record->addFont(m.titleFont);
        }
        const Pen pen{p, m, record};
        p.setPen(QPen(Qt::black, kRuleMm * m.ux, Qt::SolidLine, Qt::SquareCap));

        // Header: title, page number and time, ruled column titles.
        p.setFont(m.titleFont);
        // A page with no slices (the summary alone) takes its title from the last row; with no
        // rows at all, -1 gives the plain title.
        const QString title = titleFor(page.slices.isEmpty() ? count_ - 1 : page.slices.first().row);
        put(pen, rect(m, 0, t_.titleTopMm, widthMm_, t_.infoTopMm - t_.titleTopMm),
            Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, title);

        p.setFont(m.font);
        const QRectF info = rect(m, 0, t_.infoTopMm, widthMm_, t_.columnTitlesTopMm - t_.infoTopMm);
        // %1 is this page's number counted from 1, and %2 the number of pages.
        put(pen, info, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            replaceArgs(t_.pageNumberText, QString::number(pageIndex + 1), QString::number(starts_.size())));
        if (!t_.dateTimeFormat.isEmpty())
            put(pen, info, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, printedAt.toString(t_.dateTimeFormat));

        // Column titles are centred in their band, then ruled above, between and below.
        const double top = t_.columnTitlesTopMm, h = t_.columnTitlesHeightMm;
        for (qsizetype c = 0; c < t_.columns.size(); ++c)
            drawCell(pen, c, top, h, t_.columns[c].title, Qt::AlignHCenter, false);
        hline(pen, top);
        ruleBand(pen, top, h);

        // Detail rows.
        ReportTotals pageTotals(t_, fields_);
        for (const Slice& s : page.slices) {
            paintSlice(pen, s);
            ruleBand(pen, s.topMm, s.heightMm);
            if (s.firstLine == 0)
                pageTotals.add(rowAt(s.row));
        }

        // The summary caption's %1 is the number of rows in the whole list.
        if (page.summary)
            paintTotals(pen, page.summaryTopMm, t_.summaryHeightMm, replaceArgs(t_.summaryText, QString::number(count_)),
                        summary());

        // The footer sits at the bottom of the paint area, which place() keeps free of rows. Its
        // %1 is the number of rows counted on this page.
        if (t_.hasPageFooter) {
            const double ft = heightMm_ - t_.pageFooterHeightMm;
            paintTotals(pen, ft, t_.pageFooterHeightMm, replaceArgs(t_.pageFooterText, QString::number(pageTotals.rows())),
                        pageTotals);
            // With footerRightStartMm set, the text starts there, left-aligned; otherwise it is
            // right-aligned against the right edge.
            if (!t_.footerRightText.isEmpty()) {
                p.setFont(m.font);
                if (t_.footerRightStartMm >= 0)
                    put(pen,
                        rect(m, t_.footerRightStartMm + kPadMm, ft, widthMm_ - t_.footerRightStartMm - kPadMm,
                             t_.pageFooterHeightMm),
                        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, t_.footerRightText);
                else
                    put(pen, rect(m, 0, ft, widthMm_ - kPadMm, t_.pageFooterHeightMm),
                        Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, t_.footerRightText);
            }
        }
    }

private:
    // What painting one page needs at hand.
    struct Pen {
        // Bundles painter, metrics and the optional record so that helpers need fewer parameters.
        QPainter& p;
        const Metrics& m;
        PdfTextRecord* record;
    };

    int fieldIndex(const QString& name) const
    {
        for (qsizetype i = 0; i < fields_.size(); ++i)
            if (fields_[i].compare(name, Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    }

    // Every text goes through here, so that the characters printed are known.
    static void put(const Pen& pen, const QRectF& r, int flags, const QString& text)
    {
        if (pen.record)
            pen.record->addText(text);
        pen.p.drawText(r, flags, text);
    }

    // Millimetres to device units, with x and y scaled apart for devices whose DPI differs by
    // axis.
    static QRectF rect(const Metrics& m, double x, double y, double w, double h)
    {
        return QRectF(x * m.ux, y * m.uy, w * m.ux, h * m.uy);
    }

    void hline(const Pen& pen, double y) const
    {
        pen.p.drawLine(QPointF(0, y * pen.m.uy), QPointF(widthMm_ * pen.m.ux, y * pen.m.uy));
    }

    // Vertical rules over a band and the rule under it.
    void ruleBand(const Pen& pen, double top, double h) const
    {
        for (double x : rules_)
            pen.p.drawLine(QPointF(x * pen.m.ux, top * pen.m.uy), QPointF(x * pen.m.ux, (top + h) * pen.m.uy));
        hline(pen, top + h);
    }

    // The row, read with its block when it is not at hand.
    const QVariantList& rowAt(qint64 row) const
    {
        load(row);
        return block_[row - blockFirst_];
    }

    const QList<QStringList>& linesOf(qint64 row) const
    {
        load(row);
        return lines_[row - blockFirst_];
    }

    // Blocks are aligned to multiples of kRowBlock: row 1300 loads rows 1024 to 1535. lines_ runs
    // parallel to block_ and is filled only when some column wraps.
    void load(qint64 row) const
    {
        if (row >= blockFirst_ && row < blockFirst_ + block_.size())
            return;
        blockFirst_ = row - row % kRowBlock;
        block_ = doc_.rows->read(blockFirst_, kRowBlock);
        // A source that gives fewer rows than it counted prints them empty.
        while (block_.size() < kRowBlock && blockFirst_ + block_.size() < count_)
            block_ << QVariantList();
        lines_.clear();
        if (anyWrap_)
            for (qsizetype i = 0; i < block_.size(); ++i)
                lines_ << wrapRow(block_[i], blockFirst_ + i);
    }

    // A row-number column or a field missing from the rows gives a null value, printed as an empty
    // cell.
    QVariant value(const QVariantList& row, qsizetype col) const
    {
        const int field = fieldIndex_[col];
        return field >= 0 ? row.value(field) : QVariant();
    }

    // The row number is the zero-based index plus one. Values that do not convert to the column's
    // format fall back to their text: "abc" in a Count column prints as abc.
    QString cellText(qint64 rowIndex, const QVariantList& row, qsizetype col) const
    {
        const ReportColumn& c = t_.columns[col];
        if (c.rowNumber)
            return QString::number(rowIndex + 1);
        const QVariant v = value(row, col);
        if (v.isNull())
            return QString();
        bool ok = false;
        switch (c.format) {
        case CellFormat::Money:
            if (const auto m = moneyOf(v))
                return m->toDisplay();
            break;
        case CellFormat::Count: {
            const qlonglong n = v.toLongLong(&ok);
            if (ok)
                return QString::number(n);
            break;
        }
        case CellFormat::Fixed2: {
            const double x = v.toDouble(&ok);
            if (ok)
                return QString::number(x, 'f', 2);
            break;
        }
        case CellFormat::Text:
            break;
        }
        return v.toString();
    }

    // One line of text in a column; numbers shrink rather than lose digits,
    // and so does text (a card number as an account name) down to half its
    // size, beyond which it is cut with an ellipsis.
    void drawCell(const Pen& pen, qsizetype col, double top, double h, const QString& text, Qt::Alignment align,
                  bool isNumber) const
    {
        drawText(pen, t_.columns[col].startMm, endMm_[col], top, h, text, align, isNumber);
    }

    // Text between two rules at x0 and x1.
    void drawText(const Pen& pen, double x0Mm, double x1Mm, double top, double h, QString text, Qt::Alignment align,
                  bool isNumber) const
    {
        // An empty text, or a column with no width left after padding, draws nothing.
        if (text.isEmpty())
            return;
        const double x0 = x0Mm + kPadMm;
        const double w = x1Mm - x0Mm - 2 * kPadMm;
        if (w <= 0)
            return;
        // Single-line drawing, so line breaks become spaces.
        text.replace(QLatin1String("\r\n"), QLatin1String(" "));
        text.replace(u'\n', u' ');
        text.replace(u'\r', u' ');
        const double avail = w * pen.m.ux;
        QFont f = pen.m.font;
        // Measured at full size. If too wide, the font scales by the ratio with 2% to spare: 100
        // units free for 160 needed gives 0.6125. Text needing less than half its size is set at
        // half and elided; numbers shrink however far it takes.
        const double need = pen.m.fm.horizontalAdvance(text);
        if (need > avail) {
            const double scale = avail / need * 0.98;
            if (isNumber || scale >= kSmallestText) {
                f.setPointSizeF(f.pointSizeF() * scale);
            } else {
                f.setPointSizeF(f.pointSizeF() * kSmallestText);
                text = QFontMetricsF(f, pen.p.device()).elidedText(text, Qt::ElideRight, avail);
            }
        }
        // The painter keeps this possibly shrunk font, which is why paintSlice and paintTotals set
        // the font again before their own text.
        pen.p.setFont(f);
        put(pen, rect(pen.m, x0, top, w, h), align | Qt::AlignVCenter | Qt::TextSingleLine, text);
    }

    // Wrapped columns draw this slice's lines, lineMm_ apart below padYMm_. Other cells appear
    // only on the slice holding the row's first line, so a continuation slice shows wrapped text
    // alone.
    void paintSlice(const Pen& pen, const Slice& s) const
    {
        const QVariantList& row = rowAt(s.row);
        // One-line cells sit in the first row height of the record.
        const double oneLine = std::min(t_.rowHeightMm, s.heightMm);
        for (qsizetype c = 0; c < t_.columns.size(); ++c) {
            const ReportColumn& col = t_.columns[c];
            if (col.wrap) {
                const QStringList& lines = linesOf(s.row)[c];
                pen.p.setFont(pen.m.font);
                const double x0 = col.startMm + kPadMm;
                const double w = endMm_[c] - col.startMm - 2 * kPadMm;
                for (int i = 0; i < s.lineCount && s.firstLine + i < lines.size(); ++i)
                    put(pen, rect(pen.m, x0, s.topMm + padYMm_ + i * lineMm_, w, lineMm_),
                        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, lines[s.firstLine + i]);
            } else if (s.firstLine == 0) {
                drawCell(pen, c, s.topMm, oneLine, cellText(s.row, row, c), col.align,
                         col.format != CellFormat::Text || col.rowNumber);
            }
        }
    }

    // The summary and the page footer: a caption, and the totals under their columns.
    void paintTotals(const Pen& pen, double top, double h, const QString& caption, const ReportTotals& totals) const
    {
        double captionEnd = widthMm_;
        for (const ReportColumn& c : t_.columns)
            if (c.total && c.startMm < captionEnd)
                captionEnd = c.startMm;
        pen.p.setFont(pen.m.font);
        put(pen, rect(pen.m, kPadMm, top, std::max(0.0, captionEnd - 2 * kPadMm), h),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, caption);
        // No rules here: a wide total may reach left over the free space
        // after the caption or the previous total rather than shrink.
        double freeFrom = kPadMm + pen.m.fm.horizontalAdvance(caption) / pen.m.ux + kPadMm;
        for (qsizetype c = 0; c < t_.columns.size(); ++c) {
            const ReportColumn& col = t_.columns[c];
            if (!col.total || col.rowNumber)
                continue;
            const bool right = col.align & Qt::AlignRight;
            drawText(pen, right ? std::min(col.startMm, std::max(freeFrom, 0.0)) : col.startMm, endMm_[c], top, h,
                     totals.text(c), col.align, col.format != CellFormat::Text);
            freeFrom = endMm_[c];
        }
    }

    // The sums over every row: as the reader of the rows made them, or summed here once.
    const ReportTotals& summary() const
    {
        if (!summary_) {
            if (doc_.totals) {
                summary_ = doc_.totals;
            } else {
                ReportTotals all(t_, fields_);
                for (qint64 r = 0; r < count_; r += kRowBlock)
                    for (const QVariantList& row : doc_.rows->read(r, kRowBlock))
                        all.add(row);
                summary_ = all;
            }
        }
        return *summary_;
    }

    // The wrapped cells of a row cut into lines, with the fonts of the paper:
    // every device shows the lines the pages were laid out with.
    QList<QStringList> wrapRow(const QVariantList& row, qint64 rowIndex) const
    {
        QList<QStringList> out(t_.columns.size());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        for (qsizetype c = 0; c < t_.columns.size(); ++c) {
            if (!t_.columns[c].wrap)
                continue;
            const double width = (endMm_[c] - t_.columns[c].startMm - 2 * kPadMm) * measure_.ux;
            QString text = cellText(rowIndex, row, c);
            text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            text.replace(u'\r', u'\n');
            QStringList& lines = out[c];
            for (const QString& paragraph : text.split(u'\n')) {
                if (paragraph.isEmpty() || width <= 0) {
                    lines << paragraph;
                    continue;
                }
                QTextLayout layout(paragraph, measure_.font, &wrapDevice_);
                layout.setTextOption(option);
                layout.beginLayout();
                for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                    line.setLineWidth(width);
                    lines << paragraph.mid(line.textStart(), line.textLength());
                }
                layout.endLayout();
            }
            while (lines.size() > 1 && lines.last().trimmed().isEmpty())
                lines.removeLast();
        }
        return out;
    }

    // The most lines in any wrapped cell, at least one. Without wrapped columns no row is read.
    int lineCount(qint64 row) const
    {
        if (!anyWrap_)
            return 1;
        qsizetype n = 1;
        for (const QStringList& l : linesOf(row))
            n = std::max(n, l.size());
        return int(n);
    }

    // Rows never get lower than the template's row height: 3 lines of 4 mm with 1 mm padding give
    // max(6, 14) = 14 mm.
    double heightFor(int lines) const
    {
        if (!anyWrap_)
            return t_.rowHeightMm;
        return std::max(t_.rowHeightMm, lines * lineMm_ + 2 * padYMm_);
    }

    // Places the rows of the page that starts at `start`; returns where the
    // next page starts, nothing when this page is the last.
    std::optional<Pos> place(Pos start, Page* page) const
    {
        const double bodyTop = t_.columnTitlesTopMm + t_.columnTitlesHeightMm;
        const double bottom = heightMm_ - (t_.hasPageFooter ? t_.pageFooterHeightMm : 0);
        double y = bodyTop;
        bool empty = true;
        auto add = [&](const Slice& s) {
            if (page)
                page->slices << s;
            y += s.heightMm;
            empty = false;
        };
        for (qint64 r = start.row; r < count_; ++r) {
            const int total = lineCount(r);
            int first = r == start.row ? start.line : 0;
            while (first < total) {
                const int remaining = total - first;
                const double h = heightFor(remaining);
                // Without wrapping, a row on an empty page is placed even if taller than the body,
                // so each page takes at least one row.
                if (y + h <= bottom + kFitMm || (!anyWrap_ && empty)) {
                    add(Slice{r, first, remaining, y, h});
                    break;
                }
                if (!empty)
                    return Pos{r, first};
                // Taller than a whole page: as many lines as fit, the rest on the next pages.
                const int fit = std::clamp(int(std::floor((bottom - y - 2 * padYMm_ + kFitMm) / lineMm_)), 1, remaining);
                const double fh = fit == remaining ? h : fit * lineMm_ + 2 * padYMm_;
                add(Slice{r, first, fit, y, fh});
                first += fit;
                if (first < total)
                    return Pos{r, first};
            }
        }
        // A summary that does not fit below the rows goes alone onto the next page, which starts
        // at Pos{count_, 0}; on an empty page it is placed regardless.
        if (t_.hasSummary) {
            if (y + t_.summaryHeightMm > bottom + kFitMm && !empty)
                return Pos{count_, 0};
            if (page) {
                page->summary = true;
                page->summaryTopMm = y;
            }
        }
        return std::nullopt;
    }

    // Each start is recorded before its page is placed, so there is always at least one page, even
    // with no rows and no summary.
    void paginate()
    {
        Pos at;
        for (;;) {
            starts_.push_back(at);
            const std::optional<Pos> next = place(at, nullptr);
            if (!next)
                break;
            at = *next;
        }
    }

    // The mutable members are caches that fill during const paint calls.
    const ListReportDocument doc_;
    const ListReportTemplate& t_;
    const QStringList fields_;
    const qint64 count_;
    const Metrics measure_;
    QImage wrapDevice_;
    QRectF paper_, paint_;
    double widthMm_ = 0, heightMm_ = 0;
    double lineMm_ = 5, padYMm_ = 1;
    QList<int> fieldIndex_;
    QList<double> endMm_;
    QList<double> rules_;
    bool anyWrap_ = false;
    std::vector<Pos> starts_;
    mutable qint64 blockFirst_ = 0;
    mutable QList<QVariantList> block_;
    mutable QList<QList<QStringList>> lines_;   // [row of the block][column] for wrapped columns
    mutable std::optional<ReportTotals> summary_;
};

// Construction paginates right away, so its cost (reading every row when columns wrap) falls here
// and not on painting.
ListReportPages::ListReportPages(ListReportDocument doc, QPagedPaintDevice* paper)
    : layout_(std::make_unique<Layout>(std::move(doc), paper))
{
}

ListReportPages::~ListReportPages() = default;

int ListReportPages::count() const { return layout_->pageCount(); }

const ListReportDocument& ListReportPages::document() const { return layout_->document(); }

QRectF ListReportPages::paperMm() const { return layout_->paperMm(); }

QRectF ListReportPages::paintRectMm() const { return layout_->paintRectMm(); }

// A page number out of range paints nothing.
void ListReportPages::paint(QPainter& painter, int page, const QDateTime& printedAt, PdfTextRecord* record) const
{
    if (page >= 0 && page < count())
        layout_->paintPage(painter, page, printedAt, record);
}

// A white image of the whole paper at the given resolution: 210 mm at 150 dpi is about 1240
// pixels. Its dots per metre make Metrics measure in the same millimetres. The translation moves
// the origin from the paper's corner to the paint rectangle, as the margins place it on paper.
QImage ListReportPages::image(int page, double dotsPerInch, const QDateTime& printedAt) const
{
    const double dotsPerMm = dotsPerInch / 25.4;
    const QRectF paper = paperMm();
    QImage image(QSize(qRound(paper.width() * dotsPerMm), qRound(paper.height() * dotsPerMm)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(qRound(dotsPerMm * 1000));
    image.setDotsPerMeterY(qRound(dotsPerMm * 1000));
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const QRectF area = paintRectMm();
    painter.translate((area.left() - paper.left()) * dotsPerMm, (area.top() - paper.top()) * dotsPerMm);
    paint(painter, page, printedAt);
    return image;
}

// step(i, n) is called before each page, and false ends painting and returns 0, leaving the pages
// already painted on the device. A failed begin() also returns 0. A new page starts before every
// page but the first, and step(n, n) reports completion.
int ListReportPages::paintAll(QPagedPaintDevice* device, const QDateTime& printedAt, const Step& step,
                              PdfTextRecord* record) const
{
    QPainter painter;
    if (!painter.begin(device))
        return 0;
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const int n = count();
    for (int i = 0; i < n; ++i) {
        if (step && !step(i, n)) {
            painter.end();
            return 0;
        }
        if (i > 0)
            device->newPage();
        layout_->paintPage(painter, i, printedAt, record);
    }
    painter.end();
    if (step)
        step(n, n);
    return n;
}

ListReportRenderer::ListReportRenderer(ListReportTemplate tmpl, ReportTable table)
    : doc_(std::move(tmpl), std::move(table))
{
}

ListReportRenderer::ListReportRenderer(ListReportDocument doc) : doc_(std::move(doc)) {}

namespace {

// Lays the document out on the device and paints every page, recording what
// was printed in which fonts.
int paintPages(const ListReportDocument& doc, const QDateTime& printedAt, QPagedPaintDevice* device,
               PdfTextRecord* record, const ListReportPages::Step& step = {})
{
    const ListReportPages pages(doc, device);
    return pages.paintAll(device, printedAt.isValid() ? printedAt : QDateTime::currentDateTime(), step, record);
}

} // namespace

namespace {

// A printed list is as private as the data it comes from: the file is made
// (or narrowed to) the owner's alone before a page is written into it.
void makePrivate(const QString& path)
{
    if (!FileModes::createFile(path, FileModes::kPrivateFile))
        FileModes::setMode(path, FileModes::kPrivateFile);
}

} // namespace

// A PDF printer's output file is made private before anything is painted into it.
int ListReportRenderer::paint(QPagedPaintDevice* device, const ListReportPages::Step& step) const
{
    if (auto* printer = dynamic_cast<QPrinter*>(device);
        printer && printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty())
        makePrivate(printer->outputFileName());
    PdfTextRecord record;
    const int pages = paintPages(doc_, printedAt_, device, &record, step);
    // A printer printing to a PDF file (not the preview, which paints
    // through an engine of its own).
    auto* printer = dynamic_cast<QPrinter*>(device);
    // The file goes to the record only when pages were painted and the printer's engine is the PDF
    // one.
    if (pages > 0 && printer && printer->paintEngine() && printer->paintEngine()->type() == QPaintEngine::Pdf
        && !printer->outputFileName().isEmpty())
        record.mend(printer->outputFileName());
    return pages;
}

// Counted on a high-resolution printer with the template's page layout; a device with other
// margins can give another count.
int listReportPageCount(const ListReportDocument& doc)
{
    QPrinter printer(QPrinter::HighResolution);
    applyPageLayout(&printer, doc.tmpl);
    return ListReportPages(doc, &printer).count();
}

int listReportPageCount(const ListReportTemplate& tmpl, const ReportTable& table)
{
    return listReportPageCount(ListReportDocument(tmpl, table));
}

// Falls back to setting size, orientation and margins one by one when the whole layout is refused.
void applyPageLayout(QPagedPaintDevice* device, const ListReportTemplate& tmpl)
{
    const QPageLayout layout(QPageSize(tmpl.pageSize), tmpl.orientation, tmpl.marginsMm, QPageLayout::Millimeter);
    if (!device->setPageLayout(layout)) {
        // A printer may refuse margins below its own; keep size and orientation.
        device->setPageSize(layout.pageSize());
        device->setPageOrientation(layout.orientation());
        device->setPageMargins(tmpl.marginsMm, QPageLayout::Millimeter);
    }
}

// Reads only the first row, as titleFor does for the first page; an unknown title field gives the
// plain title.
QString listReportTitle(const ListReportDocument& doc)
{
    const ListReportTemplate& t = doc.tmpl;
    if (t.titleField.isEmpty() || doc.rows->count() == 0)
        return t.title;
    const QStringList fields = doc.rows->fields();
    const QList<QVariantList> first = doc.rows->read(0, 1);
    for (qsizetype i = 0; i < fields.size(); ++i)
        if (fields[i].compare(t.titleField, Qt::CaseInsensitive) == 0)
            return (first.isEmpty() ? QString() : first[0].value(i).toString()) + t.title;
    return t.title;
}

QString listReportTitle(const ListReportTemplate& tmpl, const ReportTable& table)
{
    return listReportTitle(ListReportDocument(tmpl, table));
}

// The file is made private before the writer opens it. The inner scope destroys the writer, so the
// file is complete before mend reads it; when no page was painted, it returns false and skips
// mend.
bool writeListReportPdf(const ListReportDocument& doc, const QString& path, const QDateTime& printedAt)
{
    PdfTextRecord record;
    makePrivate(path);
    {
        QPdfWriter writer(path);
        writer.setCreator(QStringLiteral("Quorvel记账软件"));
        writer.setTitle(listReportTitle(doc));
        applyPageLayout(&writer, doc.tmpl);
        if (paintPages(doc, printedAt, &writer, &record) == 0)
            return false;
    }  // the writer closes the file
    record.mend(path);
    return true;
}

// The same output from a table, wrapped in a document without totals.
bool writeListReportPdf(const ListReportTemplate& tmpl, const ReportTable& table, const QString& path,
                        const QDateTime& printedAt)
{
    return writeListReportPdf(ListReportDocument(tmpl, table), path, printedAt);
}
