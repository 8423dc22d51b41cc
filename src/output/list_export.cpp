/*
 * Streams a filtered list into an .xlsx workbook. It computes the totals first, then builds one
 * title-and-header frame that every sheet reuses. Rows are written as forEachRow delivers them,
 * and a new sheet starts when the current one is full. Along the way it tracks, per column, the
 * largest money amount and the widest identifier text, and after the totals row it widens the
 * columns that need it. A writer error or a false return from step discards the stream; otherwise
 * the stream is closed and step is called once more.
 */
#include "output/list_export.h"

#include "output/sheet_export.h"
#include "output/sheet_layouts.h"
#include "output/sheet_xlsx_writer.h"

#include <algorithm>

namespace ListExport {

namespace {

// Rows between two progress reports.
constexpr int kPartRows = 512;

// The sheet columns that hold money (1 is the serial number), with the list
// column each reads (-1 for a total alone).
QMap<int, int> moneyColumns(const ListFilter& filter)
{
    // The sheet column is the header index plus 2, because column 1 holds the serial number; for
    // example, header 0 lands in column 2. A total whose exportColumn matches no money column is
    // added with -1, so it is styled as money but not read from rows.
    const ListDescriptor& d = filter.descriptor();
    QMap<int, int> out;
    for (int h = 0; h < d.exportDesc.headers.size(); ++h)
        for (int i = 0; i < d.columns.size(); ++i)
            if (d.columns[i].title == d.exportDesc.headers[h] && d.columns[i].money)
                out[h + 2] = i;
    for (const TotalDesc& t : d.totals)
        if (!out.contains(t.exportColumn))
            out[t.exportColumn] = -1;
    return out;
}

} // namespace

Outcome write(Database& db, const ListFilter& filter, const QString& path, const Step& step, int sheetRows)
{
    Outcome out;
    const ListTotals totals = filter.totals(db);
    SheetLayouts::ListSheet s;
    s.title = filter.exportTitle();
    s.caption = filter.exportCaption();
    s.widths = filter.descriptor().exportDesc.widths;
    s.headers = filter.exportHeaders();
    s.lastColumn = int(s.headers.size());
    s.page = filter.exportPage();
    SheetDoc frame = SheetLayouts::listSheet(s);
    SheetLayouts::fitTitle(frame);
    constexpr int kFirstRow = 3; // below the title and the header
    // Every sheet keeps its last row free, so that the totals fit on whichever
    // sheet turns out to be the last.
    const int perSheet = std::max(1, sheetRows - kFirstRow);

    // Money as numbers shown "161,201.30", each column as wide as its largest
    // figure; every cell ruled like the list.
    const int columns = int(s.headers.size());
    const QMap<int, int> money = moneyColumns(filter);
    // One style per sheet column, all bordered. Money keys between 1 and columns also get the
    // money format, at index key-1.
    std::vector<SheetStyle> rowStyles(size_t(std::max(columns, 0)));
    for (SheetStyle& style : rowStyles)
        style.border = true;
    SheetStyle moneyStyle;
    moneyStyle.numberFormat = SheetExport::kMoneyFormat;
    for (auto it = money.constBegin(); it != money.constEnd(); ++it)
        if (it.key() >= 1 && it.key() <= columns)
            rowStyles[size_t(it.key() - 1)].numberFormat = SheetExport::kMoneyFormat;
    std::vector<std::pair<int, int>> moneyReads;   // sheet column, list column
    for (auto it = money.constBegin(); it != money.constEnd(); ++it)
        if (it.value() >= 0 && it.key() <= columns)
            moneyReads.push_back({it.key(), it.value()});
    // These are indexed by sheet column starting at 1, so they are sized columns+1 and index 0 is
    // unused.
    std::vector<qint64> largest(size_t(columns + 1), 0);   // by sheet column: largest absolute amount (cents)
    std::vector<bool> negative(size_t(columns + 1), false);
    std::vector<double> names(size_t(columns + 1), 0);     // by sheet column: the widest identifier
    auto note = [&](int column, qint64 cents) {
        if (column < 1 || column > columns)
            return;
        largest[size_t(column)] = std::max(largest[size_t(column)], cents < 0 ? -cents : cents);
        if (cents < 0)
            negative[size_t(column)] = true;
    };
    // Totals are noted before any row, so a total larger than every single amount still sets its
    // column's width.
    for (int i = 0; i < totals.sums.size() && i < filter.descriptor().totals.size(); ++i)
        if (totals.sums[i])
            note(filter.descriptor().totals[i].exportColumn, totals.sums[i]->saturated().cents());

    SheetXlsxWriter::Stream stream(path);
    auto fail = [&](const QString& error) {
        out.error = error;
        stream.discard();
        return out;
    };
    // The first sheet is added before any row, so even an empty list gives a workbook with title
    // and header.
    QString error = stream.addSheet(QStringLiteral("Sheet1"), frame);
    if (!error.isEmpty())
        return fail(error);
    out.sheets = 1;
    int onSheet = 0; // data rows on the current sheet
    std::vector<SheetDoc::Cell> cells(size_t(std::max(columns, 1)));

    const bool complete = filter.forEachRow(db, [&](const QVariantList& row) {
        // Example with sheetRows 5: perSheet is 2, so rows 1 and 2 fill sheet rows 3 and 4 of
        // Sheet1 and row 3 opens Sheet2, leaving row 5 free for totals.
        if (onSheet == perSheet) {
            ++out.sheets;
            if (!(error = stream.addSheet(QStringLiteral("Sheet%1").arg(out.sheets), frame)).isEmpty())
                return false;
            onSheet = 0;
        }
        // The serial number, then the row's texts as if typed in.
        const QStringList texts = filter.exportRow(row);
        // out.rows keeps counting across sheets, so serial numbers continue on Sheet2 and later.
        cells[0] = SheetDoc::Cell{SheetDoc::Cell::Kind::Number, QString(), double(++out.rows), QString()};
        for (qsizetype i = 0; i < texts.size() && i + 1 < qsizetype(cells.size()); ++i) {
            cells[size_t(i + 1)] = SheetDoc::typed(texts[i]);
            if (cells[size_t(i + 1)].kind == SheetDoc::Cell::Kind::Text)
                names[size_t(i + 2)] = std::max(names[size_t(i + 2)], SheetExport::identifierWidth(texts[i]));
        }
        for (const auto& [column, listColumn] : moneyReads)
            note(column, row.value(listColumn).toLongLong());
        if (!(error = stream.appendRow(kFirstRow + onSheet, cells, rowStyles)).isEmpty())
            return false;
        ++onSheet;
        // step is asked only every kPartRows rows; a false answer marks the outcome cancelled.
        if (out.rows % kPartRows == 0 && step && !step(out.rows, totals.count)) {
            out.cancelled = true;
            return false;
        }
        return true;
    });
    if (!error.isEmpty())
        return fail(error);
    // With no error, an incomplete pass means cancelled: the file is discarded and out.error stays
    // empty.
    if (!complete) {
        stream.discard();
        return out;
    }
    {
        SheetDoc last;
        // The totals row goes right under the last data row of the last sheet, where perSheet left
        // room.
        const int row = kFirstRow + onSheet;
        SheetLayouts::addListRows(last, s, row, int(out.rows) + 1, {}, filter.exportTotals(totals));
        for (auto it = money.constBegin(); it != money.constEnd(); ++it)
            last.setStyle(SheetRange::cell(row, it.key()), moneyStyle);
        if (!(error = stream.append(last)).isEmpty())
            return fail(error);
    }
    const QList<double>& widths = filter.descriptor().exportDesc.widths;
    for (int column = 1; column <= columns; ++column) {
        if (names[size_t(column)] > widths.value(column - 1))
            stream.setColumnWidth(column, names[size_t(column)] + 1);
        if (!money.contains(column))
            continue;
        // largest holds cents, so 16120130 gives 161201.30. A column that had a negative amount is
        // measured with the minus sign.
        const double figure = double(largest[size_t(column)]) / 100;
        const double needed = SheetExport::moneyWidth(negative[size_t(column)] ? -figure : figure);
        if (needed > widths.value(column - 1))
            stream.setColumnWidth(column, needed);
    }
    if (!(error = stream.close()).isEmpty())
        return fail(error);
    // The final report passes equal done and total when the row count matches totals.count.
    if (step)
        step(out.rows, totals.count);
    return out;
}

} // namespace ListExport
