/*
 * Tests the spreadsheet export from end to end. It checks that text typed into cells becomes
 * numbers, dates or kept text, and that column letters and cell ranges convert both ways. It also
 * writes whole documents, built by the layout helpers and report builders, to real .xlsx files in
 * a temporary folder. Each file is read back two ways: through the application's own reader for
 * cell texts, and through inspectXlsx for what that reader does not show, such as merges, widths,
 * styles, page setup and whether a cell is stored as a number. The fixture's exportDoc is the
 * shared path: it names the file from the caption, writes it and expects an empty error string.
 */
#include "import/spreadsheet_reader.h"
#include "reports/report_sheets.h"
#include "output/sheet_export.h"
#include "output/sheet_layouts.h"
#include "reports/sheet_xlsx_contents.h"
#include "output/sheet_xlsx_writer.h"
#include "support/qstring_print.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Margins are checked in points: the inspected margin is in inches, and the tests multiply it by
// 72 before comparing it with these constants.
constexpr double kStandardMargin = 42.857142857142854;
// Bottom margin expected from bottomMarginAndFooter, compared in points like kStandardMargin.
constexpr double kWideBottom = 51.42857142857143;

TEST(SheetDoc, TextsReadAsTypedIntoTheSpreadsheet)
{
    using Kind = SheetDoc::Cell::Kind;
    // Each case gives the typed text, the kind SheetDoc::typed must choose and, for numbers only,
    // the value and number format. An empty format means a plain number. A percent is divided by
    // 100, so "12.34%" gives 0.1234 under "0.00%", and grouping commas add "#,##0" in front, so
    // "1,234.00%" gives 12.34 under "#,##0.00%".
    const struct { const char* text; Kind kind; double number; const char* format; } cases[] = {
        {"12", Kind::Number, 12, ""},
        {"-3.5", Kind::Number, -3.5, ""},
        {"+7", Kind::Number, 7, ""},
        {"0", Kind::Number, 0, ""},
        {"0.05", Kind::Number, 0.05, ""},
        {".5", Kind::Number, 0.5, ""},
        {"12345.6", Kind::Number, 12345.6, ""},
        {"1,234.50", Kind::Number, 1234.5, "#,##0.00"},
        {"-1,234,567", Kind::Number, -1234567, "#,##0"},
        {"12.34%", Kind::Number, 0.1234, "0.00%"},
        {"1,234.00%", Kind::Number, 12.34, "#,##0.00%"},
        {"5%", Kind::Number, 0.05, "0%"},
        {"1e5", Kind::Number, 100000, "0.00E+00"},
        {"2024-03-05", Kind::Number, 45356, "yyyy-mm-dd"},
        {"999999999999999", Kind::Number, 999999999999999, ""},
        // stays text
        {"007", Kind::Text, 0, ""},
        {"1,23", Kind::Text, 0, ""},
        {"1234,567", Kind::Text, 0, ""},
        {"1 000", Kind::Text, 0, ""},
        {"6222021234567890123", Kind::Text, 0, ""},
        {"2024-03", Kind::Text, 0, ""},
        {"2024-02-30", Kind::Text, 0, ""},
        {"1900-01-01", Kind::Text, 0, ""},
        {"-", Kind::Text, 0, ""},
        {"1.2.3", Kind::Text, 0, ""},
        {"合计", Kind::Text, 0, ""},
        {"12元", Kind::Text, 0, ""},
        {" 12", Kind::Text, 0, ""},
    };
    for (const auto& c : cases) {
        const SheetDoc::Cell cell = SheetDoc::typed(QString::fromUtf8(c.text));
        EXPECT_EQ(cell.kind, c.kind) << c.text;
        // Whatever kind is chosen, the cell keeps the exact text typed.
        EXPECT_EQ(cell.text, QString::fromUtf8(c.text));
        // Value and format are only compared for numbers; for text cells they are left unchecked.
        if (c.kind == Kind::Number) {
            EXPECT_DOUBLE_EQ(cell.number, c.number) << c.text;
            EXPECT_EQ(cell.numberFormat, QString::fromLatin1(c.format)) << c.text;
        }
    }
}

TEST(SheetDoc, RangesAndColumnLetters)
{
    // Letters form a base-26 count without a zero digit: 27 is one full run of 26 plus 1, giving
    // "AA"; 52 is 26 plus 26, giving "AZ"; 16384 gives "XFD", the last column a worksheet allows.
    const struct { int column; const char* letters; } columns[] = {{1, "A"}, {8, "H"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {16384, "XFD"}};
    for (const auto& c : columns)
        EXPECT_EQ(sheetColumnLetters(c.column), QString::fromLatin1(c.letters));

    // SheetRange holds first row, first column, last row and last column, so "A2:I57" gives {2, 1,
    // 57, 9}, and a single cell such as "AA3" has equal corners. Reversed corners, row 0, a column
    // past XFD, lower-case letters and a dangling colon are all rejected.
    const struct { const char* text; std::optional<SheetRange> range; } ranges[] = {
        {"A1:G1", SheetRange{1, 1, 1, 7}},
        {"A2:I57", SheetRange{2, 1, 57, 9}},
        {"AA3", SheetRange{3, 27, 3, 27}},
        {"B2:A1", std::nullopt},
        {"A0", std::nullopt},
        {"XFE1", std::nullopt},
        {"a1", std::nullopt},
        {"A1:", std::nullopt},
    };
    for (const auto& r : ranges) {
        EXPECT_EQ(SheetRange::parse(QString::fromLatin1(r.text)), r.range) << r.text;
        // Only accepted ranges must write back to exactly the text they were parsed from.
        if (r.range) {
            EXPECT_EQ(r.range->toString(), QString::fromLatin1(r.text));
        }
    }
}

// Each test gets a fresh temporary folder; QTemporaryDir removes it, with every exported file,
// when the fixture is destroyed.
class SheetExportTest : public ::testing::Test {
protected:
    // Exports through the real writer into the temporary folder under the
    // proposed name and returns the file.
    QString exportDoc(const SheetDoc& doc)
    {
        const QString path = dir.filePath(SheetExport::fileName(doc.caption));
        // An empty string from SheetExport::write means success. On any message the test fails,
        // but the path is still returned, so later checks report on the missing or bad file.
        EXPECT_EQ(SheetExport::write(doc, path), QString());
        return path;
    }

    QTemporaryDir dir;
};

// Builds a seven-column income list. Each record lists its fields from the date onward, leaving
// column A to the sequence number the layout fills in. The first record carries 12345.6 and a
// remark, the others 0.3 and none. The sum text is fixed at "12345.9", which equals the records'
// sum when there are two; with no records it is left empty.
SheetLayouts::ListSheet incomeList(int records)
{
    SheetLayouts::ListSheet options;
    // The title is the caption followed by the date range text; only the caption becomes the sheet
    // name and file name.
    options.title = QStringLiteral("家庭账簿-收入表") + SheetLayouts::rangeText(QDate(2024, 2, 5), QDate(2024, 3, 5));
    options.caption = QStringLiteral("家庭账簿-收入表");
    // Widths are in characters, one per column A to G; the last, for remarks, is planned wide.
    options.widths = {4, 10, 12, 10, 12, 12, 56};
    options.headers = QStringList{"序号", "日期", "收入类别", "金额", "账户名称", "家庭成员", "备注"};
    for (int i = 0; i < records; ++i)
        options.rows << QStringList{QStringLiteral("2024-03-0%1").arg(i + 1), "工资", i == 0 ? "12345.6" : "0.3", "工商银行", "爸爸",
                                 i == 0 ? "007号" : ""};
    // Totals are keyed by 1-based column: 2 puts the count in B and 4 puts the amount in D, on the
    // row below the records.
    options.totals = QMap<int, QString>{{2, QString::number(records)}, {4, records ? "12345.9" : ""}};
    return options;
}

// The common list export: everything a spreadsheet program shows of it.
TEST_F(SheetExportTest, ListSheetWithTitleHeaderRowsTotalsAndStandardPage)
{
    // With two records, sheet row 1 is the title, row 2 the header, rows 3 and 4 the records and
    // row 5 the totals.
    const QString path = exportDoc(SheetLayouts::listSheet(incomeList(2)));
    // The file name is the caption plus ".xlsx", without the date range.
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("家庭账簿-收入表.xlsx"));

    // Cells through our own reader (the title row is the first row it sees).
    const SheetReadResult read = SpreadsheetReader::readSheet1(path);
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    // rangeText adds the two dates in full-width parentheses joined by 至.
    EXPECT_EQ(read.table.titles.value(0), QStringLiteral("家庭账簿-收入表（2024-02-05至2024-03-05）"));
    // Expected rows start with the header (sheet row 2). Shorter lists compare as empty through
    // value(), so the second record's missing remark and the totals row's empty C are both
    // checked.
    const QList<QStringList> rows = {
        {"序号", "日期", "收入类别", "金额", "账户名称", "家庭成员", "备注"},
        {"1", "2024-03-01", "工资", "12345.6", "工商银行", "爸爸", "007号"},
        {"2", "2024-03-02", "工资", "0.3", "工商银行", "爸爸"},
        {"合计", "2", "", "12345.9"},
    };
    ASSERT_EQ(read.table.rows.size(), rows.size());
    for (qsizetype r = 0; r < rows.size(); ++r)
        for (int c = 0; c < 7; ++c)
            EXPECT_EQ(read.table.cell(r, c), rows[r].value(c)) << "row " << r + 2 << " column " << c + 1;

    // What the reader does not show, from the worksheet itself.
    const auto x = inspectXlsx(path);
    ASSERT_TRUE(x);
    EXPECT_EQ(x->title, QStringLiteral("家庭账簿-收入表"));
    // Only the title is merged, across all seven columns.
    EXPECT_EQ(x->merges, QStringList{"A1:G1"});
    const QList<double> widths = {4, 10, 12, 10, 12, 12, 56};
    // Widths are compared through storedWidth, which turns planned character widths into the value
    // the file stores.
    for (int c = 1; c <= 7; ++c)
        EXPECT_DOUBLE_EQ(x->widths.value(c), InspectedSheet::storedWidth(widths[c - 1])) << c;
    EXPECT_EQ(x->orientation, QStringLiteral("landscape"));
    EXPECT_EQ(x->paperSize, QStringLiteral("9")); // A4
    for (const char* side : {"left", "right", "top", "bottom"})
        EXPECT_NEAR(x->margins.value(QLatin1String(side)) * 72, kStandardMargin, 1e-9) << side;
    // In the footer code, &C centres the text, &N is the page count and &P the page number.
    EXPECT_EQ(x->footer, QStringLiteral("&CQuorvel www.quorvel.com 共&N页，第&P页"));

    // Numbers where typing would give numbers, texts elsewhere.
    for (const char* ref : {"A3", "D3", "D4", "B5", "D5"})
        EXPECT_TRUE(x->isNumber(QLatin1String(ref))) << ref;
    // The title, header labels, categories, members, remarks and the 合计 label stay text; G3 keeps
    // "007号" as typed.
    for (const char* ref : {"A1", "A2", "C3", "F3", "G3", "A5"})
        EXPECT_FALSE(x->isNumber(QLatin1String(ref))) << ref;
    // A stored 0.3 must read back as exactly "0.3", with no floating-point tail.
    EXPECT_EQ(x->text(QStringLiteral("D4")), QStringLiteral("0.3"));
    // The date column is stored as a serial day number under a yyyy-mm-dd format, so the file's
    // value text differs from what was typed.
    EXPECT_TRUE(x->isNumber(QStringLiteral("B3")));
    EXPECT_EQ(x->style(QStringLiteral("B3")).numberFormat, QStringLiteral("yyyy-mm-dd"));
    EXPECT_EQ(x->text(QStringLiteral("B3")), QStringLiteral("45352"));

    // Title: 宋体 16 bold, centred both ways, unruled; header row size 12;
    // header, records and totals ruled on every cell, empty ones included.
    const InspectedStyle title = x->style(QStringLiteral("A1"));
    EXPECT_EQ(title.fontName, QStringLiteral("宋体"));
    EXPECT_EQ(title.fontSize, 16);
    EXPECT_TRUE(title.bold);
    EXPECT_EQ(title.hAlign, QStringLiteral("center"));
    EXPECT_EQ(title.vAlign, QStringLiteral("center"));
    EXPECT_FALSE(title.thinBorderAllSides);
    // G1 lies inside the title merge and carries no rule either.
    EXPECT_FALSE(x->style(QStringLiteral("G1")).thinBorderAllSides);
    // The title's row holds a 16-point line with its leading (1.3 times the
    // size), so the title clears the header's rule; other rows keep the default.
    EXPECT_GE(x->rowHeights.value(1), 16 * 1.3);
    EXPECT_LE(x->rowHeights.value(1), 30);
    // Only row 1 has an explicit height; every other row keeps the default.
    EXPECT_EQ(x->rowHeights.keys(), QList<int>{1});
    const InspectedStyle header = x->style(QStringLiteral("C2"));
    EXPECT_EQ(header.fontSize, 12);
    EXPECT_FALSE(header.bold);
    EXPECT_EQ(header.hAlign, QStringLiteral("center"));
    // Rules reach empty cells as well: G4 (no remark) and C5 (the empty totals cell) are among
    // those checked.
    for (const char* ref : {"A2", "G2", "A3", "G4", "C5", "G5"})
        EXPECT_TRUE(x->style(QLatin1String(ref)).thinBorderAllSides) << ref;
    // Record cells keep the default horizontal alignment.
    EXPECT_EQ(x->style(QStringLiteral("C3")).hAlign, QString());
    // Nothing is written below the totals row.
    EXPECT_FALSE(x->cells.contains(QStringLiteral("A6")));
}

// A card number as an account name shows whole in its column, long remarks
// keep the width planned for them, and the sheet prints one page wide.
TEST_F(SheetExportTest, NamesShowWholeAndTheLastColumnStaysOnThePage)
{
    SheetLayouts::ListSheet list = incomeList(2);
    const QString card = QStringLiteral("6222021234567890123");
    // rows[r][3] is the record's fourth entry, which lands in column E (account name), because
    // records start in column B.
    list.rows[0][3] = card;
    list.rows[1][3] = QStringLiteral("招商银行信用卡");   // 14: wider than the column as planned
    // rows[1][5] is the remark in column G; its 80 characters exceed the planned 56.
    list.rows[1][5] = QString(80, u'长');
    const auto x = inspectXlsx(exportDoc(SheetLayouts::listSheet(list)));
    ASSERT_TRUE(x);
    EXPECT_EQ(x->text(QStringLiteral("E3")), card);
    // Column E must grow to at least the 19 characters of the card number.
    EXPECT_GE(x->widths.value(5), InspectedSheet::storedWidth(card.size()));
    // Long remarks do not widen G: it stays at 56 and the page is fitted to width instead. C,
    // holding no long text, keeps 12.
    EXPECT_DOUBLE_EQ(x->widths.value(7), InspectedSheet::storedWidth(56));
    EXPECT_DOUBLE_EQ(x->widths.value(3), InspectedSheet::storedWidth(12));
    EXPECT_TRUE(x->fitToPage);
    // fitToWidth may be absent because its default in the file format is one page; fitToHeight 0
    // leaves the number of pages down unlimited.
    EXPECT_TRUE(x->fitToWidth.isEmpty() || x->fitToWidth == QStringLiteral("1")) << x->fitToWidth.toStdString();
    EXPECT_EQ(x->fitToHeight, QStringLiteral("0"));
}

// Identifiers keep their text in the file; amounts and counts are numbers.
// A title never runs past its merged range: the font shrinks to fit, and
// where even 9 points do not fit, the last merged column widens.  The width a
// text takes is estimated here as a spreadsheet program measures it: a digit
// of the 11-point font per Latin character, two per Chinese one.
TEST_F(SheetExportTest, TitlesStayWithinTheirMergedRange)
{
    // Each case gives planned widths and the expected title size; 0 means the size only has to lie
    // between 9 and 16 points. Seven widths of 2 cannot hold the title even at 9 points, so there
    // the last column must widen.
    const struct { QList<double> widths; double size; } cases[] = {
        {{4, 10, 12, 10, 12, 12, 56}, 16},   // wide enough: unchanged
        {{4, 10, 12, 10, 5, 5, 5}, 0},       // shrinks
        {{2, 2, 2, 2, 2, 2, 2}, 9},          // 9 points and a wider last column
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.widths.last());
        SheetLayouts::ListSheet list = incomeList(1);
        list.widths = c.widths;
        const std::optional<InspectedSheet> s = inspectXlsx(exportDoc(SheetLayouts::listSheet(list)));
        ASSERT_TRUE(s);
        double units = 0;
        // Estimated width: ASCII characters count 1 unit and others 2. Scaled by size / 11 and
        // given 10% room, the total must fit within the sum of the seven stored widths. For
        // example, a 20-unit title at 16 points needs 20 * 16 / 11 * 1.1 = 32.
        for (QChar ch : s->text("A1"))
            units += ch.unicode() < 0x80 ? 1 : 2;
        const double size = s->style("A1").fontSize;
        double range = 0;
        for (int col = 1; col <= 7; ++col)
            range += s->widths.value(col);
        EXPECT_LE(units * size / 11 * 1.1, range) << size;
        if (c.size > 0) {
            EXPECT_EQ(size, c.size);
        } else {
            EXPECT_LT(size, 16);
            EXPECT_GE(size, 9);
        }
        // B1 lies under the merge, and its font size must equal A1's.
        EXPECT_EQ(s->style("B1").fontSize, size);   // the whole title row alike
    }
}

TEST_F(SheetExportTest, IdentifiersStayTextInTheWrittenFile)
{
    SheetLayouts::ListSheet options;
    options.title = QStringLiteral("家庭账簿-账户表");
    options.headers = QStringList{"序号", "编号", "卡号", "月份", "笔数", "金额"};
    // One record starting in column B after the sequence number. "007", the 19-digit number and
    // the month-like text must stay text, while "12" becomes a number and "1,234.50" is stored as
    // 1234.5.
    options.rows = {{"007", "6222021234567890123", "2024-03", "12", "1,234.50"}};
    const auto x = inspectXlsx(exportDoc(SheetLayouts::listSheet(options)));
    ASSERT_TRUE(x);
    const struct { const char* ref; const char* text; bool number; } cases[] = {
        {"B3", "007", false}, {"C3", "6222021234567890123", false}, {"D3", "2024-03", false},
        {"E3", "12", true},   {"F3", "1234.5", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(x->isNumber(QLatin1String(c.ref)), c.number) << c.ref;
        EXPECT_EQ(x->text(QLatin1String(c.ref)), QString::fromLatin1(c.text)) << c.ref;
    }
}

// The page setups of the different exports, and the plain form.
TEST_F(SheetExportTest, PageSetupVariants)
{
    // 0.7 inch for the sides and 0.75 inch for top and bottom, converted to points.
    const double excelSide = 0.7 * 72, excelTopBottom = 0.75 * 72;
    const struct {
        const char* what;
        SheetPageSetup page;
        const char* orientation;
        double left, right, top, bottom;
    } cases[] = {
        {"standard", SheetPageSetup::standard(), "landscape", kStandardMargin, kStandardMargin, kStandardMargin, kStandardMargin},
        {"bottom margin and footer", SheetPageSetup::bottomMarginAndFooter(), "", excelSide, excelSide, excelTopBottom, kWideBottom},
        {"landscape and footer", SheetPageSetup::landscapeAndFooter(), "landscape", excelSide, excelSide, excelTopBottom, excelTopBottom},
        {"portrait standard", SheetPageSetup::portraitStandard(), "portrait", kStandardMargin, kStandardMargin, kStandardMargin, kStandardMargin},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SheetLayouts::ListSheet options = incomeList(1);
        options.page = c.page;
        const auto x = inspectXlsx(exportDoc(SheetLayouts::listSheet(options)));
        ASSERT_TRUE(x);
        // An empty expected orientation only requires that the sheet is not landscape, so the
        // attribute may be absent or set to portrait.
        if (*c.orientation)
            EXPECT_EQ(x->orientation, QLatin1String(c.orientation));
        else
            EXPECT_NE(x->orientation, QStringLiteral("landscape"));
        EXPECT_NEAR(x->margins.value("left") * 72, c.left, 1e-9);
        EXPECT_NEAR(x->margins.value("right") * 72, c.right, 1e-9);
        EXPECT_NEAR(x->margins.value("top") * 72, c.top, 1e-9);
        EXPECT_NEAR(x->margins.value("bottom") * 72, c.bottom, 1e-9);
        // Every page setup keeps the same footer.
        EXPECT_EQ(x->footer, QStringLiteral("&CQuorvel www.quorvel.com 共&N页，第&P页"));
    }

    // The analysis export: no merged title, no fonts, widths or borders; a
    // list without totals row (notes) is ruled to its last record.
    SheetLayouts::ListSheet plain;
    plain.title = QStringLiteral("家庭账簿-收入分析表");
    plain.headers = QStringList{"序号", "统计的项", "金额"};
    // One record starting in column B; the totals put 1 in B and 100.5 in C of row 4, under the 合计
    // label in A.
    plain.rows = {{"2024-03", "100.5"}};
    plain.totals = QMap<int, QString>{{2, "1"}, {3, "100.5"}};
    // The plain flag drops the merged title, column widths, title font and borders, while cell
    // contents stay in the same places.
    plain.plain = true;
    plain.page = SheetPageSetup::bottomMarginAndFooter();
    const auto p = inspectXlsx(exportDoc(SheetLayouts::listSheet(plain)));
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->merges.isEmpty());
    EXPECT_TRUE(p->widths.isEmpty());
    EXPECT_EQ(p->text(QStringLiteral("A1")), QStringLiteral("家庭账簿-收入分析表"));
    EXPECT_EQ(p->text(QStringLiteral("A4")), QStringLiteral("合计"));
    EXPECT_EQ(p->text(QStringLiteral("C4")), QStringLiteral("100.5"));
    for (const char* ref : {"A1", "A2", "C3", "C4"}) {
        EXPECT_FALSE(p->style(QLatin1String(ref)).thinBorderAllSides) << ref;
        EXPECT_NE(p->style(QLatin1String(ref)).fontSize, 16) << ref;
    }

    SheetLayouts::ListSheet notes = incomeList(2);
    // Without totals, the ruling ends on the last record (row 4) and row 5 stays empty.
    notes.totals.reset();
    const auto n = inspectXlsx(exportDoc(SheetLayouts::listSheet(notes)));
    ASSERT_TRUE(n);
    EXPECT_TRUE(n->style(QStringLiteral("G4")).thinBorderAllSides);
    EXPECT_FALSE(n->cells.contains(QStringLiteral("A5")));
}

// Several blocks on one sheet: income and expense groups with their shares,
// the balance block and the account block, each ruled from its header row.
TEST_F(SheetExportTest, BlocksOnOneSheet)
{
    SheetDoc doc;
    doc.caption = QStringLiteral("家庭账簿-收支统计表");
    doc.page = SheetPageSetup::bottomMarginAndFooter();
    // The title is merged across the five columns, A1:E1.
    SheetLayouts::addTitle(doc, doc.caption + SheetLayouts::rangeText(QDate(2024, 2, 1), QDate(2024, 3, 1)), 5);
    doc.setColumnWidths({4, 40, 10, 10, 10});
    using SheetLayouts::Block;
    int row = 2;
    // addBlock returns the first row after the block. Here the block title is on row 2, the header
    // on 3, records on 4 and 5 and totals on 6, so it returns 7. Sequence numbers fill column A.
    row = SheetLayouts::addBlock(doc, row, 5, Block{"收入", {"序号", "收入名称", "笔数", "金额", "所占比例"},
                                                    {{"工资", "2", "9000", "90.00%"}, {"奖金", "1", "1000", "10.00%"}}, true,
                                                    QMap<int, QString>{{3, "3"}, {4, "10000"}}});
    EXPECT_EQ(row, 7);
    // Row 7 is left empty, so the expense block starts at 8: title 8, header 9, one record 10,
    // totals 11, returning 12.
    row = SheetLayouts::addBlock(doc, row + 1, 5, Block{"支出", {"序号", "支出名称", "笔数", "金额", "所占比例"},
                                                        {{"餐饮", "4", "2500.5", "100.00%"}}, true, QMap<int, QString>{{3, "4"}, {4, "2500.5"}}});
    EXPECT_EQ(row, 12);
    const int balance = row + 1;
    // The balance block has no header and no totals: title 13, rows 14 and 15, returning 16. The
    // first three columns of each of its rows are merged afterwards.
    row = SheetLayouts::addBlock(doc, balance, 5, Block{"结余", {}, {{"", "", "", "收入减支出", "支出占收入"}, {"", "", "", "7499.5", "25.01%"}},
                                                        false, std::nullopt});
    doc.merge(SheetRange::rows(balance + 1, balance + 1, 3));
    doc.merge(SheetRange::rows(balance + 2, balance + 2, 3));
    EXPECT_EQ(row, 16);

    const QString path = exportDoc(doc);
    const auto x = inspectXlsx(path);
    ASSERT_TRUE(x);
    EXPECT_EQ(x->merges, QStringList({"A1:E1", "A2:E2", "A8:E8", "A13:E13", "A14:C14", "A15:C15"}));
    // E4 "90.00%" is stored as 0.9. The gap rows A7 and A12 are empty and unruled, while A14,
    // empty inside the balance rows, is ruled.
    const struct { const char* ref; const char* text; bool number; bool ruled; } cells[] = {
        {"A2", "收入", false, false}, {"B3", "收入名称", false, true}, {"A4", "1", true, true}, {"E4", "0.9", true, true},
        {"A5", "2", true, true}, {"A6", "合计", false, true}, {"D6", "10000", true, true}, {"A7", "", false, false},
        {"A8", "支出", false, false}, {"B9", "支出名称", false, true}, {"D10", "2500.5", true, true}, {"A11", "合计", false, true},
        {"A12", "", false, false}, {"A13", "结余", false, false}, {"D14", "收入减支出", false, true}, {"A14", "", false, true},
        {"D15", "7499.5", true, true}, {"E15", "0.2501", true, true},
    };
    for (const auto& c : cells) {
        EXPECT_EQ(x->text(QLatin1String(c.ref)), QString::fromUtf8(c.text)) << c.ref;
        EXPECT_EQ(x->isNumber(QLatin1String(c.ref)), c.number) << c.ref;
        EXPECT_EQ(x->style(QLatin1String(c.ref)).thinBorderAllSides, c.ruled) << c.ref;
    }
    EXPECT_EQ(x->style(QStringLiteral("E4")).numberFormat, QStringLiteral("0.00%"));
    // Block titles use size 12, unlike the 16-point sheet title.
    EXPECT_EQ(x->style(QStringLiteral("A2")).fontSize, 12); // the second title row
}

// The month-by-group cross table: formatting covers A..H for few groups and
// follows the table beyond Z for many.
TEST_F(SheetExportTest, CrossTable)
{
    // Columns are A for the sequence number, B for the month, one per group, then the total: 0
    // groups put it in C, 3 in F and 24 in AA. Formatting spans at least A to H, and reaches the
    // total column when that lies beyond H.
    const struct { int groups; const char* totalColumn; const char* lastFormatted; } cases[] = {
        {0, "C", "H"}, {3, "F", "H"}, {6, "I", "I"}, {23, "Z", "Z"}, {24, "AA", "AA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.groups);
        SheetLayouts::CrossTable t;
        t.title = QStringLiteral("家庭账簿-支出月报表-按支出类别");
        for (int g = 0; g < c.groups; ++g)
            t.groups << QStringLiteral("类别%1").arg(g + 1);
        // With no groups there are no months or values, so the totals row directly follows the
        // header.
        if (c.groups) {
            t.months = QStringList{"2024-01", "2024-02"};
            // 12.5 goes to the first group in the first month and 7 to the last group in the
            // second, so the month totals 12.5 and 7 sum to 19.5. With one group, both values fall
            // in that group and its total is 19.5.
            t.values = {QStringList(c.groups, "0"), QStringList(c.groups, "0")};
            t.values[0][0] = "12.5";
            t.values[1][c.groups - 1] = "7";
            t.monthTotals = QStringList{"12.5", "7"};
            t.groupTotals = QStringList(c.groups, "0");
            t.groupTotals[0] = "12.5";
            t.groupTotals[c.groups - 1] = c.groups == 1 ? "19.5" : "7";
            t.grandTotal = "19.5";
        }
        const auto x = inspectXlsx(exportDoc(SheetLayouts::crossTableSheet(t)));
        ASSERT_TRUE(x);
        const QString total = QLatin1String(c.totalColumn);
        const QString last = QLatin1String(c.lastFormatted);
        // Title on row 1, header on row 2, months from row 3, then the totals row: two months give
        // row 5, none give row 3.
        const int totalRow = 3 + int(t.months.size());
        EXPECT_EQ(x->merges, QStringList{"A1:" + last + "1"});
        EXPECT_EQ(x->text(QStringLiteral("A2")), QStringLiteral("序号"));
        EXPECT_EQ(x->text(QStringLiteral("B2")), QStringLiteral("月份"));
        EXPECT_EQ(x->text(total + "2"), QStringLiteral("合计"));
        EXPECT_EQ(x->text(QStringLiteral("B%1").arg(totalRow)), QStringLiteral("合计"));
        EXPECT_EQ(x->text(QStringLiteral("A%1").arg(totalRow)), QString());
        // With no groups, the grand total is still written, as the number 0.
        EXPECT_EQ(x->text(total + QString::number(totalRow)), c.groups ? QStringLiteral("19.5") : QStringLiteral("0"));
        EXPECT_TRUE(x->isNumber(total + QString::number(totalRow)));
        EXPECT_TRUE(x->style(last + QString::number(totalRow)).thinBorderAllSides);
        EXPECT_TRUE(x->style(last + "2").thinBorderAllSides);
        EXPECT_EQ(x->widths.value(1), InspectedSheet::storedWidth(4));
        EXPECT_EQ(x->widths.value(2), InspectedSheet::storedWidth(8));
        EXPECT_EQ(x->widths.value(8), InspectedSheet::storedWidth(10));
        EXPECT_FALSE(x->widths.contains(9));
        if (c.groups) {
            EXPECT_EQ(x->text(QStringLiteral("C3")), QStringLiteral("12.5"));
            EXPECT_EQ(x->text(QStringLiteral("B4")), QStringLiteral("2024-02"));
            EXPECT_FALSE(x->isNumber(QStringLiteral("B4")));
            // The second month's value for the last group lands in column groups + 2; for 3 groups
            // that is E.
            EXPECT_EQ(x->text(sheetColumnLetters(c.groups + 2) + "4"), QStringLiteral("7"));
        }
    }
}

TEST_F(SheetExportTest, FailuresNameThePathAndReasonAndLeaveNoFile)
{
    SheetDoc doc;
    doc.caption = QStringLiteral("家庭/账簿:收入表?");
    doc.setText(1, 1, QStringLiteral("x"));
    // The characters / : ? become underscores. A caption such as " .." falls back to "Sheet.xlsx".
    EXPECT_EQ(SheetExport::fileName(doc.caption), QStringLiteral("家庭_账簿_收入表_.xlsx"));
    EXPECT_EQ(SheetExport::fileName(QStringLiteral(" ..")), QStringLiteral("Sheet.xlsx"));

    // Written: the family's figures are readable by the user alone.
    const QString path = dir.filePath(QStringLiteral("收入表.xlsx"));
    ASSERT_EQ(SheetExport::write(doc, path), QString());
    // No group or other read or write bit may be set on the written file.
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());

    // A file chosen again is replaced by the new workbook, and nothing else stays in the folder.
    SheetDoc second = doc;
    second.setText(1, 1, QStringLiteral("y"));
    // Writing to an existing path replaces the file. The listing includes hidden files, so no
    // temporary or backup file may remain.
    ASSERT_EQ(SheetExport::write(second, path), QString());
    EXPECT_EQ(SpreadsheetReader::readSheet1(path).table.titles.value(0), QStringLiteral("y"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("收入表.xlsx")});

    // Where nothing can be written: the message names the path and why; no file appears.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    // An ordinary file, used below as if it were a folder.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString missing = dir.filePath(QStringLiteral("无此文件夹/收入表.xlsx"));
    // A missing folder is reported with the full path and the folder that does not exist, and the
    // file is not created.
    EXPECT_EQ(SheetExport::write(doc, missing),
              QStringLiteral("无法保存文件“%1”：文件夹“%2”不存在。").arg(missing, dir.filePath(QStringLiteral("无此文件夹"))));
    EXPECT_FALSE(QFileInfo::exists(missing));
    const QString underFile = blocker.fileName() + QStringLiteral("/收入表.xlsx");
    EXPECT_EQ(SheetExport::write(doc, underFile),
              QStringLiteral("无法保存文件“%1”：“%2”不是文件夹。").arg(underFile, blocker.fileName()));

    QDir(dir.path()).mkdir(QStringLiteral("locked"));
    const QString locked = dir.filePath(QStringLiteral("locked"));
    // The owner may read and enter the folder but not write to it. Where the process can still
    // write, the check is skipped.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    if (!QFileInfo(locked).isWritable()) {   // root writes anywhere
        const QString refused = locked + QStringLiteral("/收入表.xlsx");
        EXPECT_EQ(SheetExport::write(doc, refused),
                  QStringLiteral("无法保存文件“%1”：没有在文件夹“%2”中写入文件的权限。").arg(refused, locked));
        EXPECT_TRUE(QDir(locked).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }
    // Write permission is restored so that QTemporaryDir can remove the folder.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // A note longer than a cell can hold is cut, not refused.
    SheetDoc longNote;
    // 40000 characters exceed the 32767 a cell can hold in the file format; the writer truncates
    // the text to that length instead of failing.
    longNote.setText(1, 1, QStringLiteral("记").repeated(40000));
    const QString longPath = dir.filePath(QStringLiteral("long.xlsx"));
    EXPECT_EQ(SheetXlsxWriter::write(longNote, longPath), QString());
    EXPECT_EQ(SpreadsheetReader::readSheet1(longPath).table.titles.value(0).size(), 32767);

    // The writer reports a file it cannot write.
    EXPECT_FALSE(SheetXlsxWriter::write(doc, blocker.fileName() + QStringLiteral("/x.xlsx")).isEmpty());
}

} // namespace

namespace {

Money cents(qint64 c) { return Money::fromCents(c); }

// "1,378,994.63" for 137899463 cents, grouped by hand.
QString grouped(qint64 c)
{
    // Works on the absolute value and prefixes the sign. For 137899463 the whole part is
    // "1378994"; commas go in from the right at index 4, then 1, giving "1,378,994", and ".63" is
    // appended. -5 cents gives "-0.05".
    const bool minus = c < 0;
    const qint64 a = minus ? -c : c;
    QString whole = QString::number(a / 100);
    // The loop stops at i > 0, so a length that is a multiple of three gets no leading comma:
    // "123456" gets one comma, at index 3.
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, u',');
    return (minus ? QStringLiteral("-") : QString()) + whole + QStringLiteral(".%1").arg(a % 100, 2, 10, QLatin1Char('0'));
}

// Every report sheet writes its amounts as numbers read "#,##0.00" in a
// column wide enough for the widest of them; counts and months stay as they were.
TEST_F(SheetExportTest, ReportAmountsReadAsMoneyInColumnsThatFitThem)
{
    const qint64 big = 137899463;          // 1,378,994.63: "###" in a width-10 column
    const qint64 huge = 1000000000000;     // 10,000,000,000.00, never 1E+10
    const QString book = QStringLiteral("家庭");

    PeriodReport period;
    // One month with huge income over 3 entries and big expense over 2.
    period.rows.push_back({QStringLiteral("2024-03"), cents(huge), 3, cents(big), 2});
    period.incomeTotal = cents(huge);
    period.expenseTotal = cents(big);
    period.incomeCount = 3;
    period.expenseCount = 2;

    StatisticsReport stats;
    stats.income.rows.push_back({QStringLiteral("工资"), 4, cents(big)});
    stats.income.count = 4;
    stats.income.total = cents(big);
    // A negative expense of 5 cents, so the statistics balance becomes big + 5.
    stats.expense.rows.push_back({QStringLiteral("餐饮"), 1, cents(-5)});
    stats.expense.count = 1;
    stats.expense.total = cents(-5);
    const std::vector<AccountBalanceRow> accounts = {{QStringLiteral("工商银行"), QStringLiteral("银行卡"), QStringLiteral("爸爸"), cents(big - 1)},
                                                     {QStringLiteral("现金"), QStringLiteral("现金"), QStringLiteral("妈妈"), cents(1)}};

    DebtsReport debts;
    debts.debts.rows.push_back({QStringLiteral("张三"), 1, cents(huge)});
    debts.debts.count = 1;
    debts.debts.total = cents(huge);

    GroupedRows analysis;
    analysis.rows.push_back({QStringLiteral("2024-03"), 2, cents(big)});
    analysis.count = 2;
    analysis.total = cents(big);

    AccountQueryResult query;
    query.rows.push_back({QStringLiteral("银行卡"), QStringLiteral("爸爸"), QStringLiteral("工商银行"), cents(big), QString()});
    query.total = cents(big);

    CrossTableReport cross;
    cross.months = {QStringLiteral("2024-03")};
    cross.groups = {QStringLiteral("工资")};
    cross.cells = {{cents(huge)}};
    cross.monthTotals = {cents(huge)};
    cross.groupTotals = {cents(huge)};
    cross.grandTotal = cents(huge);

    // Each case names a report, the sheet built for it, the cells expected to hold money with
    // their value in cents, and cells that must not carry the money format. The expected balances
    // are income minus expense: huge - big in the monthly sheet, and big - (-5) in statistics.
    const struct {
        const char* name;
        SheetDoc doc;
        QList<std::pair<const char*, qint64>> money;   // cell, cents
        QList<const char*> notMoney;                   // cells that keep their own form
    } cases[] = {
        {"monthly", ReportSheets::periodSheet(book, period),
         {{"C3", huge}, {"E3", big}, {"G3", huge - big}, {"C4", huge}, {"E4", big}, {"G4", huge - big}}, {"B3", "D3", "D4", "H3"}},
        {"statistics", ReportSheets::statisticsSheet(book, stats, 0, QDate(2024, 3, 1), QDate(2024, 3, 31), accounts),
         {{"D4", big}, {"D5", big}, {"D9", -5}, {"D10", -5}, {"D14", big + 5}, {"D18", big - 1}, {"D19", 1}, {"D20", big}},
         {"C4", "E4", "E14"}},
        {"debts", ReportSheets::debtsSheet(book, debts, QDate(2024, 3, 1), QDate(2024, 3, 31)), {{"D3", huge}, {"D4", huge}},
         {"C3", "C4"}},
        {"analysis", ReportSheets::analysisSheet(book, EntryKind::Income, analysis), {{"C3", big}, {"C4", big}}, {"B3", "B4"}},
        {"accounts", ReportSheets::accountQuerySheet(book, query), {{"E3", big}, {"E4", big}}, {"B4"}},
        {"cross table", ReportSheets::crossTableSheet(book, crossTables()[0], cross),
         {{"C3", huge}, {"D3", huge}, {"C4", huge}, {"D4", huge}}, {"A3", "B3"}},
    };
    for (const auto& c : cases) {
        const auto x = inspectXlsx(exportDoc(c.doc));
        ASSERT_TRUE(x) << c.name;
        for (const auto& [ref, value] : c.money) {
            const QString at = QString::fromLatin1(ref);
            EXPECT_TRUE(x->isNumber(at)) << c.name << " " << ref;
            // The stored value is compared exactly with cents divided by 100 as a double.
            EXPECT_EQ(x->text(at).toDouble(), double(value) / 100) << c.name << " " << ref;
            EXPECT_EQ(x->style(at).numberFormat, QStringLiteral("#,##0.00")) << c.name << " " << ref;
            // The figure as shown, with a character of room either side.
            const int column = SheetRange::parse(at)->firstColumn;
            // The column must fit the grouped figure plus two characters. For big, "1,378,994.63"
            // is 12 characters, so the column needs at least storedWidth(14).
            EXPECT_GE(x->widths.value(column), InspectedSheet::storedWidth(grouped(value).size() + 2))
                << c.name << " " << ref << " shows " << grouped(value).toStdString();
        }
        for (const char* ref : c.notMoney)
            EXPECT_NE(x->style(QString::fromLatin1(ref)).numberFormat, QStringLiteral("#,##0.00")) << c.name << " " << ref;
    }
}

} // namespace
