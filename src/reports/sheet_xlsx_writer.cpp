/*
 * Turns a SheetDoc into an xlsx workbook through libxlsxwriter. write first applies merges, then
 * each cell with a value, then cells that only carry a style, then column widths, row heights and
 * page setup, and saves on workbook_close. Formats supplies one shared format per distinct style
 * and number format. After the workbook exists, a failed step records its error text and writing
 * goes on, so one bad cell does not lose the rest of the sheet.
 */
#include "reports/sheet_xlsx_writer.h"

#include <QFile>
#include <vector>
#include <xlsxwriter.h>

namespace {

// Each distinct pair of SheetStyle and number format gets one workbook format, made on first
// request and reused afterwards, so identical cells share it.
class Formats {
public:
    explicit Formats(lxw_workbook* wb) : wb_(wb) {}

    // nullptr when the cell needs no format at all.  A sheet uses a handful of
    // formats, so they are found by comparing with the few made so far.
    lxw_format* get(const SheetStyle* style, const QString& numberFormat)
    {
        // A null style is treated as a default SheetStyle, so a cell with no style but a number
        // format matches one whose style is empty.
        static const SheetStyle none;
        const SheetStyle& s = style ? *style : none;
        if (s.isEmpty() && numberFormat.isEmpty())
            return nullptr;
        for (const Made& m : made_)
            if (m.numberFormat == numberFormat && m.style == s)
                return m.format;
        lxw_format* f = workbook_add_format(wb_);
        if (s.fontName)
            format_set_font_name(f, s.fontName->toUtf8().constData());
        if (s.fontSize)
            format_set_font_size(f, *s.fontSize);
        if (s.bold.value_or(false))
            format_set_bold(f);
        // Both General and an unset hAlign leave horizontal alignment untouched, keeping the
        // spreadsheet's default.
        switch (s.hAlign.value_or(SheetHAlign::General)) {
        case SheetHAlign::Left: format_set_align(f, LXW_ALIGN_LEFT); break;
        case SheetHAlign::Center: format_set_align(f, LXW_ALIGN_CENTER); break;
        case SheetHAlign::Right: format_set_align(f, LXW_ALIGN_RIGHT); break;
        case SheetHAlign::General: break;
        }
        if (s.vAlign) {
            switch (*s.vAlign) {
            case SheetVAlign::Top: format_set_align(f, LXW_ALIGN_VERTICAL_TOP); break;
            case SheetVAlign::Center: format_set_align(f, LXW_ALIGN_VERTICAL_CENTER); break;
            case SheetVAlign::Bottom: format_set_align(f, LXW_ALIGN_VERTICAL_BOTTOM); break;
            }
        }
        if (s.border.value_or(false))
            format_set_border(f, LXW_BORDER_THIN);
        if (!numberFormat.isEmpty())
            format_set_num_format(f, numberFormat.toUtf8().constData());
        // The style is stored by value, so later lookups compare whole styles rather than pointers
        // into the doc.
        made_.push_back({s, numberFormat, f});
        return f;
    }

private:
    struct Made {
        SheetStyle style;
        QString numberFormat;
        lxw_format* format;
    };
    lxw_workbook* wb_;
    std::vector<Made> made_;
};

// Page margins are given in points and the library takes inches, at 72 points to the inch, so 54
// points becomes 0.75.
double inches(double points) { return points / 72.0; }

} // namespace

namespace SheetXlsxWriter {

QString write(const SheetDoc& doc, const QString& path)
{
    // encodeName gives the path in the local file-system encoding that the C library opens.
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook* wb = workbook_new(file.constData());
    if (!wb)
        return QStringLiteral("cannot create workbook %1").arg(path);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Sheet1");
    if (!ws) {
        workbook_close(wb);
        return QStringLiteral("cannot add worksheet");
    }

    const QByteArray caption = doc.caption.toUtf8();
    // Zero-initialized so every other property stays unset. The title points into caption, which
    // outlives the call, and is applied only when the caption has text.
    lxw_doc_properties props{};
    props.title = const_cast<char*>(caption.constData());
    if (!doc.caption.isEmpty())
        workbook_set_properties(wb, &props);

    Formats formats(wb);
    const auto styles = doc.resolvedStyles();
    const auto& cells = doc.cells();
    // Returns a pointer into styles, valid while styles lives, or null when the cell has no
    // resolved style.
    auto styleOf = [&styles](std::pair<int, int> at) -> const SheetStyle* {
        const auto it = styles.constFind(at);
        return it == styles.constEnd() ? nullptr : &*it;
    };
    auto writeCell = [&](std::pair<int, int> at) -> lxw_error {
        // SheetDoc rows and columns start at 1 and the library's at 0, so row 3, column 2 becomes
        // row 2, column 1.
        const lxw_row_t r = lxw_row_t(at.first - 1);
        const lxw_col_t c = lxw_col_t(at.second - 1);
        const SheetDoc::Cell* cell = doc.cell(at.first, at.second);
        lxw_format* f = formats.get(styleOf(at), cell ? cell->numberFormat : QString());
        // A cell with only a style is written blank so its borders show. A cell with neither value
        // nor format writes nothing.
        if (!cell)
            return f ? worksheet_write_blank(ws, r, c, f) : LXW_NO_ERROR;
        if (cell->kind == SheetDoc::Cell::Kind::Number)
            return worksheet_write_number(ws, r, c, cell->number, f);
        // A cell holds at most 32,767 characters; a longer note is cut rather
        // than failing the whole export.
        return worksheet_write_string(ws, r, c, cell->text.left(32767).toUtf8().constData(), f);
    };

    QString error;
    // Merges come first, with the top-left cell's format and empty text. The cell loops below then
    // write the top-left value and the other cells' formats into the merged area.
    for (const auto& m : doc.merges()) {
        const std::pair<int, int> topLeft{m.firstRow, m.firstColumn};
        const SheetDoc::Cell* cell = doc.cell(m.firstRow, m.firstColumn);
        lxw_format* f = formats.get(styleOf(topLeft), cell ? cell->numberFormat : QString());
        if (worksheet_merge_range(ws, lxw_row_t(m.firstRow - 1), lxw_col_t(m.firstColumn - 1), lxw_row_t(m.lastRow - 1),
                                  lxw_col_t(m.lastColumn - 1), "", f) != LXW_NO_ERROR)
            error = QStringLiteral("cannot merge %1").arg(m.toString());
    }

    // Every cell with a value or a style of its own, merged ones included
    // (a merged area keeps each cell's borders).
    for (auto it = cells.constBegin(); it != cells.constEnd(); ++it)
        if (writeCell(it.key()) != LXW_NO_ERROR)
            error = QStringLiteral("cannot write cell %1").arg(SheetRange::cell(it.key().first, it.key().second).toString());
    // Cells already written by the loop above are skipped, so none is written twice.
    for (auto it = styles.constBegin(); it != styles.constEnd(); ++it)
        if (!cells.contains(it.key()) && writeCell(it.key()) != LXW_NO_ERROR)
            error = QStringLiteral("cannot format cell %1").arg(SheetRange::cell(it.key().first, it.key().second).toString());

    for (auto it = doc.columnWidths().constBegin(); it != doc.columnWidths().constEnd(); ++it)
        worksheet_set_column(ws, lxw_col_t(it.key() - 1), lxw_col_t(it.key() - 1), it.value(), nullptr);

    for (auto it = doc.rowHeights().constBegin(); it != doc.rowHeights().constEnd(); ++it)
        if (worksheet_set_row(ws, lxw_row_t(it.key() - 1), it.value(), nullptr) != LXW_NO_ERROR)
            error = QStringLiteral("cannot set the height of row %1").arg(it.key());

    const SheetPageSetup& page = doc.page;
    // Any other orientation value leaves the library's default.
    if (page.orientation == SheetOrientation::Landscape)
        worksheet_set_landscape(ws);
    else if (page.orientation == SheetOrientation::Portrait)
        worksheet_set_portrait(ws);
    if (page.a4Paper)
        worksheet_set_paper(ws, 9);
    // An unset side is passed as -1, the library's value for keeping its default margin on that
    // side.
    if (page.left || page.right || page.top || page.bottom)
        worksheet_set_margins(ws, page.left ? inches(*page.left) : -1, page.right ? inches(*page.right) : -1,
                              page.top ? inches(*page.top) : -1, page.bottom ? inches(*page.bottom) : -1);
    if (!page.centerFooter.isEmpty()) {
        // "&C" puts the text in the footer's centre section.
        const QByteArray footer = (QStringLiteral("&C") + page.centerFooter).toUtf8();
        if (worksheet_set_footer(ws, footer.constData()) != LXW_NO_ERROR)
            error = QStringLiteral("footer refused");
    }

    // The file is only written on close, so a save failure overrides any earlier error. Otherwise
    // the last error from the steps above, or empty text, is returned.
    const lxw_error closed = workbook_close(wb);
    if (closed != LXW_NO_ERROR)
        return QStringLiteral("cannot save %1: %2").arg(path, QString::fromUtf8(lxw_strerror(closed)));
    return error;
}

} // namespace SheetXlsxWriter
