/*
 * Tests the spreadsheet import through SpreadsheetReader and XlsxReader with hand-built packages,
 * fixture files from the source tree, and byte-level damage to good files. Each test writes its
 * inputs into a per-fixture temporary directory, calls readSheet1 or readSheet, and checks either
 * the titles and rows of the table or the error text. The .xls path runs a helper program whose
 * path and timeout are set through static SpreadsheetReader calls; SetUp resets both before each
 * test, so a test that swaps the helper or shortens the timeout does not affect the next one.
 */
#include "import/spreadsheet_reader.h"
#include "import/xlsx_reader.h"
#include "import/xlsx_parts.h"
#include "support/qstring_print.h"
#include "support/xls_helper.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString fixture(const char* name)
{
    // ACCOUNT_SOURCE_DIR is joined to the literal at compile time, so fixtures are read from the
    // source tree, not from the build directory.
    return QStringLiteral(ACCOUNT_SOURCE_DIR "/tests/import/fixtures/") + QString::fromLatin1(name);
}

class XlsxReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both settings are static, so they carry over between tests unless reset here.
        useBuiltXlsHelper();
        SpreadsheetReader::setXlsTimeout(60'000);
    }

    QString write(const ZipParts& parts, bool store = false)
    {
        // The counter makes every path in one test distinct: f1.xlsx, f2.xlsx and so on.
        const QString path = dir.filePath(QStringLiteral("f%1.xlsx").arg(++n));
        // EXPECT rather than ASSERT, so the path is still returned on failure and the read that
        // follows reports the problem.
        EXPECT_TRUE(writeZip(path, parts, store));
        return path;
    }
    QString write(const MiniXlsx& x) { return write(x.parts()); }
    // Writes bytes exactly as given, for inputs that are not zip files or are damaged ones; QFile
    // closes the file when it goes out of scope at the end of the function.
    QString writeBytes(const QByteArray& bytes)
    {
        const QString path = dir.filePath(QStringLiteral("f%1.xlsx").arg(++n));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // QTemporaryDir removes itself and everything written into it when the fixture is destroyed.
    QTemporaryDir dir;
    int n = 0;
};

// What users' files hold: shared strings with rich text and phonetic
// guides, inline strings, numbers stored as text, dates as serials with a
// date style, float noise, booleans, formulas with cached values, Sheet1 not
// the first sheet and the title row below empty rows.
TEST_F(XlsxReaderTest, ReadsSheet1AsOtherProgramsWriteIt)
{
    MiniXlsx x;
    // Style 164 is a date format with literal text between its parts and 165 a number format with
    // a currency suffix.
    x.numFmts = "<numFmt numFmtId=\"164\" formatCode=\"yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;\"/>"
                "<numFmt numFmtId=\"165\" formatCode=\"#,##0.00&quot;元&quot;\"/>";
    // Cell style s indexes this list: s=1 uses built-in format 14, s=2 format 164, s=3 format 165,
    // s=4 built-in format 22; B6 uses s=99, which has no entry here.
    x.cellXfs = "<xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/><xf numFmtId=\"22\"/>";
    // Indexes 0 to 8 in order; item 3 joins two runs and carries a phonetic guide, item 5 keeps a
    // trailing space, item 6 is a number stored as text and item 8 holds an escaped carriage
    // return.
    x.sharedStrings = "<si><t>日期</t></si><si><t>支出类别</t></si><si><t>金额</t></si>"
                      "<si><r><t>账户</t></r><r><rPr><b/></rPr><t>名称</t></r><rPh sb=\"0\" eb=\"2\"><t>ZHANGHU</t></rPh></si>"
                      "<si><t>家庭成员</t></si><si><t xml:space=\"preserve\">餐饮 </t></si><si><t>12.50</t></si>"
                      "<si><t>2024/3/5</t></si><si><t>行_x000D_尾</t></si>";
    x.sheets.push_back({QStringLiteral("说明"), "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>别读这页</t></is></c></row>"});
    // The title row is row 2 starting at column B, row 4 is absent, and row 9 has only a styled
    // empty cell.
    x.sheets.push_back({QStringLiteral("Sheet1"),
        "<row r=\"2\"><c r=\"B2\" t=\"s\"><v>0</v></c><c r=\"C2\" t=\"s\"><v>1</v></c><c r=\"D2\" t=\"s\"><v>2</v></c>"
        "<c r=\"E2\" t=\"s\"><v>3</v></c><c r=\"F2\" t=\"s\"><v>4</v></c><c r=\"G2\" t=\"inlineStr\"><is><t>备注</t></is></c></row>"
        "<row r=\"3\"><c r=\"B3\" s=\"1\"><v>45356</v></c><c r=\"C3\" t=\"s\"><v>5</v></c><c r=\"D3\"><v>0.30000000000000004</v></c>"
        "<c r=\"E3\" t=\"inlineStr\"><is><r><t>现</t></r><r><t>金</t></r><rPh><t>XJ</t></rPh></is></c>"
        "<c r=\"F3\" t=\"inlineStr\"><is><t>爸爸</t></is></c><c r=\"G3\" t=\"b\"><v>1</v></c></row>"
        "<row r=\"5\"><c r=\"B5\" s=\"2\"><v>45657.78125</v></c><c r=\"C5\" t=\"str\"><f>\"交\"&amp;\"通\"</f><v>交通</v></c>"
        "<c r=\"D5\" t=\"s\"><v>6</v></c><c r=\"E5\" s=\"3\"><v>1234567.5</v></c><c r=\"F5\"><f>1+1</f><v>2</v></c>"
        "<c r=\"G5\" t=\"s\"><v>8</v></c></row>"
        "<row r=\"6\"><c r=\"B6\" t=\"s\"><v>7</v></c><c r=\"C6\" s=\"4\"><v>45356.5</v></c><c r=\"D6\" t=\"e\"><v>#DIV/0!</v></c>"
        "<c r=\"E6\" t=\"d\"><v>2024-03-05T08:00:00</v></c><c r=\"F6\" s=\"99\"><v>7</v></c></row>"
        "<row r=\"9\"><c r=\"B9\" s=\"0\"/></row>"});

    const SheetReadResult r = SpreadsheetReader::readSheet1(write(x));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    // Rich text runs are joined and the phonetic guide is dropped, giving 账户名称 from shared string
    // 3.
    EXPECT_EQ(r.table.titles, QStringList({"日期", "支出类别", "金额", "账户名称", "家庭成员", "备注"}));
    // Row 3 becomes rows[0]; the absent row 4 stays as an empty row; row 9 adds nothing, since its
    // only cell is empty. Expected values: 0.30000000000000004 is shown as 0.3, the 1 under t="b"
    // as TRUE, the text 12.50 keeps its trailing zero, the custom-styled 1234567.5 stays bare,
    // s=99 falls back to 7, and the dates in any form come out as 2024-03-05 or 2024-12-31, with
    // the time part dropped.
    const QList<QStringList> rows = {
        {"2024-03-05", "餐饮 ", "0.3", "现金", "爸爸", "TRUE"},
        {},
        {"2024-12-31", "交通", "12.50", "1234567.5", "2", "行\r尾"},
        {"2024-03-05", "2024-03-05", "#DIV/0!", "2024-03-05", "7"},
    };
    ASSERT_EQ(r.table.rows.size(), rows.size());
    // Columns run over the titles, and value(c) yields an empty string past the end of an expected
    // row, so the empty row and the short last row are checked in every column.
    for (qsizetype i = 0; i < rows.size(); ++i)
        for (int c = 0; c < r.table.titles.size(); ++c)
            EXPECT_EQ(r.table.cell(i, c), rows[i].value(c)) << "row " << i << " column " << c;
    EXPECT_EQ(r.table.value(2, QStringLiteral("金额")), QStringLiteral("12.50"));
    // An unknown title gives a null string rather than an error.
    EXPECT_EQ(r.table.value(0, QStringLiteral("没有这列")), QString());
}

// There is no [Content_Types].xml; the workbook is reached through an absolute target, the sheet
// through a ../ target, and date1904 is given as "true" instead of "1".
TEST_F(XlsxReaderTest, DetailsOfOtherWriters)
{
    // Namespace prefixes on every element, cells without references, the
    // 1904 calendar, a title cell left empty.
    ZipParts p = {
        {"_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                        "<Relationship Id=\"a\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                        "Target=\"/book/wb.xml\"/></Relationships>"},
        {"book/wb.xml", "<x:workbook xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><x:workbookPr date1904=\"true\"/>"
                        "<x:sheets><x:sheet name=\"sheet1\" sheetId=\"7\" r:id=\"s\"/></x:sheets></x:workbook>"},
        {"book/_rels/wb.xml.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                   "<Relationship Id=\"s\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"../data/s.xml\"/>"
                                   "<Relationship Id=\"t\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"st.xml\"/>"
                                   "</Relationships>"},
        {"book/st.xml", "<x:styleSheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                        "<x:cellStyleXfs><x:xf numFmtId=\"14\"/></x:cellStyleXfs>"
                        "<x:dxfs><x:dxf><x:numFmt numFmtId=\"14\" formatCode=\"0.00\"/></x:dxf></x:dxfs>"
                        "<x:cellXfs><x:xf numFmtId=\"0\"/><x:xf numFmtId=\"14\"/></x:cellXfs></x:styleSheet>"},
        {"data/s.xml", "<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><x:sheetData>"
                       "<x:row><x:c t=\"inlineStr\"><x:is><x:t>日期</x:t></x:is></x:c><x:c/><x:c t=\"inlineStr\"><x:is><x:t>金额</x:t></x:is></x:c></x:row>"
                       "<x:row><x:c s=\"1\"><x:v>43894</x:v></x:c><x:c t=\"inlineStr\"><x:is><x:t>x</x:t></x:is></x:c><x:c><x:v>1E-3</x:v></x:c></x:row>"
                       "</x:sheetData></x:worksheet>"},
    };
    // cellStyleXfs and the dxf also mention format 14, and the dxf redefines it as 0.00; the
    // expected date shows that s=1 is looked up in cellXfs alone.
    const SheetReadResult r = SpreadsheetReader::readSheet1(write(p));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    // The empty second title comes back as F2.
    EXPECT_EQ(r.table.titles, QStringList({"日期", "F2", "金额"}));
    ASSERT_EQ(r.table.rows.size(), 1);
    // Cells without r fill columns left to right; in the 1904 calendar 43894 is expected as
    // 2024-03-05, and 1E-3 as 0.001.
    EXPECT_EQ(r.table.rows[0], QStringList({"2024-03-05", "x", "0.001"}));
}

TEST_F(XlsxReaderTest, FilesWrittenByLibreOffice)
{
    // The .xlsx and .xls fixtures must give the same table; SCOPED_TRACE names the file in any
    // failure.
    for (const char* name : {"others.xlsx", "others.xls"}) {
        SCOPED_TRACE(name);
        const SheetReadResult r = SpreadsheetReader::readSheet1(fixture(name));
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_EQ(r.table.titles, QStringList({"备注", "日期", "支出类别", "金额", "账户名称", "家庭成员"}));
        ASSERT_EQ(r.table.rows.size(), 3);
        EXPECT_EQ(r.table.rows[0], QStringList({"午饭", "2024-03-05", "餐饮", "0.3", "现金", "爸爸"}));
        EXPECT_EQ(r.table.rows[1], QStringList({"", "2024-12-31", "交通", "12.50", "工商银行", "妈妈"}));
        EXPECT_EQ(r.table.rows[2], QStringList({"押金", "2024-03-05", "其他", "-1234567.89", "现金", "爸爸"}));
    }
}

TEST_F(XlsxReaderTest, RefusesBrokenFilesWithAMessage)
{
    MiniXlsx good;
    good.sheets.push_back({QStringLiteral("Sheet1"), "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>日期</t></is></c></row>"});
    // Builds a valid package once and keeps its bytes, so the damaged cases below start from a
    // file that otherwise reads.
    const QByteArray goodZip = [&] {
        QFile f(write(good));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    auto withSheet = [](const QByteArray& sheetData, const QByteArray& sst = {}) {
        MiniXlsx x;
        x.sheets.push_back({QStringLiteral("Sheet1"), sheetData});
        x.sharedStrings = sst;
        return x;
    };
    // Takes the parts by value and replaces the content of the entry with that name, leaving the
    // rest as built.
    auto replaced = [](ZipParts parts, const QString& name, const QByteArray& content) {
        for (auto& [n, c] : parts)
            if (n == name)
                c = content;
        return parts;
    };
    const QString damaged = QStringLiteral("Excel文件已损坏，无法读取！");

    const struct {
        const char* what;
        QString path;
        // Checked with startsWith, so a case only fixes the prefix and detail may follow it.
        QString message; // the beginning of it
    } cases[] = {
        {"plain text", writeBytes("日期,金额\n2024-03-05,12\n"), QStringLiteral("该文件不是Excel文件")},
        {"empty file", writeBytes(""), QStringLiteral("该文件不是Excel文件")},
        {"missing file", dir.filePath(QStringLiteral("none.xlsx")), QStringLiteral("无法打开文件")},
        {"zip without a workbook", write(ZipParts{{"content.xml", "<x/>"}}), QStringLiteral("该文件不是Excel文件")},
        {"truncated zip", writeBytes(goodZip.left(goodZip.size() / 2)), damaged},
        {"corrupted deflate data",
         [&] {
             QByteArray b = goodZip;
             // 24 is the length of the name, and the first match is the entry's local header, so
             // data points just past the name; every third byte from 4 to 39 bytes after it is
             // flipped with a fixed mask, inside the compressed data or just before it.
             const qsizetype data = b.indexOf("xl/worksheets/sheet1.xml") + 24;
             for (qsizetype i = data + 4; i < data + 40; i += 3)
                 b[i] = char(b[i] ^ 0x5A);
             return writeBytes(b);
         }(),
         damaged},
        {"no Sheet1", write([] { MiniXlsx x; x.sheets.push_back({QStringLiteral("Sheet2"), ""}); return x; }()),
         QStringLiteral("Excel文件中没有名为Sheet1的工作表！")},
        {"broken sheet XML", write(withSheet("<row><c><v>1</v></row>")), QStringLiteral("Excel文件已损坏，无法读取！（xl/worksheets/sheet1.xml 第1行格式错误）")},
        {"a DTD with entities",
         write(replaced(withSheet("").parts(), "xl/worksheets/sheet1.xml",
                        "<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>"
                        "<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>&b;</t></is></c></row></sheetData></worksheet>")),
         damaged},
        {"column beyond XFD", write(withSheet("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>")),
         QStringLiteral("Excel文件已损坏，无法读取！（单元格位置XFE1超出范围）")},
        {"row beyond the last", write(withSheet("<row r=\"1048577\"><c r=\"A1048577\"><v>1</v></c></row>")), damaged},
        {"row zero", write(withSheet("<row r=\"0\"/>")), damaged},
        {"malformed reference", write(withSheet("<row r=\"1\"><c r=\"1A\"><v>1</v></c></row>")), damaged},
        {"shared string beyond the table", write(withSheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>5</v></c></row>", "<si><t>a</t></si>")), damaged},
        {"sheet part missing",
         write([&] {
             ZipParts p = withSheet("").parts();
             // The relationship to sheet1.xml stays in the package while the part itself is
             // removed.
             std::erase_if(p, [](const auto& e) { return e.first == "xl/worksheets/sheet1.xml"; });
             return p;
         }()),
         damaged},
    };
    // EXPECT is used so that every case runs and each failure names its case.
    for (const auto& c : cases) {
        const SheetReadResult r = SpreadsheetReader::readSheet1(c.path);
        EXPECT_FALSE(r.ok()) << c.what;
        EXPECT_TRUE(r.error.startsWith(c.message)) << c.what << ": " << r.error.toStdString();
    }
}

TEST_F(XlsxReaderTest, RefusesBrokenXlsFiles)
{
    QFile f(fixture("others.xls"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray xls = f.readAll();
    QByteArray scrambled = xls;
    // The first 512 bytes, the compound-file header, stay intact, and one byte in five after them
    // is flipped.
    for (qsizetype i = 512; i < scrambled.size(); i += 5)
        scrambled[i] = char(scrambled[i] ^ 0xA5);
    // These messages are compared whole with EXPECT_EQ, so no detail may follow them.
    const struct { const char* what; QString path; QString sheet; QString message; } cases[] = {
        {"cut short", writeBytes(xls.left(xls.size() / 3)), QStringLiteral("Sheet1"), QStringLiteral("Excel文件已损坏，无法读取！")},
        {"header only", writeBytes(xls.left(512)), QStringLiteral("Sheet1"), QStringLiteral("Excel文件已损坏，无法读取！")},
        {"scrambled", writeBytes(scrambled), QStringLiteral("Sheet1"), QStringLiteral("Excel文件已损坏，无法读取！")},
        {"no such sheet", fixture("others.xls"), QStringLiteral("Sheet9"), QStringLiteral("Excel文件中没有名为Sheet9的工作表！")},
    };
    for (const auto& c : cases) {
        const SheetReadResult r = SpreadsheetReader::readSheet(c.path, c.sheet);
        EXPECT_EQ(r.error, c.message) << c.what;
    }
}

// FreeXL runs in account-tool: whatever goes wrong in there, the user gets
// a message and the program lives on.
TEST_F(XlsxReaderTest, XlsHelperThatFailsMeansADamagedFile)
{
    const QString xls = fixture("others.xls");
    // Writes a shell script into the temporary directory and makes it executable by its owner, to
    // stand in as the .xls helper.
    auto script = [&](const char* name, const QByteArray& body) {
        const QString path = dir.filePath(QLatin1String(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + body + "\n");
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        return path;
    };
    const QString damaged = QStringLiteral("Excel文件已损坏，无法读取！");
    // $$ is the script's own shell, so the crash case dies by SIGSEGV; exec makes sleep the
    // process itself, so the hang lasts the full 30 seconds unless the reader stops it.
    const struct { const char* what; QString helper; QString message; } cases[] = {
        {"crashes", script("crash.sh", "kill -SEGV $$"), damaged},
        {"exits with an error", QStringLiteral("/bin/false"), damaged},
        {"prints no table", script("babble.sh", "echo '{\"titles\": 5}'"), damaged},
        {"prints half a table", script("half.sh", "printf '{\"titles\": [\"a\"], \"rows\": [['"), damaged},
        {"is missing", dir.filePath(QStringLiteral("none")), damaged},
        {"hangs", script("hang.sh", "exec sleep 30"), damaged + QStringLiteral("（读取超时）")},
    };
    // A one-second timeout keeps the hang case short; it is set back to 60 seconds right after the
    // loop.
    SpreadsheetReader::setXlsTimeout(1000);
    for (const auto& c : cases) {
        SpreadsheetReader::setXlsHelper(c.helper);
        // Each case swaps the helper and reads the good fixture, so any error comes from the
        // helper's behaviour alone.
        EXPECT_EQ(SpreadsheetReader::readSheet1(xls).error, c.message) << c.what;
    }
    SpreadsheetReader::setXlsTimeout(60'000);

    // The real helper reads the same file, and refuses a wrong call.
    useBuiltXlsHelper();
    EXPECT_TRUE(SpreadsheetReader::readSheet1(xls).ok());
    QProcess p;
    // Starting the helper with only the mode and the file, the test expects exit status 2.
    p.start(SpreadsheetReader::xlsHelper(), {QStringLiteral("xls-sheet"), xls});
    ASSERT_TRUE(p.waitForFinished(30'000));
    EXPECT_EQ(p.exitCode(), 2);
}

TEST_F(XlsxReaderTest, RefusesWhatWouldEatTheMachine)
{
    const QString tooLarge = QStringLiteral("Excel文件内容过大，无法读取！");

    // A zip bomb: one entry that inflates beyond the cap from a few hundred
    // kilobytes, once with its honest size and once declaring a small one.
    {
        MiniXlsx x;
        x.sheets.push_back({QStringLiteral("Sheet1"), QByteArray()});
        ZipParts p = x.parts();
        quint32 size = 0;
        for (auto& [n, c] : p)
            if (n == "xl/worksheets/sheet1.xml") {
                // 201 MiB of spaces deflate into a small entry; size keeps its uncompressed length
                // for the byte search below.
                c = "<worksheet><sheetData>" + QByteArray(201 * 1024 * 1024, ' ') + "</sheetData></worksheet>";
                size = quint32(c.size());
            }
        const QString path = write(p);
        // Frees the 201 MiB before the read.
        p.clear();
        EXPECT_EQ(SpreadsheetReader::readSheet1(path).error, tooLarge);

        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        // The size is taken in host byte order, which matches zip's little-endian fields on a
        // little-endian machine.
        const QByteArray honest(reinterpret_cast<const char*>(&size), 4);
        const quint32 small = 1000;
        ASSERT_EQ(bytes.count(honest), 2); // local header and central directory
        // Both recorded sizes now claim 1000 bytes while the data still inflates to 201 MiB;
        // either refusal is accepted.
        bytes.replace(honest, QByteArray(reinterpret_cast<const char*>(&small), 4));
        const SheetReadResult lying = SpreadsheetReader::readSheet1(writeBytes(bytes));
        EXPECT_FALSE(lying.ok());
        EXPECT_TRUE(lying.error == tooLarge || lying.error == QStringLiteral("Excel文件已损坏，无法读取！")) << lying.error.toStdString();
    }
    // Parts that each stay under the cap but together exceed it.
    {
        MiniXlsx x;
        // Two parts of about 110 MiB each, the worksheet and the shared strings, so the check must
        // add up sizes across parts.
        x.sheets.push_back({QStringLiteral("Sheet1"), "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>" + QByteArray(110 * 1024 * 1024, ' ')});
        x.sharedStrings = "<si><t>a</t></si>" + QByteArray(110 * 1024 * 1024, ' ');
        const SheetReadResult r = SpreadsheetReader::readSheet1(write(x));
        EXPECT_EQ(r.error, tooLarge);
    }
    // An enormous shared-string table of tiny items.
    {
        MiniXlsx x;
        x.sheets.push_back({QStringLiteral("Sheet1"), "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"});
        // One more empty item than the limit allows, in a few bytes per item.
        x.sharedStrings = QByteArray("<si/>").repeated(SheetLimits::kMaxSharedStrings + 1);
        const SheetReadResult r = SpreadsheetReader::readSheet1(write(x));
        EXPECT_EQ(r.error, tooLarge);
    }
    // Cells far apart: one per row in the last column.
    {
        QByteArray rows;
        // Filled out to column XFD, 700 rows would be 700 × 16384 = 11 468 800 cells, though the
        // file holds only 700.
        for (int i = 1; i <= 700; ++i)
            rows += "<row r=\"" + QByteArray::number(i) + "\"><c r=\"XFD" + QByteArray::number(i) + "\"><v>1</v></c></row>";
        MiniXlsx x;
        x.sheets.push_back({QStringLiteral("Sheet1"), rows});
        const SheetReadResult r = SpreadsheetReader::readSheet1(write(x));
        EXPECT_EQ(r.error, tooLarge);
    }
}

TEST_F(XlsxReaderTest, StoredEntriesAndMemoryReadGiveTheSameTable)
{
    MiniXlsx x;
    x.sheets.push_back({QStringLiteral("Sheet1"),
                        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>金额</t></is></c></row><row r=\"2\"><c r=\"A2\"><v>0.1</v></c></row>"});
    // store = true writes the entries uncompressed, taking the path without inflation.
    const QString path = write(x.parts(), true);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const SheetReadResult fromFile = SpreadsheetReader::readSheet1(path);
    // The same bytes go through the file reader and the memory reader, whose tables must match.
    const SheetReadResult fromMemory = XlsxReader::readSheetFromMemory(f.readAll(), QStringLiteral("Sheet1"));
    ASSERT_TRUE(fromFile.ok() && fromMemory.ok());
    EXPECT_EQ(fromFile.table.rows, fromMemory.table.rows);
    EXPECT_EQ(fromFile.table.rows.value(0), QStringList({"0.1"}));
}

} // namespace
