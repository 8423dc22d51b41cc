#pragma once
// The sheet layouts the program exports: the titled, ruled list with its
// serial numbers and totals row, further blocks on the same sheet, and the
// month-by-group cross table.

#include "output/sheet_doc.h"

#include <QDate>
#include <QMap>
#include <QStringList>
#include <optional>

namespace SheetLayouts {

// "（2024-01-05至2024-02-05）", appended to titles that carry the picker dates.
QString rangeText(const QDate& from, const QDate& to);

// Row 1 merged over A..last with the title, rows 1 and 2 centred both ways,
// row 1 in 宋体 16 bold and 24 points high, row 2 in size 12.
void addTitle(SheetDoc& doc, const QString& title, int lastColumn);

// Keeps a title merged over row 1 within its range: when its text at its
// font would run wider than the merged columns, the font shrinks (to 9
// points at least) and, if that is not enough, the last merged column widens.
void fitTitle(SheetDoc& doc);

struct ListSheet {
    QString title;            // cell A1 (book name + title word [+ range text])
    QString caption;          // workbook caption; empty: the title
    int lastColumn = 0;       // L; 0: the number of header captions
    QList<double> widths;     // columns 1.. in characters
    QStringList headers;      // row 2, "序号" first
    // Data rows: the texts of columns 2..L (column 1 gets the serial number
    // when serialNumbers is set, otherwise the rows start in column 1).
    QList<QStringList> rows;
    bool serialNumbers = true;
    // The totals row after the last data row: column -> text; "合计" goes
    // into column 1 unless the map sets it. No totals row when unset.
    std::optional<QMap<int, QString>> totals;
    bool boldHeader = false;  // row 2 bold as well
    // Without any formatting: no merged title, fonts, widths or borders.
    bool plain = false;
    SheetPageSetup page = SheetPageSetup::standard();
};

// The common export: title, header, rows, totals, borders from the header
// to the last row, page setup.
SheetDoc listSheet(const ListSheet& options);

// Data rows of a list sheet (as `options` would lay them out) from `row` on,
// numbered from `serial`, then the totals row when given; returns the row
// after the last.  A long list is written in such parts below a listSheet
// without rows.
int addListRows(SheetDoc& doc, const ListSheet& options, int row, int serial, const QList<QStringList>& rows,
                const std::optional<QMap<int, QString>>& totals = std::nullopt);

// Column `column` of rows first..last wraps its texts, each row as high as its
// lines need (explicit line breaks and lines wrapped at the column's width
// of `characters`, a Chinese character taking two).
void wrapColumn(SheetDoc& doc, int column, int firstRow, int lastRow, double characters);

struct Block {
    QString heading;          // merged over A..L, without borders; empty: no heading row
    QStringList headers;      // empty: no header row
    QList<QStringList> rows;  // texts from column 2 (serialNumbers) or column 1
    bool serialNumbers = true;
    std::optional<QMap<int, QString>> totals; // as in ListSheet
};

// Writes a block from `row` on and returns the row after it. The borders
// cover the header row to the last row of the block.
int addBlock(SheetDoc& doc, int row, int lastColumn, const Block& block);

struct CrossTable {
    QString title;            // book name + "-" + report name; also the caption
    QStringList groups;       // column heads, in order
    QStringList months;       // row heads, in order
    QList<QStringList> values;   // values[month][group]
    QStringList monthTotals;  // per month
    QStringList groupTotals;  // per group
    QString grandTotal;
};

// Month rows by group columns with a total column and a total row; the
// formatting covers at least columns A..H and always the whole table.
SheetDoc crossTableSheet(const CrossTable& table);

} // namespace SheetLayouts
