/*
 * Builds sheet layouts in SheetDoc, with rows and columns counted from 1: a title merged over row
 * 1, a header in row 2, then data rows, an optional totals row and thin borders. listSheet lays
 * out a whole list and hands its rows to addListRows. addListRows can be called again with later
 * rows and a running serial number. addBlock appends further tables below, and crossTableSheet
 * builds a month-by-group grid. fitTitle is run by the export step just before writing, once the
 * column widths are final.
 */
#include "output/sheet_layouts.h"

#include <algorithm>
#include <cmath>

namespace SheetLayouts {

QString rangeText(const QDate& from, const QDate& to)
{
    return QStringLiteral("（") + from.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("至")
         + to.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("）");
}

void addTitle(SheetDoc& doc, const QString& title, int lastColumn)
{
    doc.merge(SheetRange::rows(1, 1, lastColumn));
    doc.setPlainText(1, 1, title);
    // The alignment covers the header row as well, while the title font on the next line covers
    // row 1 only.
    doc.setAlignment(SheetRange::rows(1, 2, lastColumn), SheetHAlign::Center, SheetVAlign::Center);
    doc.setFont(SheetRange::rows(1, 1, lastColumn), QStringLiteral("宋体"), 16, true);
    // The default row fits an 11-point font; a 16-point title would touch the
    // header's rule.
    doc.setRowHeight(1, 24);
    // The header row gets 12 points without bold; listSheet may make it bold afterwards.
    doc.setFont(SheetRange::rows(2, 2, lastColumn), std::nullopt, 12);
}

void fitTitle(SheetDoc& doc)
{
    const SheetDoc::Cell* title = doc.cell(1, 1);
    if (!title)
        return;
    const SheetRange* range = nullptr;
    // If several merges on row 1 start at A1, the last one listed is used.
    for (const SheetRange& m : doc.merges())
        if (m.firstRow == 1 && m.lastRow == 1 && m.firstColumn == 1)
            range = &m;
    if (!range)
        return;
    // Widths count in the width of a digit of the 11-point default font; a
    // Chinese character takes two, bold a little more.
    constexpr double kDefaultWidth = 8.43;
    constexpr double kBold = 1.1;
    double units = 0;
    for (QChar c : title->text)
        units += c.unicode() < 0x80 ? 1 : 2;
    const SheetStyle style = doc.resolvedStyles().value({1, 1});
    const double size = style.fontSize.value_or(11);
    const double grow = style.bold.value_or(false) ? kBold : 1.0;
    double available = 0;
    for (int c = range->firstColumn; c <= range->lastColumn; ++c)
        available += doc.columnWidths().value(c, kDefaultWidth);
    // A character of room for the padding of the cell.
    const double needed = units * size / 11 * grow + 1;
    if (needed <= available)
        return;
    // The font shrinks in proportion, leaving out the padding, rounded down to half a point. With
    // 72 characters available (a cross table's A..H), 16 × 71 / 96 = 11.83 becomes 11.5. At 11.5
    // points the title needs 70 characters and fits.
    const double fits = std::max(9.0, std::floor(size * (available - 1) / (needed - 1) * 2) / 2);
    doc.setFont(SheetRange::rows(1, 1, range->lastColumn), std::nullopt, fits);
    const double stillNeeded = units * fits / 11 * grow + 1;
    // Only when even 9 points is too wide does the last merged column take the remaining width.
    if (stillNeeded > available)
        doc.setColumnWidth(range->lastColumn,
                           doc.columnWidths().value(range->lastColumn, kDefaultWidth) + (stillNeeded - available));
}

namespace {

void writeRow(SheetDoc& doc, int row, int firstColumn, const QStringList& texts)
{
    for (qsizetype i = 0; i < texts.size(); ++i)
        doc.setText(row, firstColumn + int(i), texts[i]);
}

void writeTotals(SheetDoc& doc, int row, const QMap<int, QString>& totals)
{
    doc.setText(row, 1, QStringLiteral("合计"));
    for (auto it = totals.constBegin(); it != totals.constEnd(); ++it)
        doc.setText(row, it.key(), it.value());
}

} // namespace

SheetDoc listSheet(const ListSheet& options)
{
    SheetDoc doc;
    // A lastColumn of 0 falls back to the number of headers.
    const int last = options.lastColumn > 0 ? options.lastColumn : int(options.headers.size());
    doc.caption = options.caption.isEmpty() ? options.title : options.caption;
    doc.page = options.page;

    // A plain sheet still puts the title in A1, but it gets no merge, widths, fonts or borders.
    if (options.plain)
        doc.setPlainText(1, 1, options.title);
    else
        addTitle(doc, options.title, last);
    if (!options.plain) {
        doc.setColumnWidths(options.widths);
        // The bold covers rows 1 and 2, though row 1 is already bold from addTitle.
        if (options.boldHeader)
            doc.setFont(SheetRange::rows(1, 2, last), std::nullopt, std::nullopt, true);
    }
    writeRow(doc, 2, 1, options.headers);
    if (!options.plain)
        doc.setBorders(SheetRange::rows(2, 2, last));
    // Data start in row 3, and serial numbers start at 1.
    addListRows(doc, options, 3, 1, options.rows, options.totals);
    return doc;
}

int addListRows(SheetDoc& doc, const ListSheet& options, int row, int serial, const QList<QStringList>& rows,
                const std::optional<QMap<int, QString>>& totals)
{
    const int last = options.lastColumn > 0 ? options.lastColumn : int(options.headers.size());
    // Borders cover only the rows this call writes. Parts written one after another therefore join
    // the header's border into one ruled block.
    const int first = row;
    for (const QStringList& r : rows) {
        // With serial numbers, the data shift one column to the right, and the count continues
        // from `serial` across calls.
        if (options.serialNumbers) {
            doc.setText(row, 1, QString::number(serial++));
            writeRow(doc, row, 2, r);
        } else {
            writeRow(doc, row, 1, r);
        }
        ++row;
    }
    if (totals)
        writeTotals(doc, row++, *totals);
    // When there are no rows and no totals, row is unchanged, so no border range is set.
    if (!options.plain && row > first)
        doc.setBorders(SheetRange::rows(first, row - 1, last));
    return row;
}

void wrapColumn(SheetDoc& doc, int column, int firstRow, int lastRow, double characters)
{
    if (lastRow < firstRow)
        return;
    SheetStyle wrap;
    wrap.wrap = true;
    wrap.vAlign = SheetVAlign::Top;
    doc.setStyle(SheetRange{firstRow, column, lastRow, column}, wrap);
    // The spreadsheet's default row: 15 points for one line of its 11-point font.
    constexpr double kLinePoints = 15;
    // Each line holds one character less than the width, to leave room for the cell's padding, and
    // at least one. A width of 20 holds 19 per line.
    const int perLine = std::max(1, int(characters) - 1);
    for (int row = firstRow; row <= lastRow; ++row) {
        const SheetDoc::Cell* cell = doc.cell(row, column);
        if (!cell)
            continue;
        int lines = 0;
        // Each explicit line counts as at least one line. For example, 15 Chinese characters (30
        // units) followed by a line "ab", in a width-20 column, take 2 + 1 = 3 lines, which is 45
        // points.
        for (const QString& part : cell->text.split(QLatin1Char('\n'))) {
            int width = 0;
            for (QChar c : part)
                width += c.unicode() < 0x80 ? 1 : 2;
            lines += std::max(1, (width + perLine - 1) / perLine);
        }
        // Rows with a single line keep their height.
        if (lines > 1)
            doc.setRowHeight(row, lines * kLinePoints);
    }
}

int addBlock(SheetDoc& doc, int row, int lastColumn, const Block& block)
{
    // The heading row is merged but lies outside the bordered range, which starts at `first` below
    // it.
    if (!block.heading.isEmpty()) {
        doc.merge(SheetRange::rows(row, row, lastColumn));
        doc.setPlainText(row, 1, block.heading);
        ++row;
    }
    const int first = row;
    if (!block.headers.isEmpty())
        writeRow(doc, row++, 1, block.headers);
    // Unlike addListRows, each block numbers its rows from 1.
    int serial = 1;
    for (const QStringList& r : block.rows) {
        if (block.serialNumbers) {
            doc.setText(row, 1, QString::number(serial++));
            writeRow(doc, row, 2, r);
        } else {
            writeRow(doc, row, 1, r);
        }
        ++row;
    }
    if (block.totals)
        writeTotals(doc, row++, *block.totals);
    if (row > first)
        doc.setBorders(SheetRange::rows(first, row - 1, lastColumn));
    return row;
}

SheetDoc crossTableSheet(const CrossTable& t)
{
    SheetDoc doc;
    doc.caption = t.title;
    doc.page = SheetPageSetup::bottomMarginAndFooter();
    const int n = int(t.groups.size());
    // Column 1 holds the serial, column 2 the month, columns 3 to n+2 the groups, and column n+3
    // the total. With 2 groups, the total is column 5.
    const int totalColumn = n + 3;
    // Columns A..H are always covered, so the title and borders keep a minimum width. Only columns
    // 1 to 8 get set widths; group columns beyond them keep the default.
    const int last = std::max(8, totalColumn);

    addTitle(doc, t.title, last);
    doc.setColumnWidth(1, 4);
    doc.setColumnWidth(2, 8);
    for (int c = 3; c <= 8; ++c)
        doc.setColumnWidth(c, 10);

    doc.setText(2, 1, QStringLiteral("序号"));
    doc.setText(2, 2, QStringLiteral("月份"));
    writeRow(doc, 2, 3, t.groups);
    doc.setText(2, totalColumn, QStringLiteral("合计"));

    int row = 3;
    // The serial is row - 2, so the first month row is numbered 1. A month without a values row
    // still gets its serial, name and total, and a missing month total shows 0.
    for (qsizetype m = 0; m < t.months.size(); ++m, ++row) {
        doc.setText(row, 1, QString::number(row - 2));
        doc.setPlainText(row, 2, t.months[m]);
        if (m < t.values.size())
            writeRow(doc, row, 3, t.values[m]);
        doc.setText(row, totalColumn, t.monthTotals.value(m, QStringLiteral("0")));
    }
    doc.setText(row, 2, QStringLiteral("合计"));
    writeRow(doc, row, 3, t.groupTotals);
    doc.setText(row, totalColumn, t.grandTotal.isEmpty() ? QStringLiteral("0") : t.grandTotal);
    // The borders run from the header to the totals row, across all `last` columns.
    doc.setBorders(SheetRange::rows(2, row, last));
    return doc;
}

} // namespace SheetLayouts
