// The report windows run once each by clicks on a small book: the monthly and
// yearly reports with their print and export, the statistics tables, the
// analysis charts, the account query (also from a dashboard picture) and a
// monthly category workbook.  Exports are read back from the written files.

#include "support/window_helpers.h"

#include "reports/account_query_window.h"
#include "reports/analysis_window.h"
#include "reports/cross_table_window.h"
#include "reports/pdf_text.h"
#include "reports/period_report_window.h"
#include "reports/sheet_xlsx_contents.h"
#include "reports/statistics_window.h"
#include "ui/list_report.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPieSeries>
#include "ui/list_report_preview.h"
#include <QPushButton>
#include <QTableView>
#include <QValueAxis>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>

namespace {

// Book name that every fixture row and every expected title uses; exports title their sheets with
// it, as in 家庭账簿-收支月报表.
const QString kBook = QStringLiteral("家庭账簿");

// Fixture book with one family member, one cash account and a fixed day, so each report's default
// range and totals are known in advance. Amounts are stored in hundredths: 500000 is shown as
// 5,000.00.
struct ReportFixture : WindowFixture {
    ReportFixture()
    {
        // Fixes today at 2025-03-15; the month report's default range 2024-04-01 to 2025-03-31 and
        // the statistics end date 2025-03-15 both follow from it.
        t.state().TodayText = QStringLiteral("2025-03-15");
        {
            // The member must exist before the account that names it, and both land in one
            // committed transaction.
            Transaction tx(t.db());
            t.dm().NewFamily(QStringLiteral("爸爸"));
            t.dm().NewAccount(QStringLiteral("现金"), QStringLiteral("爸爸"));
            tx.commit();
        }
        const QString in = QStringLiteral("INSERT INTO InTable(BName,IDate,IName,IMoney,AName,FName) VALUES(?,?,?,?,?,?)");
        const QString out = QStringLiteral("INSERT INTO OutTable(BName,ODate,OName,OMoney,AName,FName) VALUES(?,?,?,?,?,?)");
        // Income of 5,000.00 in January and 1,000.00 in March, expenses of 123.45 and 5.00 in
        // March: March's balance is 1,000.00 − 128.45 = 871.55 and the whole range holds 6,000.00
        // of income.
        writeOnce(db(), in, {kBook, QStringLiteral("2025-01-05"), QStringLiteral("工资"), 500000, QStringLiteral("现金"), QStringLiteral("爸爸")});
        writeOnce(db(), in, {kBook, QStringLiteral("2025-03-01"), QStringLiteral("奖金"), 100000, QStringLiteral("现金"), QStringLiteral("爸爸")});
        writeOnce(db(), out, {kBook, QStringLiteral("2025-03-02"), QStringLiteral("餐饮"), 12345, QStringLiteral("现金"), QStringLiteral("爸爸")});
        writeOnce(db(), out, {kBook, QStringLiteral("2025-03-03"), QStringLiteral("交通"), 500, QStringLiteral("现金"), QStringLiteral("爸爸")});
        // One debt of 300.00, the only row the debt statistics will list.
        writeOnce(db(), QStringLiteral("INSERT INTO Borrow(BName,BDate,BPro,BMoney) VALUES(?,?,?,?)"),
                 {kBook, QStringLiteral("2025-03-01"), QStringLiteral("张三"), 30000});
    }

    // The next export's save dialog chooses a fresh file of `out`.
    void saveNext() { messages.answerSave(out.filePath(QStringLiteral("export%1.xlsx").arg(++saved))); }

    // Directory the scripted save answers point into; it is removed together with the fixture.
    QTemporaryDir out;
    // Count of answered saves; it is incremented before naming, so the first export is
    // export1.xlsx.
    int saved = 0;

    // The sheet the last export opened.
    std::optional<InspectedSheet> lastSheet()
    {
        // Nothing opened yet: callers' QVERIFY(sheet) then fails rather than reading any file.
        if (desktop.openedUrls.isEmpty())
            return std::nullopt;
        // Reads only the most recently opened file, so each export is checked against the file it
        // just wrote.
        return inspectXlsx(desktop.openedUrls.last().toLocalFile());
    }
};

// Text of one grid row as shown; a missing grid yields a single "<no grid>" cell, so the
// comparison fails with a readable value instead of dereferencing null.
QStringList gridRow(const QObject* w, const char* grid, int row)
{
    auto* view = child<QTableView>(w, grid);
    return view ? ReportControls::gridRow(view, row) : QStringList{QStringLiteral("<no grid>")};
}

// Row count of a grid's model, or -1 when the grid is missing, which no expected count equals, not
// even an empty grid's 0.
int gridRows(const QObject* w, const char* grid)
{
    auto* view = child<QTableView>(w, grid);
    return view ? view->model()->rowCount() : -1;
}

} // namespace

class ReportWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void periodReports();
    void statistics();
    void analysisCharts();
    void accountQuery();
    void crossTableWorkbook();
    void dashboardOpensAccountQuery();
};

void ReportWindowsTest::periodReports()
{
    ReportFixture f;
    PeriodReportWindow w(f.ctx, PeriodKind::Month);
    w.show();
    QCOMPARE(w.objectName(), QStringLiteral("TfrmSZ_M"));
    // The default range is the twelve whole months ending with today's month: from the first of
    // the month eleven months back to the last day of March.
    QCOMPARE(child<QDateEdit>(&w, "DateTimePicker1")->date(), QDate(2024, 4, 1));
    QCOMPARE(child<QDateEdit>(&w, "DateTimePicker2")->date(), QDate(2025, 3, 31));
    // Export and print stay disabled until a query has filled the grid.
    QVERIFY(!child<QPushButton>(&w, "BitBtn2")->isEnabled());
    QVERIFY(!child<QPushButton>(&w, "BitBtn4")->isEnabled());

    press(&w, "BitBtn1");
    QCOMPARE(gridRows(&w, "DBGrid1"), 12);   // the default range: twelve months up to this one
    QCOMPARE(gridRow(&w, "DBGrid1", 0).value(0), QStringLiteral("2024-04"));
    // March: income 1,000.00 in one entry, expense 123.45 + 5.00 = 128.45 in two, balance 871.55,
    // and 128.45 / 1,000.00 = 12.845% shown as 12.85%.
    QCOMPARE(gridRow(&w, "DBGrid1", 11),
             (QStringList{"2025-03", "1,000.00", "1", "128.45", "2", "871.55", "12.85%"}));
    // Months with no entries still get a row of zeros, so the count stays twelve.
    QCOMPARE(gridRow(&w, "DBGrid1", 10), (QStringList{"2025-02", "0.00", "0", "0.00", "0", "0.00", "0.00%"}));
    QCOMPARE(label(&w, "Label1"), QStringLiteral("数量：12"));
    // Totals span all twelve months: 5,000.00 + 1,000.00 income, and 6,000.00 − 128.45 = 5,871.55
    // balance.
    QCOMPARE(label(&w, "Label2"), QStringLiteral("收入合计：6,000.00"));
    QCOMPARE(label(&w, "Label5"), QStringLiteral("支出合计：128.45"));
    QCOMPARE(label(&w, "Label7"), QStringLiteral("结余合计：5,871.55"));

    // From later than to: the message, nothing changes.
    child<QDateEdit>(&w, "DateTimePicker1")->setDate(QDate(2025, 4, 1));
    press(&w, "BitBtn1");
    QCOMPARE(f.messages.last().text, QStringLiteral("日期选择错误，请重新选择！"));
    QCOMPARE(gridRows(&w, "DBGrid1"), 12);

    // The save answer is queued before pressing, since the export asks for its file name during
    // the press.
    f.saveNext();
    press(&w, "BitBtn2");
    auto sheet = f.lastSheet();
    QVERIFY(sheet);
    QCOMPARE(sheet->text(QStringLiteral("A1")), QStringLiteral("家庭账簿-收支月报表"));
    // Twelve month rows ending at row 14 start at row 3, so March is the last data row and the
    // total row follows at row 15.
    QCOMPARE(sheet->text(QStringLiteral("B14")), QStringLiteral("2025-03"));
    QCOMPARE(sheet->text(QStringLiteral("E14")), QStringLiteral("128.45"));
    // The share stays the ratio, shown by the spreadsheet as a percentage.
    QCOMPARE(sheet->text(QStringLiteral("H14")).toDouble(), 0.12845);
    // Either a custom 0.00% format or the spreadsheet's built-in format 10, which is the same
    // 0.00% pattern, is accepted.
    QVERIFY(QStringList({"0.00%", "builtin 10"}).contains(sheet->style(QStringLiteral("H14")).numberFormat));
    QCOMPARE(sheet->text(QStringLiteral("A15")), QStringLiteral("合计"));

    press(&w, "BitBtn4");
    // Print opens a preview as a child of the report; it is closed, and the PDF is written
    // directly from the window's own template and table.
    auto* preview = w.findChild<ListReportPreview*>();
    QVERIFY(preview);
    preview->close();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("month.pdf"));
    QVERIFY(writeListReportPdf(w.printTemplate(), w.printTable(), pdf));
    // The text read back is the printed text itself, line by line (only the
    // layout's spacing between columns is let go).
    const QString printed = pdfLayoutText(pdf);
    QStringList lines;
    // simplified() collapses the column gaps to single spaces and trims the ends, so each expected
    // line below matches by plain equality.
    for (const QString& line : printed.split(u'\n'))
        lines << line.simplified();
    // The total line repeats the month count 12, then the income and expense sums with their entry
    // counts 2 and 2.
    for (const QString& line : {QStringLiteral("收支月统计表"), QStringLiteral("序号 月份 收入金额 收入笔数 支出金额 支出笔数 结余"),
                                QStringLiteral("1 2024-04 0.00 0 0.00 0 0.00 0.00%"),
                                QStringLiteral("12 2025-03 1,000.00 1 128.45 2 871.55 12.85%"),
                                QStringLiteral("合计 12 6,000.00 2 128.45 2 5,871.55")})
        QVERIFY2(lines.contains(line), qPrintable(line + QStringLiteral(" not in:\n") + printed));

    // The year window counts from the first of January of last year, so 2024 and 2025 give two
    // rows.
    PeriodReportWindow y(f.ctx, PeriodKind::Year);
    QCOMPARE(child<QDateEdit>(&y, "DateTimePicker1")->date(), QDate(2024, 1, 1));
    press(&y, "BitBtn1");
    QCOMPARE(gridRows(&y, "DBGrid1"), 2);
    QCOMPARE(gridRow(&y, "DBGrid1", 1).value(0), QStringLiteral("2025"));
    // The first column's caption follows the period kind: 年份 here instead of a month caption.
    QCOMPARE(child<QTableView>(&y, "DBGrid1")->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("年份"));
}

void ReportWindowsTest::statistics()
{
    ReportFixture f;
    TfrmPage1 w(f.ctx);
    // Starting on 2025-01-01 takes in all four entries; the end date stays at today.
    child<QDateEdit>(&w, "DateTimePicker1")->setDate(QDate(2025, 1, 1));
    press(&w, "BitBtn1");
    // Each side is grouped by category and sorted by amount: 工资 5,000.00 leads the income grid, 餐饮
    // 123.45 the expense grid.
    QCOMPARE(gridRow(&w, "DBGrid1", 0), (QStringList{"工资", "1", "5,000.00"}));
    QCOMPARE(gridRow(&w, "DBGrid2", 0), (QStringList{"餐饮", "1", "123.45"}));
    QCOMPARE(label(&w, "Label3"), QStringLiteral("笔数：2"));
    QCOMPARE(label(&w, "Label7"), QStringLiteral("合计金额：128.45"));
    QCOMPARE(label(&w, "Label6"), QStringLiteral("合计金额：6,000.00"));

    auto* grouping = child<QComboBox>(&w, "ComboBox1");
    // Not editable, so only listed groupings can be chosen and findText picks an existing entry.
    QVERIFY(!grouping->isEditable());
    grouping->setCurrentIndex(grouping->findText(QStringLiteral("月份")));
    press(&w, "BitBtn1");
    // Grouped by month, income falls into January and March only; 5,000.00 puts January first.
    QCOMPARE(gridRows(&w, "DBGrid1"), 2);
    QCOMPARE(gridRow(&w, "DBGrid1", 0).value(0), QStringLiteral("2025-01"));   // amount descending

    f.saveNext();
    press(&w, "BitBtn2");
    auto sheet = f.lastSheet();
    QVERIFY(sheet);
    // The title carries the chosen start and today's date as the end.
    QCOMPARE(sheet->text(QStringLiteral("A1")), QStringLiteral("家庭账簿-收支统计表（2025-01-01至2025-03-15）"));
    QCOMPARE(sheet->text(QStringLiteral("B3")), QStringLiteral("月份"));
    QCOMPARE(sheet->text(QStringLiteral("E4")).toDouble(), 0.8333);   // typed as a percentage
    bool balanceCaption = false;
    // Shared-string cells hold an index into the workbook's string table, so the caption is looked
    // up there wherever it sits.
    for (const InspectedCell& c : sheet->cells)
        balanceCaption |= c.type == QLatin1String("s") && sheet->sharedStrings.value(c.value.toInt()) == QStringLiteral("收入减支出");
    QVERIFY(balanceCaption);

    TfrmPage2 debts(f.ctx);
    // The single borrowing shows as 张三 with one entry of 300.00, and the second grid has nothing
    // to list.
    press(&debts, "BitBtn1");
    QCOMPARE(gridRow(&debts, "DBGrid1", 0), (QStringList{"张三", "1", "300.00"}));
    QCOMPARE(gridRows(&debts, "DBGrid2"), 0);
    f.saveNext();
    press(&debts, "BitBtn2");
    sheet = f.lastSheet();
    QVERIFY(sheet);
    // One data row puts the total row at row 4, with 30000 hundredths written as the number 300.
    QCOMPARE(sheet->text(QStringLiteral("A4")), QStringLiteral("合计"));
    QCOMPARE(sheet->text(QStringLiteral("D4")), QStringLiteral("300"));
}

void ReportWindowsTest::analysisCharts()
{
    ReportFixture f;
    // Expense analysis starts grouped by month; switching to category gives two groups.
    AnalysisWindow w(f.ctx, EntryKind::Expense);
    w.show();
    QCOMPARE(w.objectName(), QStringLiteral("TfrmE_O"));
    auto* grouping = child<QComboBox>(&w, "ComboBox1");
    QCOMPARE(grouping->currentText(), QStringLiteral("月支出"));
    grouping->setCurrentIndex(grouping->findText(QStringLiteral("支出类别")));
    press(&w, "BitBtn1");
    QCOMPARE(gridRows(&w, "DBGrid1"), 2);
    QCOMPARE(label(&w, "Label2"), QStringLiteral("数量：2"));
    QCOMPARE(label(&w, "Label3"), QStringLiteral("合计金额：128.45"));
    // Chart 0 holds bars with one value per group and chart 2 the pie; chart 1's title is checked
    // below.
    auto* bars = qobject_cast<QBarSeries*>(w.chart(0)->chart()->series().value(0));
    QVERIFY(bars);
    QCOMPARE(bars->barSets().value(0)->count(), 2);
    auto* pie = qobject_cast<QPieSeries*>(w.chart(2)->chart()->series().value(0));
    QVERIFY(pie);
    QCOMPARE(pie->count(), 2);
    // Each slice names its group and share, in a colour of its own.
    QCOMPARE(pie->slices().value(0)->label(), QStringLiteral("餐饮 96.11%"));
    QCOMPARE(pie->slices().value(1)->label(), QStringLiteral("交通 3.89%"));
    QVERIFY(pie->slices().value(0)->isLabelVisible());
    QVERIFY(pie->slices().value(0)->color() != pie->slices().value(1)->color());
    QCOMPARE(w.chart(1)->chart()->title(), QStringLiteral("支出分析"));
    auto* y = qobject_cast<QValueAxis*>(w.chart(0)->chart()->axes(Qt::Vertical).value(0));
    QVERIFY(y);
    QCOMPARE(y->labelFormat(), QStringLiteral("%.0f"));   // "100", not "100.0"


    // Run again: the charts hold the new series only.
    press(&w, "BitBtn1");
    // Series from the earlier run are removed, not added to, so the pie chart still holds one.
    QCOMPARE(w.chart(2)->chart()->series().size(), 1);


    f.saveNext();
    press(&w, "BitBtn2");
    auto sheet = f.lastSheet();
    QVERIFY(sheet);
    QCOMPARE(sheet->text(QStringLiteral("A1")), QStringLiteral("家庭账簿-支出分析表"));
    // 128.45 is the sum of both categories, 123.45 + 5.00.
    QCOMPARE(sheet->text(QStringLiteral("C5")), QStringLiteral("128.45"));

    // Many months: the month labels stand up instead of being cut.
    for (const char* day : {"2024-10-01", "2024-11-01", "2024-12-01", "2025-01-01"})
        writeOnce(f.db(), QStringLiteral("INSERT INTO OutTable(BName,ODate,OName,OMoney,AName,FName) VALUES(?,?,?,?,?,?)"),
                  {kBook, QString::fromLatin1(day), QStringLiteral("餐饮"), 1000, QStringLiteral("现金"), QStringLiteral("爸爸")});
    // Back to months: the four new 10.00 entries make October 2024 the first category on the axis.
    grouping->setCurrentIndex(grouping->findText(QStringLiteral("月支出")));
    press(&w, "BitBtn1");
    auto* x = qobject_cast<QBarCategoryAxis*>(w.chart(0)->chart()->axes(Qt::Horizontal).value(0));
    QVERIFY(x);
    QCOMPARE(x->categories().value(0), QStringLiteral("2024-10"));
    // -90 turns the month labels vertical.
    QCOMPARE(x->labelsAngle(), -90);

    // Large figures on the value axis carry thousands separators, as read
    // from the chart drawn into a PDF.
    writeOnce(f.db(), QStringLiteral("INSERT INTO OutTable(BName,ODate,OName,OMoney,AName,FName) VALUES(?,?,?,?,?,?)"),
              {kBook, QStringLiteral("2024-03-01"), QStringLiteral("交通"), 123456700, QStringLiteral("现金"), QStringLiteral("爸爸")});
    // 123456700 hundredths is 1,234,567.00 on a March 2024 entry, which puts seven-digit figures
    // on the value axis.
    press(&w, "BitBtn1");
    // render() draws the widget at its current size, so the size is set before drawing.
    w.resize(1000, 700);
    QTemporaryDir drawn;
    const QString pdf = drawn.filePath(QStringLiteral("chart.pdf"));
    {
        QPdfWriter writer(pdf);
        QPainter painter(&writer);
        w.chart(0)->render(&painter);
    }
    const QString axis = pdfLayoutText(pdf);
    // At least one label has the form 1,234,567, and no run of five or more digits appears without
    // separators.
    QVERIFY2(axis.contains(QRegularExpression(QStringLiteral("\\b1,\\d{3},\\d{3}\\b"))), qPrintable(axis));
    QVERIFY2(!axis.contains(QRegularExpression(QStringLiteral("\\b\\d{5,}\\b"))), qPrintable(axis));
}

void ReportWindowsTest::accountQuery()
{
    ReportFixture f;
    {
        Transaction tx(f.db());
        // A second account, turned into a credit card by the raw update below; -5000 hundredths is
        // a balance of -50.00.
        f.t.dm().NewAccount(QStringLiteral("招行信用卡"), QStringLiteral("爸爸"));
        tx.commit();
    }
    writeOnce(f.db(), QStringLiteral("UPDATE SAccount SET theType='信用卡', AMoney=-5000 WHERE AName='招行信用卡'"));
    TfrmA_Q w(f.ctx);
    // Opened without a query, the window lists nothing.
    QCOMPARE(gridRows(&w, "DBGrid1"), 0);
    w.showAccountType(QStringLiteral("信用卡"));
    QCOMPARE(gridRows(&w, "DBGrid1"), 1);
    QCOMPARE(label(&w, "Label3"), QStringLiteral("账户余额：-50.00"));
    // Export remains disabled after showAccountType; it is pressed only after a query by BitBtn1.
    QVERIFY(!child<QPushButton>(&w, "BitBtn2")->isEnabled());
    // Unchecked, the query no longer keeps to one type, so both the cash account and the credit
    // card are listed.
    child<QCheckBox>(&w, "CheckBox1")->setChecked(false);
    press(&w, "BitBtn1");
    QCOMPARE(gridRows(&w, "DBGrid1"), 2);
    QCOMPARE(label(&w, "Label2"), QStringLiteral("账户记录：2"));
    f.saveNext();
    press(&w, "BitBtn2");
    auto sheet = f.lastSheet();
    QVERIFY(sheet);
    QCOMPARE(sheet->text(QStringLiteral("A1")), QStringLiteral("家庭账簿-账户表"));
    QCOMPARE(sheet->text(QStringLiteral("E5")), QStringLiteral("-50"));   // typed as a number
}

void ReportWindowsTest::crossTableWorkbook()
{
    ReportFixture f;
    // The menu item asks first; cancelled, it computes, writes and opens nothing.
    QVERIFY(!runCrossTableReport(f.ctx, crossTables()[0]));
    // The last message is the save request, whose proposed name is built from book, report and
    // grouping.
    QCOMPARE(f.messages.last().kind, ScriptedMessageService::Kind::SaveFile);
    QCOMPARE(QFileInfo(f.messages.last().proposed).fileName(), QStringLiteral("家庭账簿-收入月报表-按收入类别.xlsx"));
    QVERIFY(f.desktop.openedUrls.isEmpty());
    // Nothing was written into the answer directory.
    QVERIFY(QDir(f.out.path()).isEmpty());

    // The cancelled run queued no answer, so this first one names export1.xlsx.
    f.saveNext();
    QVERIFY(runCrossTableReport(f.ctx, crossTables()[0]));
    QCOMPARE(f.desktop.openedUrls.last().toLocalFile(), f.out.filePath(QStringLiteral("export1.xlsx")));
    auto sheet = f.lastSheet();
    QVERIFY(sheet);
    QCOMPARE(sheet->style(QStringLiteral("C3")).numberFormat, QStringLiteral("#,##0.00"));
    QCOMPARE(sheet->text(QStringLiteral("A1")), QStringLiteral("家庭账簿-收入月报表-按收入类别"));
    QCOMPARE(sheet->text(QStringLiteral("C2")), QStringLiteral("工资"));
    QCOMPARE(sheet->text(QStringLiteral("D2")), QStringLiteral("奖金"));   // GBK order puts 工资 (gong) before 奖金 (jiang)
    // January's 工资 5,000.00 is written as the number 5000; the 6000 below is the sum of both
    // incomes, 5000 + 1000.
    QCOMPARE(sheet->text(QStringLiteral("C3")), QStringLiteral("5000"));
    QCOMPARE(sheet->text(QStringLiteral("E5")), QStringLiteral("6000"));
}

void ReportWindowsTest::dashboardOpensAccountQuery()
{
    // Full program with a book whose accounts are written straight into its data file before
    // start.
    ProgramWindow p;
    p.addBook(kBook);
    {
        // The database handle is scoped to this block, so it is gone before the program opens the
        // file.
        Database db(p.dataFile());
        const QString acc = QStringLiteral("INSERT INTO SAccount(AName,BName,AMoney,theType,FName,theState) VALUES(?,?,?,?,?,?)");
        // Two credit cards, one of them 停用, and a 现金 wallet: the dashboard query must keep only
        // the enabled credit card.
        writeOnce(db, acc, {QStringLiteral("招行信用卡"), kBook, -5000, QStringLiteral("信用卡"), QStringLiteral("爸爸"), QStringLiteral("启用")});
        writeOnce(db, acc, {QStringLiteral("旧信用卡"), kBook, -100, QStringLiteral("信用卡"), QStringLiteral("爸爸"), QStringLiteral("停用")});
        writeOnce(db, acc, {QStringLiteral("钱包"), kBook, 800, QStringLiteral("现金"), QStringLiteral("爸爸"), QStringLiteral("启用")});
    }
    WindowTable windows = programWindows();
    // Every dialog entry creates nothing, so starting and running the program opens no dialog
    // window.
    for (WindowEntry& e : windows)
        if (e.kind == WindowKind::Dialog)
            e.create = [](AppContext&) -> QWidget* { return nullptr; };
    QVERIFY(p.start(windows));
    p.openBook(kBook);
    TfrmMain& main = *p.main;
    const RecordingDesktopService& desktop = p.desktop;
    auto* picture = main.findChild<QLabel*>(QStringLiteral("ImgCredit"));
    QVERIFY(picture);
    // Clicking the credit picture opens the account query filtered to type 信用卡; the 停用 card and
    // the cash wallet are left out.
    QTest::mouseClick(picture, Qt::LeftButton);
    auto* query = main.workingWindows().window(QStringLiteral("TfrmA_Q"));
    QVERIFY(query);
    QCOMPARE(gridRows(query, "DBGrid1"), 1);
    QCOMPARE(gridRow(query, "DBGrid1", 0).value(2), QStringLiteral("招行信用卡"));
    QVERIFY(child<QCheckBox>(query, "CheckBox1")->isChecked());
    QCOMPARE(child<QComboBox>(query, "ComboBox1")->currentText(), QStringLiteral("信用卡"));

    // Every report item of the menu opens its window.
    const struct { const char* action; const char* window; } items[] = {
        {"ActMonthReport", "TfrmSZ_M"}, {"ActYearReport", "TfrmSZ_Y"}, {"ActStats", "TfrmPage1"},
        {"ActDebtStats", "TfrmPage2"}, {"ActIncomeAnalysis", "TfrmE_I"}, {"ActExpenseAnalysis", "TfrmE_O"},
        {"ActAccountQuery", "TfrmA_Q"},
    };
    // Each action leaves exactly its own window open, so opening a report replaces the one before,
    // the query window included.
    for (const auto& item : items) {
        auto* a = main.findChild<QAction*>(QLatin1String(item.action));
        QVERIFY2(a, item.action);
        a->trigger();
        QCOMPARE(main.workingWindows().openNames(), QStringList{QLatin1String(item.window)});
    }
    QTemporaryDir out;
    const QString saved = out.filePath(QStringLiteral("分类月报.xlsx"));
    // The save answer is queued before the menu item runs, since it asks for the file name first.
    p.messages.answerSave(saved);
    main.findChild<QAction*>(QStringLiteral("N46"))->trigger();
    QVERIFY(!desktop.openedUrls.isEmpty());
    QCOMPARE(desktop.openedUrls.last().toLocalFile(), saved);
    // Searches all shown messages for the save request; its proposed name is the expense
    // counterpart of the income workbook's.
    const auto asked = std::find_if(p.messages.shown.cbegin(), p.messages.shown.cend(), [](const auto& m) {
        return m.kind == ScriptedMessageService::Kind::SaveFile;
    });
    QVERIFY(asked != p.messages.shown.cend());
    QCOMPARE(QFileInfo(asked->proposed).fileName(), QStringLiteral("家庭账簿-支出月报表-按支出类别.xlsx"));
}

QTEST_MAIN(ReportWindowsTest)
#include "report_windows_wtest.moc"
