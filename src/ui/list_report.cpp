#include "ui/list_report.h"

#include "data/money.h"
#include "ui/pdf_text_record.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

int ReportTable::fieldIndex(const QString& name) const
{
    for (qsizetype i = 0; i < fields.size(); ++i)
        if (fields[i].compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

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
    do {
        QVariantList row;
        row.reserve(record.count());
        for (int i = 0; i < record.count(); ++i)
            row << query.value(i);
        table.rows << row;
    } while (query.next());
    return table;
}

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

ReportColumn ReportColumn::fixed2(const QString& title, const QString& field, double startMm)
{
    return figures(title, field, startMm, CellFormat::Fixed2, false);
}

ReportColumn ReportColumn::number(const QString& title, double startMm)
{
    ReportColumn c = text(title, QString(), startMm);
    c.format = CellFormat::Count;
    c.align = Qt::AlignRight;
    c.rowNumber = true;
    return c;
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

ListReportTemplate standardListTemplate(const QString& reportWord, const QList<ReportColumn>& columns,
                                        const QString& documentName)
{
    ListReportTemplate t;
    t.documentName = documentName;
    t.titleField = QStringLiteral("BName");
    t.title = reportWord;
    t.columns << ReportColumn::count(QStringLiteral("序号"), QStringLiteral("ID"), 0);
    t.columns << columns;
    t.footerRightText = makerWebAddress();
    return t;
}

namespace {

constexpr double kPadMm = 1.0;    // space between a rule and the text of a cell
constexpr double kRuleMm = 0.25;  // line width of the rules
constexpr double kFitMm = 0.01;   // tolerance when a band just fits

QString replaceArgs(QString pattern, const QString& a1, const QString& a2 = QString())
{
    pattern.replace(QLatin1String("%1"), a1);
    pattern.replace(QLatin1String("%2"), a2);
    return pattern;
}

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

// The total of one column over some rows.
struct Total {
    MoneyTotal money;
    qint64 count = 0;
    double fixed = 0;

    void add(CellFormat format, const QVariant& v)
    {
        switch (format) {
        case CellFormat::Money:
            if (const auto m = moneyOf(v))
                money += *m;
            break;
        case CellFormat::Count:
            count += v.toLongLong();
            break;
        case CellFormat::Fixed2:
            fixed += v.toDouble();
            break;
        case CellFormat::Text:
            break;
        }
    }

    QString text(CellFormat format) const
    {
        switch (format) {
        case CellFormat::Money: return money.toDisplay();
        case CellFormat::Count: return QString::number(count);
        case CellFormat::Fixed2: return QString::number(fixed, 'f', 2);
        case CellFormat::Text: break;
        }
        return QString();
    }
};

// The title of a page whose first row is `row` (-1: no row).
QString titleFor(const ListReportTemplate& t, const ReportTable& d, int row)
{
    if (t.titleField.isEmpty())
        return t.title;
    const int field = d.fieldIndex(t.titleField);
    if (field < 0 || row < 0 || row >= d.rows.size())
        return t.title;
    return d.rows[row].value(field).toString() + t.title;
}

// A row, or the part of a tall row, placed on a page.
struct Slice {
    int row = 0;
    int firstLine = 0;
    int lineCount = 1;
    double topMm = 0;
    double heightMm = 0;
};

struct Page {
    QList<Slice> slices;
    bool summary = false;
    double summaryTopMm = 0;
};

// Everything measured for one device: geometry in millimetres, fonts resolved
// for the device, wrapped texts cut into lines, and the pages.
class Layout {
public:
    Layout(const ListReportTemplate& t, const ReportTable& d, QPagedPaintDevice* device, PdfTextRecord* record)
        : t_(t), d_(d), device_(device), record_(record)
    {
        const QRectF paint = device->pageLayout().paintRect(QPageLayout::Millimeter);
        widthMm_ = paint.width();
        heightMm_ = paint.height();
        ux_ = device->logicalDpiX() / 25.4;
        uy_ = device->logicalDpiY() / 25.4;

        font_.setFamilies(t.fontFamilies);
        font_.setPointSizeF(t.fontPixels * 0.75);
        // Glyphs straight from the font's character map: shaping would put in
        // forms that no character maps to (digits after Latin letters,
        // ligatures), which a PDF cannot give back as text.
        font_.setStyleStrategy(QFont::PreferNoShaping);
        font_ = QFont(font_, device);
        titleFont_ = font_;
        titleFont_.setPointSizeF(t.titlePixels * 0.75);
        titleFont_.setBold(true);
        titleFont_ = QFont(titleFont_, device);
        fm_ = QFontMetricsF(font_, device);
        if (record_) {
            record_->addFont(font_);
            record_->addFont(titleFont_);
        }
        lineMm_ = fm_.lineSpacing() / uy_;
        padYMm_ = std::max(0.5, (t.rowHeightMm - lineMm_) / 2);

        for (const ReportColumn& c : t.columns) {
            fieldIndex_ << (c.rowNumber ? -1 : d.fieldIndex(c.field));
            double end = widthMm_;
            for (const ReportColumn& o : t.columns)
                if (o.startMm > c.startMm + kFitMm && o.startMm < end)
                    end = o.startMm;
            endMm_ << end;
            if (c.wrap)
                anyWrap_ = true;
        }
        rules_ << 0 << widthMm_;
        for (const ReportColumn& c : t.columns)
            if (c.startMm > kFitMm && c.startMm < widthMm_ - kFitMm)
                rules_ << c.startMm;
        std::sort(rules_.begin(), rules_.end());
        rules_.erase(std::unique(rules_.begin(), rules_.end(),
                                 [](double a, double b) { return std::abs(a - b) < kFitMm; }),
                     rules_.end());

        wrapLines();
        paginate();
    }

    const QList<Page>& pages() const { return pages_; }

    void paintPage(QPainter& p, int pageIndex, const QDateTime& printedAt) const
    {
        const Page& page = pages_[pageIndex];
        p.setPen(QPen(Qt::black, kRuleMm * ux_, Qt::SolidLine, Qt::SquareCap));

        // Header: title, page number and time, ruled column titles.
        p.setFont(titleFont_);
        const QString title =
            titleFor(t_, d_, page.slices.isEmpty() ? int(d_.rows.size()) - 1 : page.slices.first().row);
        put(p, rect(0, t_.titleTopMm, widthMm_, t_.infoTopMm - t_.titleTopMm),
            Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, title);

        p.setFont(font_);
        const QRectF info = rect(0, t_.infoTopMm, widthMm_, t_.columnTitlesTopMm - t_.infoTopMm);
        put(p, info, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            replaceArgs(t_.pageNumberText, QString::number(pageIndex + 1), QString::number(pages_.size())));
        if (!t_.dateTimeFormat.isEmpty())
            put(p, info, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                printedAt.toString(t_.dateTimeFormat));

        const double top = t_.columnTitlesTopMm, h = t_.columnTitlesHeightMm;
        for (qsizetype c = 0; c < t_.columns.size(); ++c)
            drawCell(p, c, top, h, t_.columns[c].title, Qt::AlignHCenter, false);
        hline(p, top);
        ruleBand(p, top, h);

        // Detail rows.
        QList<Total> pageTotals(t_.columns.size());
        int rowsOnPage = 0;
        for (const Slice& s : page.slices) {
            paintSlice(p, s);
            ruleBand(p, s.topMm, s.heightMm);
            if (s.firstLine == 0) {
                ++rowsOnPage;
                addRow(pageTotals, s.row);
            }
        }

        if (page.summary) {
            QList<Total> all(t_.columns.size());
            for (int r = 0; r < int(d_.rows.size()); ++r)
                addRow(all, r);
            paintTotals(p, page.summaryTopMm, t_.summaryHeightMm,
                        replaceArgs(t_.summaryText, QString::number(d_.rows.size())), all);
        }

        if (t_.hasPageFooter) {
            const double ft = heightMm_ - t_.pageFooterHeightMm;
            paintTotals(p, ft, t_.pageFooterHeightMm,
                        replaceArgs(t_.pageFooterText, QString::number(rowsOnPage)), pageTotals);
            if (!t_.footerRightText.isEmpty()) {
                p.setFont(font_);
                if (t_.footerRightStartMm >= 0)
                    put(p,
                        rect(t_.footerRightStartMm + kPadMm, ft, widthMm_ - t_.footerRightStartMm - kPadMm,
                             t_.pageFooterHeightMm),
                        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, t_.footerRightText);
                else
                    put(p, rect(0, ft, widthMm_ - kPadMm, t_.pageFooterHeightMm),
                        Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, t_.footerRightText);
            }
        }
    }

private:
    // Every text goes through here, so that the characters printed are known.
    void put(QPainter& p, const QRectF& r, int flags, const QString& text) const
    {
        if (record_)
            record_->addText(text);
        p.drawText(r, flags, text);
    }

    QRectF rect(double x, double y, double w, double h) const { return QRectF(x * ux_, y * uy_, w * ux_, h * uy_); }

    void hline(QPainter& p, double y) const { p.drawLine(QPointF(0, y * uy_), QPointF(widthMm_ * ux_, y * uy_)); }

    // Vertical rules over a band and the rule under it.
    void ruleBand(QPainter& p, double top, double h) const
    {
        for (double x : rules_)
            p.drawLine(QPointF(x * ux_, top * uy_), QPointF(x * ux_, (top + h) * uy_));
        hline(p, top + h);
    }

    QVariant value(int row, qsizetype col) const
    {
        const int field = fieldIndex_[col];
        return field >= 0 ? d_.rows[row].value(field) : QVariant();
    }

    QString cellText(int row, qsizetype col) const
    {
        const ReportColumn& c = t_.columns[col];
        if (c.rowNumber)
            return QString::number(row + 1);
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

    void addRow(QList<Total>& totals, int row) const
    {
        for (qsizetype c = 0; c < t_.columns.size(); ++c)
            if (t_.columns[c].total && !t_.columns[c].rowNumber)
                totals[c].add(t_.columns[c].format, value(row, c));
    }

    // One line of text in a column; numbers shrink rather than lose digits,
    // text is cut with an ellipsis.
    void drawCell(QPainter& p, qsizetype col, double top, double h, const QString& text, Qt::Alignment align,
                  bool isNumber) const
    {
        drawText(p, t_.columns[col].startMm, endMm_[col], top, h, text, align, isNumber);
    }

    // Text between two rules at x0 and x1.
    void drawText(QPainter& p, double x0Mm, double x1Mm, double top, double h, QString text, Qt::Alignment align,
                  bool isNumber) const
    {
        if (text.isEmpty())
            return;
        const double x0 = x0Mm + kPadMm;
        const double w = x1Mm - x0Mm - 2 * kPadMm;
        if (w <= 0)
            return;
        text.replace(QLatin1String("\r\n"), QLatin1String(" "));
        text.replace(u'\n', u' ');
        text.replace(u'\r', u' ');
        const double avail = w * ux_;
        QFont f = font_;
        const double need = fm_.horizontalAdvance(text);
        if (need > avail) {
            if (isNumber) {
                f.setPointSizeF(f.pointSizeF() * avail / need * 0.98);
            } else {
                text = fm_.elidedText(text, Qt::ElideRight, avail);
            }
        }
        p.setFont(f);
        put(p, rect(x0, top, w, h), align | Qt::AlignVCenter | Qt::TextSingleLine, text);
    }

    void paintSlice(QPainter& p, const Slice& s) const
    {
        // One-line cells sit in the first row height of the record.
        const double oneLine = std::min(t_.rowHeightMm, s.heightMm);
        for (qsizetype c = 0; c < t_.columns.size(); ++c) {
            const ReportColumn& col = t_.columns[c];
            if (col.wrap) {
                const QStringList& lines = lines_[s.row][c];
                p.setFont(font_);
                const double x0 = col.startMm + kPadMm;
                const double w = endMm_[c] - col.startMm - 2 * kPadMm;
                for (int i = 0; i < s.lineCount && s.firstLine + i < lines.size(); ++i)
                    put(p, rect(x0, s.topMm + padYMm_ + i * lineMm_, w, lineMm_),
                        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, lines[s.firstLine + i]);
            } else if (s.firstLine == 0) {
                drawCell(p, c, s.topMm, oneLine, cellText(s.row, c), col.align,
                         col.format != CellFormat::Text || col.rowNumber);
            }
        }
    }

    // The summary and the page footer: a caption, and the totals under their columns.
    void paintTotals(QPainter& p, double top, double h, const QString& caption, const QList<Total>& totals) const
    {
        double captionEnd = widthMm_;
        for (const ReportColumn& c : t_.columns)
            if (c.total && c.startMm < captionEnd)
                captionEnd = c.startMm;
        p.setFont(font_);
        put(p, rect(kPadMm, top, std::max(0.0, captionEnd - 2 * kPadMm), h),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, caption);
        // No rules here: a wide total may reach left over the free space
        // after the caption or the previous total rather than shrink.
        double freeFrom = kPadMm + fm_.horizontalAdvance(caption) / ux_ + kPadMm;
        for (qsizetype c = 0; c < t_.columns.size(); ++c) {
            const ReportColumn& col = t_.columns[c];
            if (!col.total || col.rowNumber)
                continue;
            const bool right = col.align & Qt::AlignRight;
            drawText(p, right ? std::min(col.startMm, std::max(freeFrom, 0.0)) : col.startMm, endMm_[c], top, h,
                     totals[c].text(col.format), col.align, col.format != CellFormat::Text);
            freeFrom = endMm_[c];
        }
    }

    void wrapLines()
    {
        if (!anyWrap_)
            return;
        lines_.resize(d_.rows.size());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        for (qsizetype r = 0; r < d_.rows.size(); ++r) {
            lines_[r].resize(t_.columns.size());
            for (qsizetype c = 0; c < t_.columns.size(); ++c) {
                if (!t_.columns[c].wrap)
                    continue;
                const double width = (endMm_[c] - t_.columns[c].startMm - 2 * kPadMm) * ux_;
                QString text = cellText(int(r), c);
                text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
                text.replace(u'\r', u'\n');
                QStringList& out = lines_[r][c];
                for (const QString& paragraph : text.split(u'\n')) {
                    if (paragraph.isEmpty() || width <= 0) {
                        out << paragraph;
                        continue;
                    }
                    QTextLayout layout(paragraph, font_, device_);
                    layout.setTextOption(option);
                    layout.beginLayout();
                    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                        line.setLineWidth(width);
                        out << paragraph.mid(line.textStart(), line.textLength());
                    }
                    layout.endLayout();
                }
                while (out.size() > 1 && out.last().trimmed().isEmpty())
                    out.removeLast();
            }
        }
    }

    int lineCount(int row) const
    {
        if (!anyWrap_)
            return 1;
        qsizetype n = 1;
        for (const QStringList& l : lines_[row])
            n = std::max(n, l.size());
        return int(n);
    }

    double heightFor(int lines) const
    {
        if (!anyWrap_)
            return t_.rowHeightMm;
        return std::max(t_.rowHeightMm, lines * lineMm_ + 2 * padYMm_);
    }

    void paginate()
    {
        const double bodyTop = t_.columnTitlesTopMm + t_.columnTitlesHeightMm;
        const double bottom = heightMm_ - (t_.hasPageFooter ? t_.pageFooterHeightMm : 0);
        pages_ << Page();
        double y = bodyTop;
        auto newPage = [&] {
            pages_ << Page();
            y = bodyTop;
        };
        for (int r = 0; r < int(d_.rows.size()); ++r) {
            const int total = lineCount(r);
            int first = 0;
            while (first < total) {
                const int remaining = total - first;
                const double h = heightFor(remaining);
                if (y + h <= bottom + kFitMm || (!anyWrap_ && pages_.last().slices.isEmpty())) {
                    pages_.last().slices << Slice{r, first, remaining, y, h};
                    y += h;
                    break;
                }
                if (!pages_.last().slices.isEmpty()) {
                    newPage();
                    continue;
                }
                // Taller than a whole page: as many lines as fit, the rest on the next pages.
                const int fit = std::clamp(int(std::floor((bottom - y - 2 * padYMm_ + kFitMm) / lineMm_)), 1, remaining);
                const double fh = fit == remaining ? h : fit * lineMm_ + 2 * padYMm_;
                pages_.last().slices << Slice{r, first, fit, y, fh};
                y += fh;
                first += fit;
                if (first < total)
                    newPage();
            }
        }
        if (t_.hasSummary) {
            if (y + t_.summaryHeightMm > bottom + kFitMm && !pages_.last().slices.isEmpty())
                newPage();
            pages_.last().summary = true;
            pages_.last().summaryTopMm = y;
        }
    }

    const ListReportTemplate& t_;
    const ReportTable& d_;
    QPagedPaintDevice* device_;
    PdfTextRecord* record_;
    double widthMm_ = 0, heightMm_ = 0, ux_ = 1, uy_ = 1;
    QFont font_, titleFont_;
    QFontMetricsF fm_{QFont()};
    double lineMm_ = 5, padYMm_ = 1;
    QList<int> fieldIndex_;
    QList<double> endMm_;
    QList<double> rules_;
    bool anyWrap_ = false;
    QList<QList<QStringList>> lines_;  // [row][column] for wrapped columns
    QList<Page> pages_;
};

} // namespace

ListReportRenderer::ListReportRenderer(ListReportTemplate tmpl, ReportTable table)
    : tmpl_(std::move(tmpl)), table_(std::move(table))
{
}

namespace {

// Paints every page and records what was printed in which fonts.
int paintPages(const ListReportTemplate& tmpl, const ReportTable& table, const QDateTime& printedAt,
               QPagedPaintDevice* device, PdfTextRecord* record)
{
    const Layout layout(tmpl, table, device, record);
    QPainter painter;
    if (!painter.begin(device))
        return 0;
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const QDateTime when = printedAt.isValid() ? printedAt : QDateTime::currentDateTime();
    const int n = int(layout.pages().size());
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            device->newPage();
        layout.paintPage(painter, i, when);
    }
    painter.end();
    return n;
}

} // namespace

int ListReportRenderer::paint(QPagedPaintDevice* device) const
{
    PdfTextRecord record;
    const int pages = paintPages(tmpl_, table_, printedAt_, device, &record);
    // A printer printing to a PDF file (not the preview, which paints
    // through an engine of its own).
    auto* printer = dynamic_cast<QPrinter*>(device);
    if (pages > 0 && printer && printer->paintEngine() && printer->paintEngine()->type() == QPaintEngine::Pdf
        && !printer->outputFileName().isEmpty())
        record.mend(printer->outputFileName());
    return pages;
}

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

QString listReportTitle(const ListReportTemplate& tmpl, const ReportTable& table)
{
    return titleFor(tmpl, table, table.rows.isEmpty() ? -1 : 0);
}

bool writeListReportPdf(const ListReportTemplate& tmpl, const ReportTable& table, const QString& path,
                        const QDateTime& printedAt)
{
    PdfTextRecord record;
    {
        QPdfWriter writer(path);
        writer.setCreator(QStringLiteral("Quorvel记账软件"));
        writer.setTitle(listReportTitle(tmpl, table));
        applyPageLayout(&writer, tmpl);
        if (paintPages(tmpl, table, printedAt, &writer, &record) == 0)
            return false;
    }  // the writer closes the file
    record.mend(path);
    return true;
}

QPrintPreviewDialog* newListReportPreview(const ListReportTemplate& tmpl, const ReportTable& table, QWidget* parent)
{
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(listReportTitle(tmpl, table));
    applyPageLayout(printer.get(), tmpl);
    auto renderer = std::make_shared<const ListReportRenderer>(tmpl, table);

    auto* dialog = new QPrintPreviewDialog(printer.get(), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("打印预览"));
    // The connection keeps the printer and the rows alive as long as the dialog.
    QObject::connect(dialog, &QPrintPreviewDialog::paintRequested, dialog,
                     [printer, renderer](QPrinter* target) { renderer->paint(target); });
    return dialog;
}

void showListReportPreview(const ListReportTemplate& tmpl, const ReportTable& table, QWidget* parent)
{
    QPrintPreviewDialog* dialog = newListReportPreview(tmpl, table, parent);
    dialog->exec();
}
