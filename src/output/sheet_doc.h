#pragma once
// A worksheet described in the spreadsheet's own terms: cells addressed by
// row and column (both from 1), formatting applied to ranges in order, merged
// ranges, column widths in characters and the page setup. SheetXlsxWriter
// turns it into an .xlsx file.

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>
#include <vector>

// "A" for 1, "Z" for 26, "AA" for 27.
QString sheetColumnLetters(int column);

struct SheetRange {
    int firstRow = 1, firstColumn = 1, lastRow = 1, lastColumn = 1;

    static SheetRange cell(int row, int column) { return {row, column, row, column}; }
    // Columns first..last of the rows first..last.
    static SheetRange rows(int firstRow, int lastRow, int lastColumn, int firstColumn = 1)
    {
        return {firstRow, firstColumn, lastRow, lastColumn};
    }
    // "A1:G1", "B3"; nullopt for anything else.
    static std::optional<SheetRange> parse(const QString& text);
    QString toString() const;
    bool contains(int row, int column) const
    {
        return row >= firstRow && row <= lastRow && column >= firstColumn && column <= lastColumn;
    }
    bool operator==(const SheetRange&) const = default;
};

enum class SheetHAlign { General, Left, Center, Right };
enum class SheetVAlign { Bottom, Center, Top };
enum class SheetOrientation { Unchanged, Portrait, Landscape };

// What a range operation sets; unset fields leave earlier settings alone.
struct SheetStyle {
    std::optional<QString> fontName;
    std::optional<double> fontSize;
    std::optional<bool> bold;
    std::optional<SheetHAlign> hAlign;
    std::optional<SheetVAlign> vAlign;
    std::optional<bool> border; // thin continuous line on all four sides
    std::optional<QString> numberFormat;
    std::optional<bool> wrap;   // text wraps within the column

    void apply(const SheetStyle& over);
    bool isEmpty() const;
    bool operator==(const SheetStyle&) const = default;
};

struct SheetPageSetup {
    SheetOrientation orientation = SheetOrientation::Unchanged;
    // Margins in points; unset keeps the spreadsheet's default.
    std::optional<double> left, right, top, bottom;
    // Centre footer in the spreadsheet's footer codes (&P page, &N pages);
    // empty: no footer.
    QString centerFooter;
    // A4 like every printed page of the program; false leaves the paper to
    // the spreadsheet program's default.
    bool a4Paper = true;
    // Printed one page wide (and as many pages down as the rows need), so the
    // last column is never left off the page.
    bool fitToPageWidth = true;

    // "Quorvel", the web address and "共&N页，第&P页", blank-separated.
    static QString standardFooter();
    // Landscape, all four margins 42.857142857142854 points, standard footer.
    static SheetPageSetup standard();
    // Orientation and the other margins unchanged, bottom margin
    // 51.42857142857143 points, standard footer.
    static SheetPageSetup bottomMarginAndFooter();
    // Landscape and the standard footer, margins unchanged.
    static SheetPageSetup landscapeAndFooter();
    // Portrait, all four margins 42.857142857142854 points, standard footer.
    static SheetPageSetup portraitStandard();
};

class SheetDoc {
public:
    struct Cell {
        enum class Kind { Text, Number };
        Kind kind = Kind::Text;
        QString text;       // as given
        double number = 0;  // for Number
        QString numberFormat; // the format that typing the text would have given ("" = General)
    };

    // The program's rule for values in exports: a value is written as if
    // typed into the spreadsheet, so "12", "-3.5", "1,234.50", "12.5%" and
    // dates "2024-03-05" become numbers (with the format typing gives them),
    // except identifiers, which stay text as shown: leading zeros ("007"),
    // digit strings longer than 15 digits (a card number would become
    // 6.22202E+18) and "yyyy-mm" months.  Everything else stays text.
    static Cell typed(const QString& text);

    // Workbook title; the spreadsheet shows it as the window caption.
    QString caption;
    SheetPageSetup page;

    void setText(int row, int column, const QString& text);      // typed as above
    void setPlainText(int row, int column, const QString& text); // always text
    // numberFormat as the spreadsheet writes it ("0.00%"); empty: General.
    void setNumber(int row, int column, double value, const QString& numberFormat = QString());
    void clear(int row, int column) { cells_.remove({row, column}); }
    // The format a number cell shows its value in; text cells stay as they are.
    void setNumberFormat(int row, int column, const QString& numberFormat);

    void merge(const SheetRange& range) { merges_.push_back(range); }
    void setStyle(const SheetRange& range, const SheetStyle& style) { styles_.push_back({range, style}); }
    void setAlignment(const SheetRange& range, SheetHAlign h, std::optional<SheetVAlign> v = std::nullopt);
    void setFont(const SheetRange& range, std::optional<QString> name, std::optional<double> size,
                 std::optional<bool> bold = std::nullopt);
    void setBorders(const SheetRange& range);
    void setColumnWidth(int column, double characters) { widths_[column] = characters; }
    // Rows not set keep the spreadsheet's default height.
    void setRowHeight(int row, double points) { heights_[row] = points; }
    // Widths of the columns first, first+1, ...
    void setColumnWidths(const QList<double>& widths, int firstColumn = 1);

    const QMap<std::pair<int, int>, Cell>& cells() const { return cells_; }
    const Cell* cell(int row, int column) const;
    const std::vector<SheetRange>& merges() const { return merges_; }
    const QMap<int, double>& columnWidths() const { return widths_; }
    const QMap<int, double>& rowHeights() const { return heights_; }
    // The resulting style of every cell that any range operation touched,
    // the operations applied in the order given.
    QMap<std::pair<int, int>, SheetStyle> resolvedStyles() const;
    // The last row that holds a value (0 for none).
    int lastRow() const { return cells_.isEmpty() ? 0 : cells_.lastKey().first; }

private:
    QMap<std::pair<int, int>, Cell> cells_;
    std::vector<SheetRange> merges_;
    std::vector<std::pair<SheetRange, SheetStyle>> styles_;
    QMap<int, double> widths_;
    QMap<int, double> heights_;
};
