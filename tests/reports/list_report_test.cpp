// The printed lists are checked the way a reader sees them: rendered to PDF
// and read back with poppler's pdftotext (the text of each page, and the
// position of each word for the layout).

#include "data/money.h"
#include "support/qstring_print.h"
#include "support/test_database.h"
#include "ui/list_report.h"
#include "ui/list_report_preview.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFont>
#include <QHash>
#include <QSet>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPrinter>
#include <QProgressDialog>
#include <QTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <iconv.h>
#include <functional>
#include <tuple>

namespace {

void ensureGuiApp()
{
    // Returns at once when any application object already exists, so each test's SetUp can call
    // this and only the first call builds one.
    if (QCoreApplication::instance())
        return;
    // The offscreen platform is chosen only when QT_QPA_PLATFORM is unset or empty, so a run that
    // names a platform keeps it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // argc and argv are static because QApplication keeps referring to them for its whole life,
    // and locals would be gone when this function returns.
    static int argc = 1;
    static char name[] = "list-report-test";
    static char* argv[] = {name, nullptr};
    // The application is never deleted; it lives until the process ends and is shared by every
    // test in the run.
    new QApplication(argc, argv);
}

// What a poppler (or qpdf) tool prints; the test fails when it fails.
QString runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // A timeout or a nonzero exit is only a non-fatal failure, so the caller still gets the output
    // and its own checks go on.
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString() << " did not finish";
    // The stream after the check is evaluated only when the check fails. On success, standard
    // output is still unread and is returned whole. On failure, the message consumes it and the
    // caller gets what is left.
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString()
                               << p.readAllStandardOutput().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString runPdftotext(const QStringList& args) { return runTool(QStringLiteral("pdftotext"), args); }

// The Title line of pdfinfo.
QString pdfTitle(const QString& pdf)
{
    // The expression is static and built once. MultilineOption lets ^ and $ match each line of the
    // pdfinfo listing, and with no Title line captured(1) is empty.
    static const QRegularExpression title(QStringLiteral("^Title:\\s*(.*)$"), QRegularExpression::MultilineOption);
    return title.match(runTool(QStringLiteral("pdfinfo"), {pdf})).captured(1).trimmed();
}

// The text of every page, laid out as on paper.
QStringList pageTexts(const QString& pdf)
{
    // With -layout, pdftotext keeps the gaps between columns, so the tests' \s+ patterns can span
    // cells; "-" sends the text to standard output. Each page ends in a form feed, so the split
    // leaves a last piece after the final page, which is dropped when it holds only white space.
    QStringList pages = runPdftotext({QStringLiteral("-layout"), pdf, QStringLiteral("-")}).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// page is 1-based. Each coordinate is in millimetres, and yMinMm counts downward from the top of
// the page, as the test's "31 mm from the top" threshold relies on.
struct Word {
    int page;
    double xMinMm, xMaxMm, yMinMm;
    QString text;
};

// Every word with its place on the page, in millimetres from the page's corner.
QList<Word> words(const QString& pdf)
{
    // With -bbox, pdftotext writes an HTML-like listing with one page tag per page and one word
    // tag per word, its box in points.
    const QString html = runPdftotext({QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    // One expression matches both tags, so globalMatch walks them in document order. yMax has to
    // match but is not captured. The text is taken as pdftotext escaped it.
    static const QRegularExpression re(QStringLiteral(
        R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>)re"));
    QList<Word> out;
    int page = 0;
    // 72 points to the inch and 25.4 mm to the inch: a word at xMin 72 pt is 25.4 mm from the left
    // edge.
    constexpr double mmPerPoint = 25.4 / 72;
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        // Captures 1, 2 and 3 are xMin, yMin and xMax, but Word orders them xMin, xMax, yMin, so
        // captured(3) comes before captured(2). Every word after the n-th page tag is given page
        // n.
        out << Word{page, m.captured(1).toDouble() * mmPerPoint, m.captured(3).toDouble() * mmPerPoint,
                    m.captured(2).toDouble() * mmPerPoint, m.captured(4)};
    }
    return out;
}

// Expected amounts go through the same Money display as the report, so the tests follow its
// separators and decimals instead of spelling them out.
QString money(qint64 cents) { return Money::fromCents(cents).toDisplay(); }

// One fixed time is given to every render, so the header's date and time can be matched exactly as
// "2024-05-06 07:08:09".
const QDateTime kPrintedAt(QDate(2024, 5, 6), QTime(7, 8, 9));

QList<ReportColumn> incomeColumns()
{
    // The last argument of each column is its start in millimetres from the left margin;
    // ColumnsStandAtTheirMillimetreStarts measures these starts in the PDF.
    return {ReportColumn::text(QStringLiteral("收入日期"), QStringLiteral("IDate"), 11),
            ReportColumn::text(QStringLiteral("收入类别"), QStringLiteral("IName"), 35),
            ReportColumn::money(QStringLiteral("收入金额"), QStringLiteral("IMoney"), 69),
            ReportColumn::text(QStringLiteral("账户名称"), QStringLiteral("AName"), 92),
            ReportColumn::text(QStringLiteral("家庭成员"), QStringLiteral("FName"), 117),
            ReportColumn::text(QStringLiteral("备注"), QStringLiteral("Remark"), 141)};
}

// Each test gets a fresh temporary directory, removed with the fixture. SetUp makes sure the
// application exists before any widget or printer is built.
class ListReport : public ::testing::Test {
protected:
    void SetUp() override { ensureGuiApp(); }

    QString render(const ListReportTemplate& t, const ReportTable& table, const QString& name = QStringLiteral("r.pdf"))
    {
        // A failed write is only a non-fatal failure, and the path is returned anyway so the tools
        // that read it fail visibly. The default name r.pdf is read back by
        // ThePreviewShowsTheSamePagesAsThePdf.
        const QString path = dir_.filePath(name);
        EXPECT_TRUE(writeListReportPdf(t, table, path, kPrintedAt));
        return path;
    }

    // Income rows in a real data file, read back by the print statement.
    ReportTable incomeRows(TestDatabase& db, int n, QHash<int, qint64>* amounts = nullptr)
    {
        for (int i = 1; i <= n; ++i) {
            // Amounts vary and stay below 5,000 yuan: for i = 1, 7919 % 500000 + 1 = 7920 cents,
            // or 79.20. Row 7 instead gets 123456789 cents, so one amount needs thousands
            // separators: 1,234,567.89.
            const qint64 cents = i == 7 ? 123456789 : (i * 7919LL) % 500000 + i;
            writeOnce(db.db(), QStringLiteral("INSERT INTO InTable(BName,IDate,IName,IMoney,AName,FName,Remark) "
                                       "VALUES('家庭账簿',?,'工资',?,'工商银行','张三',?)"),
                        {QDate(2024, 1, 1).addDays(i).toString(Qt::ISODate), cents, QStringLiteral("第%1笔").arg(i)});
            // Taken right after each insert, the key maps to its cents, so pages can be checked by
            // the key printed as 序号.
            if (amounts)
                amounts->insert(int(db.db().lastInsertId()), cents);
        }
        QSqlQuery q(db.db().connection());
        // Forward-only is enough because reportTableFromQuery reads each row once, in order.
        q.setForwardOnly(true);
        EXPECT_TRUE(q.exec(QStringLiteral("select *  from InTable  where BName='家庭账簿' order by IDate")));
        return reportTableFromQuery(q);
    }

    QTemporaryDir dir_;
};

// Detail lines start with the record key and the date.
const QRegularExpression kDetailLine(QStringLiteral(R"(^[ \t]*(\d+)[ \t]+(\d{4}-\d{2}-\d{2})\s)"),
                                     QRegularExpression::MultilineOption);
// Captures the row count after 本页合计 and the rest of the line, which holds the page's amounts.
const QRegularExpression kPageFooter(QStringLiteral(R"(本页合计 (\d+)(.*)$)"), QRegularExpression::MultilineOption);
// The lookbehind keeps the 合计 inside 本页合计 from matching, so only the grand-summary line is found.
const QRegularExpression kSummary(QStringLiteral(R"((?<!本页)合计 (\d+)(.*)$)"), QRegularExpression::MultilineOption);

QStringList amountsIn(const QString& rest)
{
    QStringList out;
    // Matches tokens with two decimals, an optional sign and commas, such as -3,000.00. Counts
    // like 60 and the web address have no such form, so a footer yields its money totals alone, in
    // order.
    static const QRegularExpression amount(QStringLiteral(R"(-?[\d,]+\.\d\d)"));
    for (auto it = amount.globalMatch(rest); it.hasNext();)
        out << it.next().captured(0);
    return out;
}

TEST_F(ListReport, EveryPageCarriesItsOwnTotalsAndOnlyTheLastPageTheGrandTotal)
{
    TestDatabase db;
    QHash<int, qint64> amounts;
    const ReportTable table = incomeRows(db, 60, &amounts);
    // Sixty rows are more than one page holds, and the check below needs at least three pages.
    ASSERT_EQ(table.rows.size(), 60);
    // The field is named IMoney, so this lower-case lookup passes only if fieldIndex ignores case.
    ASSERT_GE(table.fieldIndex(QStringLiteral("imoney")), 0);

    const QStringList pages = pageTexts(render(standardListTemplate(QStringLiteral("收入报表"), incomeColumns()), table));
    ASSERT_GE(pages.size(), 3);

    QList<int> seen;
    qint64 grand = 0;
    for (qsizetype p = 0; p < pages.size(); ++p) {
        const QString& text = pages[p];
        SCOPED_TRACE(QStringLiteral("page %1").arg(p + 1).toStdString());
        // The header joins the book name taken from the rows with the template's title.
        EXPECT_TRUE(text.contains(QStringLiteral("家庭账簿收入报表")));
        EXPECT_TRUE(text.contains(QStringLiteral("页数 %1").arg(p + 1)));
        EXPECT_TRUE(text.contains(QStringLiteral("2024-05-06 07:08:09")));
        EXPECT_TRUE(text.contains(QRegularExpression(
            QStringLiteral("序号\\s+收入日期\\s+收入类别\\s+收入金额\\s+账户名称\\s+家庭成员\\s+备注"))));
        EXPECT_TRUE(text.contains(makerWebAddress()));

        qint64 pageSum = 0;
        int rowsHere = 0;
        // Each detail line is found by its key and date. Its key must be one inserted above, and
        // the rest of that line, up to its newline, must carry the category, the formatted amount
        // and the remark.
        for (auto it = kDetailLine.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            const int id = m.captured(1).toInt();
            ASSERT_TRUE(amounts.contains(id)) << id;
            // On the last line with no newline, indexOf gives -1, the length is negative, and mid
            // returns the rest of the text.
            const QString line = text.mid(m.capturedStart(), text.indexOf(u'\n', m.capturedStart()) - m.capturedStart());
            EXPECT_TRUE(line.contains(QStringLiteral("工资")) && line.contains(money(amounts[id])) &&
                        line.contains(QStringLiteral("第%1笔").arg(id)))
                << line.toStdString();
            seen << id;
            pageSum += amounts[id];
            ++rowsHere;
        }
        grand += pageSum;
        const auto footer = kPageFooter.match(text);
        ASSERT_TRUE(footer.hasMatch());
        // The footer's count is the number of rows on this page, and its only amount is their sum,
        // since incomeColumns has one money column.
        EXPECT_EQ(footer.captured(1).toInt(), rowsHere);
        EXPECT_EQ(amountsIn(footer.captured(2)), QStringList{money(pageSum)});

        const auto summary = kSummary.match(text);
        // The grand summary appears on the last page and on no other; there it must show 60 rows
        // and the sum of all pages.
        EXPECT_EQ(summary.hasMatch(), p == pages.size() - 1);
        if (summary.hasMatch()) {
            EXPECT_EQ(summary.captured(1), QStringLiteral("60"));
            EXPECT_EQ(amountsIn(summary.captured(2)), QStringList{money(grand)});
        }
    }
    // The order expected is the order of the table's ID field, which is the order of the query.
    QList<int> expected;
    for (const QVariantList& row : table.rows)
        expected << row.value(table.fieldIndex(QStringLiteral("ID"))).toInt();
    EXPECT_EQ(seen, expected) << "every record once, in the order of the query";
    // Row 7's 123456789 cents must appear somewhere, with separators.
    EXPECT_TRUE(pages.join(QString()).contains(QStringLiteral("1,234,567.89")));
}

// "序号" is the record's key, whatever the order and gaps of the list; a long
// name (a card number as an account name) is printed whole.
TEST_F(ListReport, NumberedByKeyLongNamesWholeAndTheFileIsPrivate)
{
    // A 19-digit card number, used as the account name of row 7 only.
    const QString card = QStringLiteral("6222021234567890123");
    ReportTable table;
    table.fields = {QStringLiteral("ID"), QStringLiteral("BName"), QStringLiteral("IDate"), QStringLiteral("IName"),
                    QStringLiteral("IMoney"), QStringLiteral("AName"), QStringLiteral("FName"), QStringLiteral("Remark")};
    // Keys out of order and with gaps. The dates come from id % 9 + 1: 42 gives 03-07, 7 gives
    // 03-08 and 1003 gives 03-05, so the printed order follows the rows, not the dates.
    for (const int id : {42, 7, 1003})
        table.rows << QVariantList{id, QStringLiteral("家庭账簿"), QStringLiteral("2024-03-0%1").arg(id % 9 + 1),
                                   QStringLiteral("工资"), 100 * id, id == 7 ? card : QStringLiteral("现金"),
                                   QStringLiteral("张三"), QStringLiteral("第%1笔").arg(id)};
    const QString pdf = render(standardListTemplate(QStringLiteral("收入报表"), incomeColumns()), table);
    // Readable by its owner alone, like every file made from the books.
    EXPECT_EQ(QFileInfo(pdf).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    const QString text = pageTexts(pdf).join(u'\n');
    QList<int> numbers;
    for (auto it = kDetailLine.globalMatch(text); it.hasNext();)
        numbers << it.next().captured(1).toInt();
    // 序号 shows each row's key, in row order, not a running count.
    EXPECT_EQ(numbers, (QList<int>{42, 7, 1003})) << text.toStdString();
    EXPECT_TRUE(text.contains(card)) << text.toStdString();
    // 0x2026 is the horizontal ellipsis character.
    EXPECT_FALSE(text.contains(QChar(0x2026))) << "nothing is cut with an ellipsis";
}

TEST_F(ListReport, TheSummaryGoesOnANewPageWhenTheLastPageIsFull)
{
    TestDatabase db;
    const ListReportTemplate t = standardListTemplate(QStringLiteral("收入报表"), incomeColumns());
    const ReportTable many = incomeRows(db, 40);
    const QStringList first = pageTexts(render(t, many, QStringLiteral("many.pdf")));
    // The first page of 40 rows is full, so its footer count is how many rows a page holds.
    const int full = kPageFooter.match(first.value(0)).captured(1).toInt();
    ASSERT_GT(full, 10);

    // The summary takes the room of one row. With full - 1 rows it fits on the one page. With
    // exactly full rows it goes to a second page, which has a page footer of 0. With full + 1
    // rows, one row joins it there. An empty list still prints one page.
    struct Case { int rows; int pages; QString lastFooter; QString summary; } cases[] = {
        {0, 1, QStringLiteral("本页合计 0"), QStringLiteral("合计 0")},
        {full - 1, 1, QStringLiteral("本页合计 %1").arg(full - 1), QStringLiteral("合计 %1").arg(full - 1)},
        {full, 2, QStringLiteral("本页合计 0"), QStringLiteral("合计 %1").arg(full)},
        {full + 1, 2, QStringLiteral("本页合计 1"), QStringLiteral("合计 %1").arg(full + 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        // The copy keeps the fields; only the rows are cut to the first c.rows.
        ReportTable part = many;
        part.rows = many.rows.mid(0, c.rows);
        const QStringList pages = pageTexts(render(t, part, QStringLiteral("part%1.pdf").arg(c.rows)));
        ASSERT_EQ(pages.size(), c.pages);
        EXPECT_TRUE(pages.last().contains(c.lastFooter));
        // The lookbehind rejects the 合计 inside 本页合计, and the trailing \s keeps "合计 1" from
        // matching "合计 10".
        EXPECT_TRUE(pages.last().contains(QRegularExpression(QStringLiteral("(?<!本页)") + c.summary + QStringLiteral("\\s"))));
        if (c.rows == 0) {
            // An empty list still prints a money total of 0.00.
            EXPECT_EQ(amountsIn(kSummary.match(pages.last()).captured(2)), QStringList{QStringLiteral("0.00")});
        }
    }
}

// The other printed lists of the program: the journal, the monthly report and the notes.
TEST_F(ListReport, TheVariantsOfTheListWindowsPrintTheirOwnColumnsAndTotals)
{
    // All amounts below are cents: 1000000 is 10,000.00 and 2550 is 25.50.
    TestDatabase db;
    // Journal: balance is money but not totalled.
    for (const auto& r : {std::tuple{"2024-03-01", "工资", 1000000, 0, 1000000}, std::tuple{"2024-03-02", "餐饮", 0, 2550, 997450},
                          std::tuple{"2024-03-03", "交通", 0, 300, 997150}})
        writeOnce(db.db(), QStringLiteral("INSERT INTO UList(theDate,theType,Remark,theIn,theOut,AName,AMoney,FName,BName) "
                                   "VALUES(?,?,'',?,?,'现金',?,'张三','家庭账簿')"),
                    {QString::fromUtf8(std::get<0>(r)), QString::fromUtf8(std::get<1>(r)), std::get<2>(r),
                     std::get<3>(r), std::get<4>(r)});
    // Monthly report lines.
    for (const auto& r : {std::tuple{"2024-01", 400000, 2, 100000, 3, 300000, 0.25},
                          std::tuple{"2024-02", 0, 0, 5000, 1, -5000, 0.0}})
        writeOnce(db.db(), QStringLiteral("INSERT INTO SZTable(theDate,theSM,theSC,theZM,theZC,theJY,theBC) VALUES(?,?,?,?,?,?,?)"),
                    {QString::fromUtf8(std::get<0>(r)), std::get<1>(r), std::get<2>(r), std::get<3>(r),
                     std::get<4>(r), std::get<5>(r), std::get<6>(r)});
    // The \r\n in Detail must print as two lines, and the space in 买 菜 may or may not come back
    // from pdftotext, as the pattern "买 ?菜" allows.
    writeOnce(db.db(), QStringLiteral("INSERT INTO UThing(BName,TDate,FName,Title,Detail,Summary) "
                               "VALUES('家庭账簿','2024-04-01','李四','买菜','买 菜\r\n付款','买菜付款')"));

    // The balance column passes false, so it is shown as money but not totalled. The sum 1000000 +
    // 997450 + 997150 cents would read 29,946.00, which the journal case lists as absent.
    ListReportTemplate journal = standardListTemplate(
        QStringLiteral("资金流动日志"),
        {ReportColumn::text(QStringLiteral("日期"), QStringLiteral("theDate"), 11),
         ReportColumn::text(QStringLiteral("收支类别"), QStringLiteral("theType"), 35),
         ReportColumn::text(QStringLiteral("摘要"), QStringLiteral("Remark"), 68),
         ReportColumn::money(QStringLiteral("收入"), QStringLiteral("theIn"), 152),
         ReportColumn::money(QStringLiteral("支出"), QStringLiteral("theOut"), 177),
         ReportColumn::text(QStringLiteral("账户名称"), QStringLiteral("AName"), 202),
         ReportColumn::money(QStringLiteral("账户余额"), QStringLiteral("AMoney"), 228, false),
         ReportColumn::text(QStringLiteral("家庭成员"), QStringLiteral("FName"), 252)});

    // Without a titleField, the title is printed alone, so the monthly case expects no book name.
    // Its ratio column has an empty heading.
    ListReportTemplate monthly;
    monthly.orientation = QPageLayout::Portrait;
    monthly.title = QStringLiteral("收支月统计表");
    // Count columns passing true are summed: 2 + 0 income entries and 3 + 1 expense entries give
    // the 2 and 4 in the total line. The ID count without it is left out of the total.
    monthly.columns = {ReportColumn::count(QStringLiteral("序号"), QStringLiteral("ID"), 0),
                       ReportColumn::text(QStringLiteral("月份"), QStringLiteral("theDate"), 11),
                       ReportColumn::money(QStringLiteral("收入金额"), QStringLiteral("theSM"), 35),
                       ReportColumn::count(QStringLiteral("收入笔数"), QStringLiteral("theSC"), 59, true),
                       ReportColumn::money(QStringLiteral("支出金额"), QStringLiteral("theZM"), 83),
                       ReportColumn::count(QStringLiteral("支出笔数"), QStringLiteral("theZC"), 107, true),
                       ReportColumn::money(QStringLiteral("结余"), QStringLiteral("theJY"), 131),
                       ReportColumn::fixed2(QString(), QStringLiteral("theBC"), 155)};
    monthly.footerRightText = makerWebAddress();
    monthly.footerRightStartMm = 155;

    ListReportTemplate notes;
    notes.titleField = QStringLiteral("BName");
    notes.title = QStringLiteral("记事报表");
    notes.columns = {ReportColumn::count(QStringLiteral("序号"), QStringLiteral("ID"), 0),
                     ReportColumn::text(QStringLiteral("记事日期"), QStringLiteral("TDate"), 11),
                     ReportColumn::text(QStringLiteral("家庭成员"), QStringLiteral("FName"), 35),
                     ReportColumn::text(QStringLiteral("标题"), QStringLiteral("Title"), 69),
                     ReportColumn::text(QStringLiteral("内容"), QStringLiteral("Detail"), 152).wrapped()};
    // With no summary and no page footer, neither 合计 nor the footer's web address may appear, as
    // the notes case checks.
    notes.hasSummary = false;
    notes.hasPageFooter = false;

    const struct {
        const char* name;
        ListReportTemplate tmpl;
        const char* sql;
        QStringList lines;   // regular expressions, each matching a line of the (single) page
        QStringList absent;  // texts that must not be printed
    } cases[] = {
        {"journal", journal, "select *  from UList  where BName='家庭账簿' order by theDate",
         {"^家庭账簿资金流动日志$", "序号\\s+日期\\s+收支类别\\s+摘要\\s+收入\\s+支出\\s+账户名称\\s+账户余额\\s+家庭成员",
          "2024-03-02\\s+餐饮\\s+0\\.00\\s+25\\.50\\s+现金\\s+9,974\\.50\\s+张三",
          "^合计 3\\s+10,000\\.00\\s+28\\.50$", "^本页合计 3\\s+10,000\\.00\\s+28\\.50\\s+www\\.quorvel\\.com$"},
         {"29,946.00"}},
        {"monthly", monthly, "select *  from SZTable",
         {"^收支月统计表$", "序号\\s+月份\\s+收入金额\\s+收入笔数\\s+支出金额\\s+支出笔数\\s+结余$",
          "^\\d+\\s+2024-01\\s+4,000\\.00\\s+2\\s+1,000\\.00\\s+3\\s+3,000\\.00\\s+0\\.25$",
          "^\\d+\\s+2024-02\\s+0\\.00\\s+0\\s+50\\.00\\s+1\\s+-50\\.00\\s+0\\.00$",
          "^合计 2\\s+4,000\\.00\\s+2\\s+1,050\\.00\\s+4\\s+2,950\\.00$",
          "^本页合计 2\\s+4,000\\.00\\s+2\\s+1,050\\.00\\s+4\\s+2,950\\.00\\s+www\\.quorvel\\.com$"},
         {"家庭账簿"}},
        {"notes", notes, "select *  from UThing  where BName='家庭账簿' order by TDate",
         {"^家庭账簿记事报表$", "序号\\s+记事日期\\s+家庭成员\\s+标题\\s+内容$", "2024-04-01\\s+李四\\s+买菜\\s+买 ?菜$", "^付款$"},
         {"合计", "www.quorvel.com"}},
    };
    // Each case reads its rows with its own statement and must fit on one page.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QSqlQuery q(db.db().connection());
        ASSERT_TRUE(q.exec(QString::fromUtf8(c.sql)));
        const QStringList pages = pageTexts(render(c.tmpl, reportTableFromQuery(q), QString::fromUtf8(c.name) + ".pdf"));
        ASSERT_EQ(pages.size(), 1);
        QStringList lines;
        // Lines are trimmed so ^ and $ in the expected patterns anchor at the first and last
        // printed word.
        for (const QString& l : pages[0].split(u'\n'))
            lines << l.trimmed();
        const QString text = lines.join(u'\n');
        EXPECT_TRUE(text.contains(QStringLiteral("页数 1")));
        for (const QString& re : c.lines)
            EXPECT_TRUE(text.contains(QRegularExpression(re, QRegularExpression::MultilineOption)))
                << re.toStdString() << "\n" << text.toStdString();
        for (const QString& s : c.absent)
            EXPECT_FALSE(text.contains(s)) << s.toStdString();
    }
}

TEST_F(ListReport, ColumnsStandAtTheirMillimetreStarts)
{
    TestDatabase db;
    const ReportTable table = incomeRows(db, 3);
    ListReportTemplate upright = standardListTemplate(QStringLiteral("收入报表"), incomeColumns());
    upright.orientation = QPageLayout::Portrait;
    upright.footerRightStartMm = 155;
    // The same three rows are printed twice: landscape at 297 mm wide, and portrait at 210 mm with
    // the footer's right text moved to 155 mm.
    const QList<Word> landscape = words(render(standardListTemplate(QStringLiteral("收入报表"), incomeColumns()), table));
    const QList<Word> portrait = words(render(upright, table, QStringLiteral("portrait.pdf")));

    // The first word of that text at or below a height (the rows begin 31 mm from the top).
    auto find = [](const QList<Word>& ws, const QString& text, double belowMm = 0) {
        // The first match in page order wins. The height threshold lets the key skip a
        // same-looking word in the header.
        for (const Word& w : ws)
            if (w.text == text && w.yMinMm >= belowMm)
                return w;
        // A missing word fails the test, and the empty Word returned then fails the position
        // checks.
        ADD_FAILURE() << "no word " << text.toStdString();
        return Word{};
    };
    // Margin 10 mm, text 1 mm inside its column; left texts start there, numbers end there.
    const double tolerance = 0.4;
    // A right value of -1 means only the left edge is checked, and the reverse. The footer ends at
    // 297 - 10 - 1 = 286 mm.
    const struct { const char* word; double left; double right; } cases[] = {
        {"2024-01-02", 10 + 11 + 1, -1},     // date from the 11 mm start
        {"工资", 10 + 35 + 1, -1},            // category from 35 mm
        {"工商银行", 10 + 92 + 1, -1},        // account from 92 mm
        {"第1笔", 10 + 141 + 1, -1},          // remark from 141 mm
        {"www.quorvel.com", -1, 297 - 10 - 1},  // right edge of the footer
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        const Word w = find(landscape, QString::fromUtf8(c.word));
        if (c.left >= 0) {
            EXPECT_NEAR(w.xMinMm, c.left, tolerance);
        }
        if (c.right >= 0) {
            EXPECT_NEAR(w.xMaxMm, c.right, tolerance);
        }
    }
    // Money ends 1 mm before the next column (92 mm), the key before 11 mm.
    const qint64 firstAmount = table.rows[0][table.fieldIndex(QStringLiteral("IMoney"))].toLongLong();
    // 10 + 92 - 1 = 101 mm: the amount is right-aligned to end just before the account column.
    EXPECT_NEAR(find(landscape, money(firstAmount)).xMaxMm, 10 + 92 - 1, tolerance);
    // The key is looked for at or below 31 mm, where the rows begin, so a 1 in the header is not
    // taken instead; it ends at 20 mm.
    EXPECT_NEAR(find(landscape, table.rows[0][table.fieldIndex(QStringLiteral("ID"))].toString(), 31).xMaxMm,
                10 + 11 - 1, tolerance);
    // The title is centred over the usable width.
    const Word title = find(landscape, QStringLiteral("家庭账簿收入报表"));
    // Centred on the whole page's middle, 148.5 mm, since the margins are equal.
    EXPECT_NEAR((title.xMinMm + title.xMaxMm) / 2, 297.0 / 2, tolerance);
    // Portrait: the page is 210 mm wide and the footer text starts at 155 mm.
    EXPECT_NEAR(find(portrait, makerWebAddress()).xMinMm, 10 + 155 + 1, tolerance);
    const Word ptitle = find(portrait, QStringLiteral("家庭账簿收入报表"));
    EXPECT_NEAR((ptitle.xMinMm + ptitle.xMaxMm) / 2, 210.0 / 2, tolerance);
}

TEST_F(ListReport, ALongNoteWrapsAndContinuesOnTheNextPage)
{
    ListReportTemplate notes;
    notes.title = QStringLiteral("记事报表");
    // Two placeholders: this page's number and the page count, checked on every page at the end.
    notes.pageNumberText = QStringLiteral("第 %1 页，共 %2 页");
    // number() counts rows 1, 2 and 3 rather than showing the keys 9071 to 9073, which is why
    // "907" must never appear.
    notes.columns = {ReportColumn::number(QStringLiteral("序号"), 0),
                     ReportColumn::text(QStringLiteral("标题"), QStringLiteral("Title"), 11),
                     ReportColumn::text(QStringLiteral("内容"), QStringLiteral("Detail"), 152).wrapped()};
    notes.hasSummary = false;
    notes.hasPageFooter = false;

    // Paragraphs with numbered markers, far more than one page holds.
    QStringList paragraphs;
    for (int i = 1; i <= 120; ++i)
        paragraphs << QStringLiteral("【段%1】今天去超市买了蔬菜水果和日用品，一共花了一百多元。").arg(i, 3, 10, QLatin1Char('0'));
    ReportTable table;
    table.fields = {QStringLiteral("ID"), QStringLiteral("Title"), QStringLiteral("Detail")};
    table.rows = {{9071, QStringLiteral("短记"), QStringLiteral("一行")},
                  {9072, QStringLiteral("长记"), paragraphs.join(QStringLiteral("\r\n"))},
                  {9073, QStringLiteral("末记"), QStringLiteral("最后")}};

    const QStringList pages = pageTexts(render(notes, table));
    ASSERT_GE(pages.size(), 3);
    QString all;
    for (const QString& p : pages)
        all += p;
    int last = -1;
    for (int i = 1; i <= 120; ++i) {
        const QString marker = QStringLiteral("【段%1】").arg(i, 3, 10, QLatin1Char('0'));
        const int at = int(all.indexOf(marker));
        // Positions that strictly increase show that every marker is present and in order across
        // the page breaks; a count of 1 shows that no line is repeated where the note breaks.
        ASSERT_GT(at, last) << marker.toStdString() << " missing or out of order";
        EXPECT_EQ(all.count(marker), 1) << marker.toStdString();
        last = at;
    }
    EXPECT_GT(all.indexOf(QStringLiteral("末记")), last) << "the next note follows the long one";
    EXPECT_LT(all.indexOf(QStringLiteral("一行")), all.indexOf(QStringLiteral("【段001】")));
    // The numbering column counts the rows, whatever their keys.
    for (const char* re : {"^\\s*1\\s+短记\\s+一行", "^\\s*2\\s+长记\\s+【段001】", "^\\s*3\\s+末记\\s+最后"})
        EXPECT_TRUE(all.contains(QRegularExpression(QString::fromUtf8(re), QRegularExpression::MultilineOption))) << re;
    EXPECT_FALSE(all.contains(QStringLiteral("907")));
    for (qsizetype p = 0; p < pages.size(); ++p)
        EXPECT_TRUE(pages[p].contains(QStringLiteral("序号")) &&
                    pages[p].contains(QStringLiteral("第 %1 页，共 %2 页").arg(p + 1).arg(pages.size())));
}

TEST_F(ListReport, CellsShowTheirValuesInTheColumnFormat)
{
    ListReportTemplate t;
    t.title = QStringLiteral("格式");
    // The columns cover each format: a running number, money, a summed count, two decimals, and
    // text.
    t.columns = {ReportColumn::number(QStringLiteral("序号"), 0),
                 ReportColumn::money(QStringLiteral("金额"), QStringLiteral("M"), 11),
                 ReportColumn::count(QStringLiteral("笔数"), QStringLiteral("C"), 45, true),
                 ReportColumn::fixed2(QStringLiteral("比例"), QStringLiteral("F"), 70),
                 ReportColumn::text(QStringLiteral("说明"), QStringLiteral("T"), 95)};
    // Money from the database is integer cents; a text is a decimal amount.
    const struct { QVariant money, count, fixed; const char* line; } cases[] = {
        {qlonglong(1234560), 3, 0.25, "1\\s+12,345\\.60\\s+3\\s+0\\.25\\s+行$"},
        {QStringLiteral("12.5"), QStringLiteral("4"), 1.0 / 3, "2\\s+12\\.50\\s+4\\s+0\\.33\\s+行$"},
        {-300000, 0, QStringLiteral("0.5"), "3\\s+-3,000\\.00\\s+0\\s+0\\.50\\s+行$"},
        {5.0, 1, 0.0, "4\\s+0\\.05\\s+1\\s+0\\.00\\s+行$"},
        {QVariant(), QVariant(), QVariant(), "5\\s+行$"},
        {QStringLiteral("作废"), 2, 1.0, "6\\s+作废\\s+2\\s+1\\.00\\s+行$"},
    };
    ReportTable table;
    table.fields = {QStringLiteral("M"), QStringLiteral("C"), QStringLiteral("F"), QStringLiteral("T")};
    for (const auto& c : cases)
        table.rows << QVariantList{c.money, c.count, c.fixed, QStringLiteral("行")};
    const QStringList pages = pageTexts(render(t, table));
    ASSERT_EQ(pages.size(), 1);
    QStringList lines;
    for (const QString& l : pages[0].split(u'\n'))
        lines << l.trimmed();
    const QString text = lines.join(u'\n');
    for (const auto& c : cases)
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("^") + QString::fromUtf8(c.line),
                                                     QRegularExpression::MultilineOption)))
            << c.line << "\n" << text.toStdString();
    // Totals add what reads as a number: 12,345.60 + 12.50 - 3,000.00 + 0.05.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("^合计 6\\s+9,358\\.15\\s+10$"),
                                                 QRegularExpression::MultilineOption)))
        << text.toStdString();
}

// The 3,755 characters of GB2312 level 1 (rows 0xB0-0xD7, the last ending at 0xD7F9), decoded by iconv.
QString gb2312Level1()
{
    QByteArray codes;
    // Lead bytes 0xB0 to 0xD6 give 39 rows of 94 codes, 0xA1 to 0xFE; the last row stops at 0xF9
    // with 89 codes: 39 × 94 + 89 = 3755.
    for (int lead = 0xB0; lead <= 0xD7; ++lead)
        for (int trail = 0xA1; trail <= (lead == 0xD7 ? 0xF9 : 0xFE); ++trail)
            codes += char(lead), codes += char(trail);
    iconv_t cd = iconv_open("UTF-8", "GB2312");
    // A failed open or conversion is only a non-fatal failure. The string returned is then short,
    // and the caller's size assertion stops the test.
    EXPECT_NE(cd, iconv_t(-1));
    // Each two-byte code here becomes a three-byte UTF-8 character, so twice the input size leaves
    // room.
    QByteArray utf8(codes.size() * 2, '\0');
    char* in = codes.data();
    char* out = utf8.data();
    size_t inLeft = size_t(codes.size()), outLeft = size_t(utf8.size());
    EXPECT_NE(iconv(cd, &in, &inLeft, &out, &outLeft), size_t(-1));
    iconv_close(cd);
    // outLeft is the part of the buffer iconv did not fill, so cutting it off leaves exactly the
    // converted text.
    utf8.truncate(utf8.size() - qsizetype(outLeft));
    return QString::fromUtf8(utf8);
}

// The texts of the printed lists: report words, column titles, captions.
const QStringList kCaptions = {
    "收入报表", "支出报表", "转账报表", "债务报表", "债权报表", "投资报表", "资金流动日志", "记事报表",
    "收支月统计表", "收支年统计表", "序号", "收入日期", "收入类别", "收入金额", "账户名称", "家庭成员", "备注",
    "支出日期", "支出类别", "支出金额", "转帐日期", "原始帐户", "到账账户", "转账金额", "日期", "债权人名",
    "债务金额", "已还金额", "债务人名", "债权金额", "已收金额", "投资日期", "投资类别", "投资金额", "收益金额",
    "帐户名称", "收支类别", "摘要", "收入", "支出", "账户余额", "月份", "收入笔数", "支出笔数", "结余",
    "记事日期", "标题", "内容", "页数 1", "第 1 页，共 2 页", "合计 60", "本页合计 20", "Quorvel记账软件",
    "www.quorvel.com", "家庭账簿", "工商银行", "张三", "工资",
    // and what users type next to them: Latin letters with digits, amounts
    "Costco 2件", "office 365 fi", "1,234,567.89", "-0.05", "2024-05-06 07:08:09",
};

// Where two texts part, with some context, for a readable failure.
std::string firstDifference(const QString& got, const QString& expected)
{
    qsizetype i = 0;
    // Compares only up to the shorter length; when one text is a prefix of the other, the index is
    // that length and the excerpt of the shorter one is empty.
    while (i < got.size() && i < expected.size() && got[i] == expected[i])
        ++i;
    return QStringLiteral("at %1 of %2/%3: got \"%4\", expected \"%5\"")
        .arg(i).arg(got.size()).arg(expected.size()).arg(got.mid(i, 12), expected.mid(i, 12)).toStdString();
}

QString withoutWhiteSpace(QString text)
{
    // pdftotext adds line breaks where text wraps and spaces between cells, so only the characters
    // themselves are compared.
    static const QRegularExpression white(QStringLiteral("\\s+"));
    return text.remove(white);
}

// Text copied or searched in a saved report equals the text printed, in the
// body font and in the bold title font alike.
TEST_F(ListReport, TextTakenOutOfThePdfIsTheTextPrinted)
{
    const QString hanzi = gb2312Level1();
    ASSERT_EQ(hanzi.size(), 3755);
    ASSERT_TRUE(hanzi.startsWith(QStringLiteral("啊阿埃")) && hanzi.endsWith(QStringLiteral("座")));

    // One row a page, so that every caption is a page title as well.
    ListReportTemplate t;
    t.titleField = QStringLiteral("Caption");
    // The page number and print time are cleared so that no header text falls outside the expected
    // string.
    t.pageNumberText.clear();
    t.dateTimeFormat.clear();
    t.columns = {ReportColumn::text(QString(), QStringLiteral("Text"), 0).wrapped()};
    // A 150 mm row lets one row fill a page, so each row's caption is also its page's title
    // through titleField.
    t.rowHeightMm = 150;
    t.hasSummary = false;
    t.hasPageFooter = false;
    ReportTable table;
    table.fields = {QStringLiteral("Caption"), QStringLiteral("Text")};
    constexpr int kChunk = 100;
    // Enough rows to print every caption and every 100-character chunk of the 3,755 characters, at
    // least ceil(3755 / 100) = 38. Rows past the last chunk get an empty mid() and print their
    // caption alone.
    const int rows = int(std::max<qsizetype>(kCaptions.size(), (hanzi.size() + kChunk - 1) / kChunk));
    QString expected;
    for (int i = 0; i < rows; ++i) {
        const QString caption = kCaptions[i % kCaptions.size()];
        const QString text = caption + hanzi.mid(qsizetype(i) * kChunk, kChunk);
        table.rows << QVariantList{caption, text};
        // The expected text is the page title, then the row, which itself begins with the caption.
        expected += caption + text;
    }
    const QString pdf = render(t, table);
    // One page per row proves the 150 mm row height kept the rows apart.
    EXPECT_EQ(pageTexts(pdf).size(), rows);

    const QString got = withoutWhiteSpace(runPdftotext({pdf, QStringLiteral("-")}));
    EXPECT_TRUE(got == withoutWhiteSpace(expected)) << firstDifference(got, withoutWhiteSpace(expected));

    // Still a sound file, every font embedded with its text map.
    runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
    // pdffonts starts with two heading lines, which mid(2) skips. The pattern needs yes under emb,
    // either value under sub, and yes under uni.
    const QStringList fonts = runTool(QStringLiteral("pdffonts"), {pdf}).split(u'\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_GE(fonts.size(), 2) << "body and title fonts";
    for (const QString& font : fonts)
        EXPECT_TRUE(font.contains(QRegularExpression(QStringLiteral("\\syes\\s+(yes|no)\\s+yes\\s")))) << font.toStdString();
}

// Radicals share their glyph with their ideograph in CJK fonts (and the tab
// its glyph with the space): a radical reads back as printed only where the
// ideograph was not printed with it.
TEST_F(ListReport, ARadicalReadsBackAsARadicalOnlyWhereItsIdeographWasNotPrinted)
{
    const struct { const char* printed; const char* reads; } cases[] = {
        {"收入金额 本页合计 2", "收入金额 本页合计 2"},
        {"部首⼊与⻚", "部首⼊与⻚"},  // U+2F0A, U+2EDA alone
        {"入⼊", "入入"},            // one glyph for both: the ideograph
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printed);
        ListReportTemplate t;
        t.title = QStringLiteral("表");
        t.pageNumberText.clear();
        t.dateTimeFormat.clear();
        t.columns = {ReportColumn::text(QString(), QStringLiteral("Text"), 0)};
        t.hasSummary = false;
        t.hasPageFooter = false;
        ReportTable table;
        table.fields = {QStringLiteral("Text")};
        table.rows = {{QString::fromUtf8(c.printed)}};
        const QString pdf = render(t, table, QStringLiteral("radical.pdf"));
        const QStringList lines = runPdftotext({pdf, QStringLiteral("-")}).split(u'\n', Qt::SkipEmptyParts);
        // The first two lines pdftotext gives are the title, then the single row.
        EXPECT_EQ(lines.mid(0, 2).join(u'|').toStdString(), std::string("表|") + c.reads);
    }
}

TEST_F(ListReport, ThePreviewShowsTheSamePagesAsThePdf)
{
    TestDatabase db;
    const ReportTable table = incomeRows(db, 50);
    // The third argument is a file name; the PDF title must come from the report, not from it.
    const ListReportTemplate t = standardListTemplate(QStringLiteral("收入报表"), incomeColumns(), QStringLiteral("Print/theSR.rf3"));
    const QStringList pages = pageTexts(render(t, table));

    QPointer<ListReportPreview> dialog = newListReportPreview(t, table);
    dialog->show();
    EXPECT_EQ(dialog->pageCount(), pages.size());
    EXPECT_EQ(dialog->printer()->pageLayout().orientation(), QPageLayout::Landscape);

    // Printed from the preview to a PDF file: the same pages, the same text,
    // titled by the report (not by its file name).
    const QString printed = dir_.filePath(QStringLiteral("printed.pdf"));
    dialog->printer()->setOutputFileName(printed);
    EXPECT_TRUE(dialog->print());
    // (The printer prints the time of printing.)
    const QRegularExpression time(QStringLiteral("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d"));
    // The preview stamps the current time rather than kPrintedAt, so times are removed and white
    // space collapsed before the pages are compared.
    auto normalised = [&time](QStringList pages) {
        for (QString& page : pages)
            page = page.remove(time).simplified();
        return pages;
    };
    EXPECT_EQ(normalised(pageTexts(printed)), normalised(pages));
    EXPECT_EQ(pdfTitle(printed), QStringLiteral("家庭账簿收入报表"));
    // r.pdf is the file render wrote above with the default name.
    EXPECT_EQ(pdfTitle(dir_.filePath(QStringLiteral("r.pdf"))), QStringLiteral("家庭账簿收入报表"));
    dialog->close();
    // Closing posts the dialog's deletion. Sending the deferred deletes runs it, and the QPointer
    // becomes null only if the dialog was in fact deleted.
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull()) << "the preview is released when closed";
}

// Rows made up when they are read, counting what was asked for.
class CountingRows : public ReportRows {
public:
    // Rows exist only when read: row r has key r + 1, a fixed date and r + 1 cents.
    explicit CountingRows(qint64 n) : n_(n) {}
    QStringList fields() const override { return {QStringLiteral("ID"), QStringLiteral("IDate"), QStringLiteral("IMoney")}; }
    qint64 count() const override { return n_; }
    QList<QVariantList> read(qint64 first, int n) const override
    {
        QList<QVariantList> rows;
        // The end is clamped to n_, so a read past the last row returns fewer rows or none.
        for (qint64 r = first; r < std::min(first + n, n_); ++r)
            rows << QVariantList{r + 1, QStringLiteral("2024-01-01"), r + 1};
        // Counts rows returned, not calls. It is mutable because read is const.
        read_ += rows.size();
        return rows;
    }
    qint64 rowsRead() const { return read_; }

private:
    qint64 n_;
    mutable qint64 read_ = 0;
};

TEST_F(ListReport, ThePreviewPaintsAndReadsOnlyThePagesInSight)
{
    constexpr qint64 kRows = 50000;
    const ListReportTemplate t = standardListTemplate(
        QStringLiteral("收入报表"), {ReportColumn::text(QStringLiteral("收入日期"), QStringLiteral("IDate"), 11),
                                    ReportColumn::money(QStringLiteral("收入金额"), QStringLiteral("IMoney"), 69)});
    auto rows = std::make_shared<CountingRows>(kRows);
    // The totals are given to the document ready-made, so the preview need not read all 50,000
    // rows to sum them.
    ReportTotals sums(t, rows->fields());   // as the reader of a long list sums it on the way
    qint64 cents = 0;
    // 1 + 2 + ... + 50000 = 1,250,025,000 cents, the sum the summary must show for these rows.
    for (qint64 r = 1; r <= kRows; ++r)
        cents += r;
    // The fields are ID, IDate and IMoney, so the sum goes in the third place.
    sums.add(QVariantList{0, QString(), cents});   // one row carrying the whole sum stands for all
    QPointer<ListReportPreview> dialog = newListReportPreview(ListReportDocument(t, rows, sums));
    dialog->resize(900, 700);
    auto* view = dialog->findChild<QAbstractScrollArea*>(QStringLiteral("PageView"));
    ASSERT_NE(view, nullptr);
    // Each step below waits until the view has painted what it then shows.
    struct PaintCount : QObject {
        int n = 0;
        // Counts paint events and returns false, so the viewport still paints.
        bool eventFilter(QObject*, QEvent* e) override
        {
            n += e->type() == QEvent::Paint;
            return false;
        }
    } paints;
    view->viewport()->installEventFilter(&paints);
    // Waits, up to qWaitFor's default limit, for at least one more paint after the step, so later
    // checks see what was painted.
    auto painted = [&](const std::function<void()>& step) {
        const int before = paints.n;
        step();
        return QTest::qWaitFor([&] { return paints.n > before; });
    };
    ASSERT_TRUE(painted([&] { dialog->show(); }));
    const int pages = dialog->pageCount();
    // Fifty thousand rows need more than a thousand pages, yet only the pages in sight may be
    // painted.
    EXPECT_GT(pages, 1000);
    EXPECT_LE(dialog->pagesPainted(), 3);

    // To the last page and back by the keys: only the pages passed through are painted.
    ASSERT_TRUE(painted([&] { QTest::keyClick(view, Qt::Key_End); }));
    EXPECT_EQ(dialog->currentPage(), pages);
    ASSERT_TRUE(painted([&] { QTest::keyClick(view, Qt::Key_PageUp); }));
    EXPECT_EQ(dialog->currentPage(), pages - 1);
    ASSERT_TRUE(painted([&] { QTest::keyClick(view, Qt::Key_Home); }));
    EXPECT_EQ(dialog->currentPage(), 1);
    EXPECT_LE(dialog->pagesPainted(), 10);
    // At most four blocks of 512 rows: those around the first page and those around the last.
    EXPECT_LE(rows->rowsRead(), 4 * 512) << "rows are read a block at a time for the pages shown";

    dialog->close();

    // Printed, every row comes once and the summary sums them all.
    auto few = std::make_shared<CountingRows>(100);
    const QString pdf = dir_.filePath(QStringLiteral("lazy.pdf"));
    ASSERT_TRUE(writeListReportPdf(ListReportDocument(t, few), pdf, kPrintedAt));
    const QString text = pageTexts(pdf).join(QString());
    // Each of the 100 rows is read while painting, then again for the summary; the one extra
    // allows the read for the title.
    EXPECT_LE(few->rowsRead(), 2 * 100 + 1) << "the rows painted (and the title), then once more for the summary";
    const auto summary = kSummary.match(text);
    ASSERT_TRUE(summary.hasMatch());
    EXPECT_EQ(summary.captured(1), QStringLiteral("100"));
    // 1 + ... + 100 = 5050 cents, shown as 50.50.
    EXPECT_EQ(amountsIn(summary.captured(2)), QStringList{money(100 * 101 / 2)});
}

TEST_F(ListReport, APrintCancelledFromThePreviewLeavesNoFile)
{
    TestDatabase db;
    const ReportTable table = incomeRows(db, 80);
    const ListReportTemplate t = standardListTemplate(QStringLiteral("收入报表"), incomeColumns());
    QPointer<ListReportPreview> dialog = newListReportPreview(t, table);
    dialog->show();
    const QString printed = dir_.filePath(QStringLiteral("cancelled.pdf"));
    dialog->printer()->setOutputFileName(printed);
    // The progress runs its own events: 取消 is pressed once printing began.
    int offered = 0;
    QTimer press;
    // With a 0 ms interval the timer fires each time events are processed, including inside the
    // progress dialog's own loop while printing. It cancels only once that dialog, found by its
    // object name, exists.
    QObject::connect(&press, &QTimer::timeout, [&] {
        if (auto* progress = dialog->findChild<QProgressDialog*>(QStringLiteral("PrintProgress"))) {
            ++offered;
            progress->cancel();
        }
    });
    press.start(0);
    // A cancelled print reports failure, and no file may be left at the output path.
    EXPECT_FALSE(dialog->print());
    press.stop();
    // Proves that the cancel was really pressed during printing and not skipped because the dialog
    // never appeared.
    EXPECT_GT(offered, 0);
    EXPECT_FALSE(QFile::exists(printed));
    dialog->close();
}

} // namespace
