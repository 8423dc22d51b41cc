// The filter object of the report lists and the journal: the conditions of
// the boxes alone and combined against a naive filter of the same rows, the
// totals, the joined record lists, the export sheet read back from a real
// .xlsx and the printed list read back from a PDF.

#include "data/database.h"
#include "import/xlsx_reader.h"
#include "output/list_export.h"
#include "output/list_filter.h"
#include "output/sheet_xlsx_writer.h"
#include "reports/pdf_text.h"
#include "reports/sheet_xlsx_contents.h"
#include "support/qstring_print.h"
#include "support/test_database.h"
#include "ui/list_output.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// The printed list needs fonts, so the whole program runs with a GUI
// application (made before the first test makes a plain one).
class GuiApp : public ::testing::Environment {
public:
    // Runs once before any test; if an application object already exists it is kept, since Qt
    // allows only one per process.
    void SetUp() override
    {
        if (QCoreApplication::instance())
            return;
        // The offscreen platform lets the QApplication start without a display; a platform already
        // set in the environment is left as it is.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // argc and argv are static because QApplication keeps references to them for its whole
        // life.
        static int argc = 1;
        static char name[] = "list-filter-test";
        static char* argv[] = {name, nullptr};
        // The application is never deleted and lives until the process ends.
        new QApplication(argc, argv);
    }
};
// Registering at namespace scope puts the environment in place before the tests run; gtest takes
// ownership of the GuiApp object.
const auto* const kGuiApp = ::testing::AddGlobalTestEnvironment(new GuiApp);

const QString kBook = QStringLiteral("家庭账簿");

struct Income {
    QString date, name, account, member, remark;
    qint64 cents;
};

// Five income rows whose ids 1 to 5 follow this order, because each test database starts empty and
// the rows are inserted in sequence. The remarks include a quote, a percent sign and an
// underscore, which all matter in SQL LIKE patterns. Amounts are in cents, so 120050 is 1,200.50.
const QList<Income> kIncome = {
    {"2024-03-01", "工资", "现金", "爸爸", "三月", 500000},
    {"2024-03-15", "奖金", "银行卡", "妈妈", "it's 50% done", 120050},
    {"2024-04-02", "工资", "银行卡", "爸爸", "", 500000},
    {"2024-04-20", "利息", "现金", "妈妈", "a_b", 1234},
    {"2024-05-01", "工资", "现金", "爸爸", "四月补发", 30000},
};

// Every value is bound as a parameter, so the quote in a remark is stored as plain text.
void addIncome(Database& db, const QString& book = kBook)
{
    for (const Income& r : kIncome)
        writeOnce(db, QStringLiteral("INSERT INTO InTable(BName, IDate, IName, IMoney, AName, FName, Remark) VALUES(?,?,?,?,?,?,?)"),
               {book, r.date, r.name, r.cents, r.account, r.member, r.remark});
}

// The shared baseline: date pickers on March 1 to April 30, the date box unticked, and one empty
// slot per name box of the descriptor, so an index such as names[2] is valid.
ListFilterValues values(const ListDescriptor& d)
{
    ListFilterValues v;
    v.from = QDate(2024, 3, 1);
    v.to = QDate(2024, 4, 30);
    v.names = QList<std::optional<QString>>(d.names.size());
    return v;
}

// Collects column 0 of each row as the record id; returning true asks forEachRow for the next row.
QList<qint64> listedIds(Database& db, const ListFilter& f)
{
    QList<qint64> ids;
    f.forEachRow(db, [&](const QVariantList& row) {
        ids << row.value(0).toLongLong();
        return true;
    });
    return ids;
}

} // namespace

TEST(ListFilter, BoxesAloneAndCombinedMatchANaiveFilter)
{
    TestDatabase t;
    addIncome(t.db());
    // The same rows in another book get ids 6 to 10; because they must never show up, every
    // expected id list stays within 1 to 5.
    addIncome(t.db(), QStringLiteral("别的账簿"));   // never listed
    const ListDescriptor& d = *resultListDescriptor(QStringLiteral("TfrmP_In"));

    struct Case {
        const char* name;
        std::function<void(ListFilterValues&)> set;
        std::function<bool(const Income&)> keep;
    };
    const QList<Case> cases = {
        {"nothing ticked", [](ListFilterValues&) {}, [](const Income&) { return true; }},
        {"dates", [](ListFilterValues& v) { v.dateTicked = true; },
         [](const Income& r) { return r.date >= "2024-03-01" && r.date <= "2024-04-30"; }},
        {"category", [](ListFilterValues& v) { v.names[0] = QStringLiteral("工资"); }, [](const Income& r) { return r.name == "工资"; }},
        {"account", [](ListFilterValues& v) { v.names[1] = QStringLiteral("现金"); }, [](const Income& r) { return r.account == "现金"; }},
        {"member", [](ListFilterValues& v) { v.names[2] = QStringLiteral("妈妈"); }, [](const Income& r) { return r.member == "妈妈"; }},
        {"remark with quote and percent", [](ListFilterValues& v) { v.remark = QStringLiteral("'s 50%"); },
         [](const Income& r) { return r.remark.contains("'s 50%"); }},
        {"underscore is no wildcard", [](ListFilterValues& v) { v.remark = QStringLiteral("_"); },
         [](const Income& r) { return r.remark.contains("_"); }},
        {"empty remark matches every remark", [](ListFilterValues& v) { v.remark = QString(); }, [](const Income&) { return true; }},
        {"quote in a name matches nothing", [](ListFilterValues& v) { v.names[0] = QStringLiteral("工资' OR '1'='1"); },
         [](const Income&) { return false; }},
        {"combined", [](ListFilterValues& v) {
             v.dateTicked = true;
             v.names[0] = QStringLiteral("工资");
             v.names[2] = QStringLiteral("爸爸");
         },
         [](const Income& r) { return r.date <= "2024-04-30" && r.name == "工资" && r.member == "爸爸"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh copy of the baseline, so one case's boxes do not carry
        // over into the next.
        ListFilterValues v = values(d);
        c.set(v);
        const ListFilter f(d, kBook, v);
        QList<qint64> expected;
        qint64 sum = 0;
        for (int i = 0; i < kIncome.size(); ++i)
            if (c.keep(kIncome[i])) {
                // Ids are 1-based, so the i-th income row has id i + 1.
                expected << i + 1;
                sum += kIncome[i].cents;
            }
        QList<qint64> ids = listedIds(t.db(), f);
        EXPECT_EQ(ids, expected);   // by date ascending, which is the insertion order here
        const ListTotals totals = f.totals(t.db());
        EXPECT_EQ(totals.count, expected.size());
        ASSERT_EQ(totals.sums.size(), 1);
        // An empty list has no sum at all rather than a zero sum, as in the "quote in a name
        // matches nothing" case.
        if (expected.isEmpty())
            EXPECT_FALSE(totals.sums[0]);
        else
            EXPECT_EQ(totals.sums[0]->saturated().cents(), sum);
        // The print query is wrapped as a subquery and counted with the same parameters, so the
        // print and the list must agree on which rows they hold.
        EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT count(*) FROM (%1) AS listed").arg(f.printSql()), f.printParams()).toLongLong(),
                  expected.size());
        // The print's summary, summed by the engine: the same count and amount.
        const ListTotals printed = f.printTotals(t.db());
        EXPECT_EQ(printed.count, expected.size());
        // The print's sums can come as several entries; empty ones are skipped and the rest are
        // added up.
        qint64 printedSum = 0;
        for (const std::optional<MoneyTotal>& s : printed.sums)
            if (s)
                printedSum += s->saturated().cents();
        EXPECT_EQ(printedSum, sum);
    }
}

TEST(ListFilter, SortItemsAndDirection)
{
    TestDatabase t;
    addIncome(t.db());
    const ListDescriptor& d = *resultListDescriptor(QStringLiteral("TfrmP_In"));
    ListFilterValues v = values(d);
    v.sortItem = 2;   // 金额
    v.descending = true;
    // Amounts of 5000, 1200.50, 5000, 12.34 and 300 sorted high to low put the two 5000 rows first
    // (3 ahead of 1), then 2, 5 and 4. The date box is unticked, so the May row 5 is listed.
    EXPECT_EQ(listedIds(t.db(), ListFilter(d, kBook, v)), (QList<qint64>{3, 1, 2, 5, 4}));
    // The transfer list has no sort group: newest first.
    const ListDescriptor& a = *resultListDescriptor(QStringLiteral("TfrmP_A"));
    // Booked out of date order so that only sorting can match: ids 1, 2 and 3 carry January 2,
    // March 1 and February 1, and newest first gives 2, 3, 1.
    for (const char* date : {"2024-01-02", "2024-03-01", "2024-02-01"})
        writeOnce(t.db(), QStringLiteral("INSERT INTO ChangeT(BName, CDate, OldN, NewN, CMoney) VALUES(?,?,'现金','银行卡',100)"),
                   {kBook, QString::fromLatin1(date)});
    EXPECT_EQ(listedIds(t.db(), ListFilter(a, kBook, values(a))), (QList<qint64>{2, 3, 1}));
}

TEST(ListFilter, RecordListsJoinTheirParentsAndTotalGains)
{
    TestDatabase t;
    Database& db = t.db();
    writeOnce(db, QStringLiteral("INSERT INTO Borrow(BName, BDate, BPro, BMoney) VALUES(?, '2024-03-01', '老王', 100000)"), {kBook});
    writeOnce(db, QStringLiteral("INSERT INTO BorrowR(BID, BName, RDate, RMoney) VALUES(1, ?, '2024-03-05', 20000)"), {kBook});
    // This repayment points at borrowing 99, which does not exist; with the name box set to the
    // lender of borrowing 1, only repayment 1 is listed and only its 20000 cents are summed.
    writeOnce(db, QStringLiteral("INSERT INTO BorrowR(BID, BName, RDate, RMoney) VALUES(99, ?, '2024-03-06', 30000)"), {kBook});
    const ListDescriptor& br = *resultListDescriptor(QStringLiteral("TfrmBR_Q"));
    ListFilterValues v = values(br);
    v.names[0] = QStringLiteral("老王");
    const ListFilter f(br, kBook, v);
    EXPECT_EQ(listedIds(db, f), QList<qint64>{1});
    EXPECT_EQ(f.totals(db).sums[0]->saturated().cents(), 20000);

    writeOnce(db, QStringLiteral("INSERT INTO TTable(BName, TDate, TName, TMoney) VALUES(?, '2024-03-01', '股票', 100000)"), {kBook});
    writeOnce(db, QStringLiteral("INSERT INTO TTableR(TID, BName, RDate, RMoney, SMoney) VALUES(1, ?, '2024-03-05', 50000, 3000)"), {kBook});
    writeOnce(db, QStringLiteral("INSERT INTO TTableR(TID, BName, RDate, RMoney, SMoney) VALUES(1, ?, '2024-03-06', 50000, -5000)"), {kBook});
    const ListDescriptor& tr = *resultListDescriptor(QStringLiteral("TfrmTR_Q"));
    // The total of this list sums the SMoney column, not the repaid amounts: 3000 plus -5000 gives
    // -2000 cents.
    const ListTotals totals = ListFilter(tr, kBook, values(tr)).totals(db);
    EXPECT_EQ(totals.count, 2);
    EXPECT_EQ(totals.sums[0]->saturated().cents(), -2000);
}

TEST(ListFilter, ExportWrittenAndReadBack)
{
    TestDatabase t;
    addIncome(t.db());
    const ListDescriptor& d = *resultListDescriptor(QStringLiteral("TfrmP_In"));
    ListFilterValues v = values(d);
    v.names[1] = QStringLiteral("现金");   // date box unticked: the title still carries the pickers
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.xlsx"));
    const ListExport::Outcome out = ListExport::write(t.db(), ListFilter(d, kBook, v), path);
    ASSERT_TRUE(out.ok()) << out.error.toStdString();
    EXPECT_EQ(out.sheets, 1);
    const std::optional<InspectedSheet> s = inspectXlsx(path);
    ASSERT_TRUE(s);
    // The cash filter keeps rows 1, 4 and 5 (May is included because the date box is unticked).
    // They fill sheet rows 3 to 5 under the title in row 1 and the header in row 2, and 5000 +
    // 12.34 + 300 gives 5312.34 in totals row 6, with the count 3 in B6.
    EXPECT_EQ(s->text("A1"), QStringLiteral("家庭账簿-收入表（2024-03-01至2024-04-30）"));
    EXPECT_EQ(s->merges, QStringList{QStringLiteral("A1:G1")});
    const QStringList header{"序号", "日期", "收入类别", "金额", "账户名称", "家庭成员", "备注"};
    for (int c = 0; c < header.size(); ++c)
        EXPECT_EQ(s->text(sheetColumnLetters(c + 1) + "2"), header[c]);
    EXPECT_EQ(s->text("C3"), QStringLiteral("工资"));
    EXPECT_EQ(s->text("D4"), QStringLiteral("12.34"));
    EXPECT_TRUE(s->isNumber("D4"));
    EXPECT_EQ(s->text("G5"), QStringLiteral("四月补发"));
    EXPECT_EQ(s->text("A6"), QStringLiteral("合计"));
    EXPECT_EQ(s->text("B6"), QStringLiteral("3"));
    EXPECT_EQ(s->text("D6"), QStringLiteral("5312.34"));
    // Expected widths of columns A to G; each stored width may differ from these by up to 0.72.
    const QList<double> widths{4, 10, 12, 10, 12, 12, 56};
    for (int c = 0; c < widths.size(); ++c)
        EXPECT_NEAR(s->widths.value(c + 1), widths[c], 0.72) << c;   // the stored width carries the padding
    EXPECT_EQ(s->orientation, QStringLiteral("landscape"));
    // Money cells are numbers shown with grouping and two decimals, the
    // totals too; other cells keep what typing gives them.
    for (const char* ref : {"D3", "D4", "D6"})
        EXPECT_EQ(s->style(QString::fromLatin1(ref)).numberFormat, QStringLiteral("#,##0.00")) << ref;
    EXPECT_EQ(s->style(QStringLiteral("E3")).numberFormat, QString());
    // Dates get a date format of their own.
    EXPECT_EQ(s->style(QStringLiteral("B3")).numberFormat, QStringLiteral("yyyy-mm-dd"));

    // A column grows to its largest figure: "1,378,994.63" and room either side.
    writeOnce(t.db(), QStringLiteral("INSERT INTO InTable(BName, IDate, IName, IMoney, AName) VALUES(?, '2024-03-09', '奖金', 137894463, '现金')"),
              {kBook});
    // Written to the same path, so the earlier workbook is replaced.
    ASSERT_TRUE(ListExport::write(t.db(), ListFilter(d, kBook, v), path).ok());
    const std::optional<InspectedSheet> wide = inspectXlsx(path);
    ASSERT_TRUE(wide);
    // The new amount of 137894463 cents prints with grouping as twelve characters; column D widens
    // from 10 to about 14 while column C stays at 12.
    EXPECT_NEAR(wide->widths.value(4), 14, 0.72);
    EXPECT_NEAR(wide->widths.value(3), 12, 0.72);

    // An account named by its card number is not clipped by the next column.
    const QString card = QStringLiteral("6222021234567890123");
    writeOnce(t.db(), QStringLiteral("INSERT INTO InTable(BName, IDate, IName, IMoney, AName) VALUES(?, '2024-03-10', '奖金', 100, ?)"),
              {kBook, card});
    ListFilterValues every = v;
    // Clearing the account box lists every account, so the row with the card number is included.
    every.names[1].reset();
    ASSERT_TRUE(ListExport::write(t.db(), ListFilter(d, kBook, every), path).ok());
    const std::optional<InspectedSheet> carded = inspectXlsx(path);
    ASSERT_TRUE(carded);
    // Column E is at least as wide as the card's 19 digits, while column F keeps its width of 12.
    EXPECT_GE(carded->widths.value(5), card.size());
    EXPECT_NEAR(carded->widths.value(6), 12, 0.72);
    EXPECT_TRUE(carded->fitToPage);

    // The journal's totals row: income and expense in columns 5 and 6, no count.
    writeOnce(t.db(), QStringLiteral("INSERT INTO UList(BName, theDate, AName, theIn, theOut) VALUES(?, '2024-03-01', '现金', 1000, 0)"), {kBook});
    writeOnce(t.db(), QStringLiteral("INSERT INTO UList(BName, theDate, AName, theIn, theOut) VALUES(?, '2024-03-02', '现金', 0, 250)"), {kBook});
    const ListFilter j(journalDescriptor(), kBook, values(journalDescriptor()));
    const QMap<int, QString> totals = j.exportTotals(j.totals(t.db()));
    // 1000 cents of income and 250 of expense show as 10 and 2.5, plain figures without trailing
    // zeros; key 1 holds the label, and no count column appears.
    EXPECT_EQ(totals, (QMap<int, QString>{{1, "合计"}, {5, "10"}, {6, "2.5"}}));
}

// A list longer than a sheet holds goes on over further sheets, each with the
// title and header, the totals on the last; read back by the import's reader,
// every record is there exactly once, in the list's order.  A small sheet
// stands in for the spreadsheet's 1,048,576 rows.
TEST(ListFilter, LongExportContinuesOnFurtherSheets)
{
    const struct { int records; int sheetRows; int sheets; } cases[] = {
        {23, 10, 4},   // 7 + 7 + 7 + 2 rows
        {21, 10, 3},   // the last sheet full: the totals take its last row
        {7, 10, 1},
        {0, 10, 1},    // an empty list: title, header and totals
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.records);
        TestDatabase t;
        // All the inserts go through one transaction and a single commit.
        Transaction tx(t.db());
        for (int i = 0; i < c.records; ++i)
            writeOnce(t.db(), QStringLiteral("INSERT INTO InTable(BName, IDate, IName, IMoney, AName, FName, Remark) "
                                             "VALUES(?, '2024-03-01', '工资', ?, '现金', '爸爸', ?)"),
                      {kBook, 100 + i, QStringLiteral("第%1笔").arg(i + 1)});
        tx.commit();
        const ListDescriptor& d = *resultListDescriptor(QStringLiteral("TfrmP_In"));
        ListFilterValues v = values(d);
        v.sortItem = -1;   // the order they were booked in
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("long.xlsx"));
        // The last argument lowers a sheet's row limit to c.sheetRows; the empty {} passes no
        // progress callback.
        const ListExport::Outcome out = ListExport::write(t.db(), ListFilter(d, kBook, v), path, {}, c.sheetRows);
        ASSERT_TRUE(out.ok()) << out.error.toStdString();
        EXPECT_EQ(out.sheets, c.sheets);

        QStringList remarks;
        for (int sheet = 1; sheet <= c.sheets; ++sheet) {
            // Sheets are looked up by the names Sheet1, Sheet2 and so on, one for each sheet the
            // export reports.
            const SheetReadResult r = XlsxReader::readSheet(path, QStringLiteral("Sheet%1").arg(sheet));
            ASSERT_TRUE(r.ok()) << sheet << r.error.toStdString();
            EXPECT_TRUE(r.table.titles.value(0).startsWith(QStringLiteral("家庭账簿-收入表")));
            ASSERT_FALSE(r.table.rows.isEmpty());
            EXPECT_EQ(r.table.rows[0].value(0), QStringLiteral("序号"));
            // The reader returns the title separately from the rows, so one is added back before
            // comparing with the sheet's row limit.
            EXPECT_LE(r.table.rows.size() + 1, c.sheetRows);
            for (qsizetype i = 1; i < r.table.rows.size(); ++i) {
                const QStringList& row = r.table.rows[i];
                if (row.value(0) == QStringLiteral("合计")) {
                    EXPECT_EQ(sheet, c.sheets) << "totals before the last sheet";
                    EXPECT_EQ(i, r.table.rows.size() - 1);
                    EXPECT_EQ(row.value(1), QString::number(c.records));
                    // Records carry 100 + i cents, so n of them sum to 100n + n(n-1)/2; for 23
                    // records that is 2300 + 253 = 2553 cents.
                    const qint64 cents = qint64(c.records) * 100 + qint64(c.records) * (c.records - 1) / 2;
                    // An empty list leaves the amount cell of its totals row blank.
                    EXPECT_EQ(row.value(3), c.records ? Money::fromCents(cents).toPlain() : QString());
                    continue;
                }
                // Column 0 numbers the records across sheets, so the first record on a later sheet
                // continues from the last one on the sheet before.
                EXPECT_EQ(row.value(0), QString::number(remarks.size() + 1));
                remarks << row.value(6);
            }
        }
        QStringList expected;
        for (int i = 0; i < c.records; ++i)
            expected << QStringLiteral("第%1笔").arg(i + 1);
        EXPECT_EQ(remarks, expected);
        // Nothing but the workbook is left in the folder.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("long.xlsx")});
    }
}

// A cancelled export leaves no file, and an existing file of that name stays.
TEST(ListFilter, CancelledExportLeavesNoFile)
{
    TestDatabase t;
    {
        Transaction tx(t.db());
        // 2000 records give the export enough work that the callback is called more than once
        // before it ends.
        for (int i = 0; i < 2000; ++i)
            writeOnce(t.db(), QStringLiteral("INSERT INTO InTable(BName, IDate, IName, IMoney, AName) VALUES(?, '2024-03-01', '工资', 100, '现金')"),
                      {kBook});
        tx.commit();
    }
    const ListDescriptor& d = *resultListDescriptor(QStringLiteral("TfrmP_In"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.xlsx"));
    int steps = 0;
    // Lets the first progress call pass and cancels on the second; steps must be reset before the
    // lambda is used again.
    const auto cancelSecond = [&](qint64, qint64) { return ++steps < 2; };
    ListExport::Outcome out = ListExport::write(t.db(), ListFilter(d, kBook, values(d)), path, cancelSecond);
    EXPECT_TRUE(out.cancelled);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());

    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("earlier");
    old.close();
    steps = 0;
    out = ListExport::write(t.db(), ListFilter(d, kBook, values(d)), path, cancelSecond);
    EXPECT_TRUE(out.cancelled);
    // The cancelled export neither replaced nor deleted the file already at its path, and it left
    // no other file beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("x.xlsx")});
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("earlier"));
}

TEST(ListFilter, PrintedListReadBackFromPdf)
{
    TestDatabase t;
    addIncome(t.db());
    const ListDescriptor& d = *resultListDescriptor(QStringLiteral("TfrmP_In"));
    const ListFilter f(d, kBook, values(d));
    QSqlQuery& q = t.db().run(f.printSql(), f.printParams());
    const ReportTable rows = reportTableFromQuery(q);
    // Releases the query's result set before the same database is queried again for the sums.
    q.finish();
    EXPECT_EQ(rows.rows.size(), kIncome.size());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("p.pdf"));
    // printSums queries the database again for the totals under the same filter.
    ASSERT_TRUE(writeListReportPdf(ListReportDocument(listReportTemplate(d), tableRows(rows), printSums(t.db(), f)), pdf));
    const QString text = pdfLayoutText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("家庭账簿收入报表"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("本页合计 5")));
    EXPECT_TRUE(text.contains(QStringLiteral("合计 5")));
    // With the date box unticked all five rows are printed, and 5000 + 1200.50 + 5000 + 12.34 +
    // 300 gives 11,512.84.
    EXPECT_TRUE(text.contains(QStringLiteral("11,512.84")));
}

namespace {

// Runs a list job to its end in this thread's event loop.
void waitFor(ListJob& job)
{
    QEventLoop loop;
    QObject::connect(&job, &ListJob::finished, &loop, &QEventLoop::quit);
    // The signal is connected before running() is checked, and the loop is skipped when the job is
    // no longer running, so the call does not wait on a job that has stopped.
    if (job.running())
        loop.exec();
}

qint64 incomeCount(Database& db)
{
    // Counts only kBook rows, through whichever connection it is given, so the snapshot and the
    // main connection can be compared.
    return db.scalar(QStringLiteral("SELECT count(*) FROM InTable WHERE BName=?"), {kBook}).toLongLong();
}

} // namespace

// An export reads one moment of the book: another program that books
// between its first and its second read is not seen by either (on a server
// it commits meanwhile; a data file keeps it waiting until the export ends).
TEST(ListFilter, ExportReadsTheBookAsItWasWhenItStarted)
{
    TestDatabase t;
    addIncome(t.db());
    // The other writer opens its own Database on this source, so its booking goes through a
    // separate connection.
    const QString source = t.path();
    std::atomic<bool> booked = false;
    std::thread other;
    qint64 first = -1, second = -1;
    ListJob job(t.db(), QStringLiteral("正在导出……"),
                [&](Database& snapshot, const ListExport::Step&) {
                    first = incomeCount(snapshot);
                    // The thread captures by reference and is joined only after the job has ended.
                    other = std::thread([&] {
                        Database db(source);
                        Transaction tx(db);
                        db.run(QStringLiteral("INSERT INTO InTable(BName, IDate, IName, IMoney, AName, FName, Remark) "
                                              "VALUES(?,'2024-03-02','工资',100,'现金','爸爸','')"),
                               {kBook});
                        tx.commit();
                        booked = true;
                    });
                    // A server lets the booking commit at once; a file holds it off.
                    QDeadlineTimer deadline(testServer().isEmpty() ? 300 : 10000);
                    while (!booked && !deadline.hasExpired())
                        QThread::msleep(5);
                    // Counted on the same snapshot after the booking has committed or the wait has
                    // ended, and this count must equal first.
                    second = incomeCount(snapshot);
                    return QString();
                },
                nullptr);
    job.start();
    waitFor(job);
    // On a data file the booking can only finish once the export's read has ended, so the join
    // comes after waitFor.
    other.join();
    EXPECT_EQ(first, qint64(kIncome.size()));
    EXPECT_EQ(second, first);
    EXPECT_TRUE(booked);
    // Through the main connection the booking is visible: one row more than the export saw.
    EXPECT_EQ(incomeCount(t.db()), qint64(kIncome.size()) + 1);
}

// A prepared print keeps the rows it summed while its preview is open, and
// keeps no one from booking meanwhile.
TEST(ListFilter, PrintPagesShowTheMomentOfTheirSums)
{
    TestDatabase t;
    addIncome(t.db());
    const ListDescriptor& d = *resultListDescriptor(QStringLiteral("TfrmP_In"));
    const ListFilter f(d, kBook, values(d));
    // Shared with the preparing job, which fills in the sums while it runs.
    auto sums = std::make_shared<ReportTotals>();
    std::unique_ptr<ListJob> job(startPreparingPrint(t.db(), f, sums, nullptr));
    waitFor(*job);
    // printDocument takes the rows the job prepared before the job is destroyed on the next line.
    const ListReportDocument doc = printDocument(*job, f, *sums);
    // After this only doc holds the prepared rows, so the booking below checks that they keep no
    // lock on the database.
    job.reset();
    const QList<qint64> before = listedIds(t.db(), f);
    {
        // Another program books while the preview is open: a lock still held
        // would make it wait and fail.
        Database other(t.path());
        // Keeps the wait on a locked database short, so a lock still held makes the commit throw
        // instead of hanging.
        other.setBusyWait(300);
        Transaction tx(other);
        other.run(QStringLiteral("INSERT INTO InTable(BName, IDate, IName, IMoney, AName, FName, Remark) "
                                 "VALUES(?,'2024-03-01','工资',100,'现金','爸爸','')"),
                  {kBook});
        ASSERT_NO_THROW(tx.commit());
    }
    ASSERT_EQ(listedIds(t.db(), f).size(), before.size() + 1);
    const ReportRows& rows = *doc.rows;
    // The prepared rows still hold the count from before the booking, while the live list above
    // has grown by one.
    ASSERT_EQ(rows.count(), before.size());
    // The ID column is found by name among the prepared fields rather than assumed to be column 0.
    const int idColumn = int(rows.fields().indexOf(QStringLiteral("ID")));
    ASSERT_GE(idColumn, 0);
    QList<qint64> printed;
    // read(0, 10) asks for up to ten rows from the start, more than the five prepared, so every
    // row is compared.
    for (const QVariantList& row : rows.read(0, 10))
        printed << row.value(idColumn).toLongLong();
    EXPECT_EQ(printed, before);
}
