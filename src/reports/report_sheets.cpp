/*
 * Builds each report's SheetDoc from the report engine's results, and turns a finished sheet into
 * text rows or CSV. The period, analysis, account and cross-table sheets fill a SheetLayouts
 * ListSheet or CrossTable, let SheetLayouts lay it out, and then rewrite a few cells. The
 * statistics and debts sheets place their titles, blocks and cells directly by row and column.
 * Every builder marks its amount columns with SheetExport::setMoney as its last step, after all
 * rows exist, because the range runs to doc.lastRow(). sheetRows and csvText both read the
 * finished cells through rowsOf and differ only in how a cell becomes text.
 */
#include "reports/report_sheets.h"

#include "output/sheet_export.h"
#include "output/sheet_layouts.h"

#include <algorithm>
#include <functional>

namespace ReportSheets {

namespace {

// Counts become plain decimal text with no digit grouping, so 1234 becomes "1234".
QString count(qint64 n)
{
    return QString::number(n);
}

// A side with no total gets an empty total cell instead of a zero.
QString totalText(const GroupedRows& g)
{
    return g.total ? g.total->toPlain() : QString();
}

} // namespace

SheetDoc periodSheet(const QString& book, const PeriodReport& report)
{
    // The report kind selects the word appended to the book name in the title and the heading of
    // the period column.
    const PeriodReportInfo& info = periodReportInfo(report.kind);
    SheetLayouts::ListSheet s;
    s.title = book + info.exportWord;
    s.widths = {4, 8, 10, 10, 10, 10, 10, 11};
    s.headers = {QStringLiteral("序号"), info.periodTitle, QStringLiteral("收入金额"), QStringLiteral("收入笔数"),
                 QStringLiteral("支出金额"), QStringLiteral("支出笔数"), QStringLiteral("结余金额"),
                 QStringLiteral("支出占收入")};
    // Each row gives seven values for the eight headers, starting with the period; the serial
    // column is not among them.
    for (const PeriodRow& r : report.rows)
        s.rows << QStringList{r.period, r.income.toPlain(), count(r.incomeCount), r.expense.toPlain(),
                              count(r.expenseCount), r.balance().toPlain(), ratioText(r.ratio())};
    // Totals are keyed by 1-based column: 3 income, 4 income count, 5 expense, 6 expense count, 7
    // balance. The ratio column has no total.
    s.totals = QMap<int, QString>{{3, report.incomeTotal.toPlain()}, {4, count(report.incomeCount)},
                                  {5, report.expenseTotal.toPlain()}, {6, count(report.expenseCount)},
                                  {7, report.balanceTotal().toPlain()}};
    s.page = SheetPageSetup::bottomMarginAndFooter();
    SheetDoc doc = SheetLayouts::listSheet(s);
    // A month stays the text it is; the share is the exact ratio, shown as a percentage.
    for (int row = 3; row < 3 + int(report.rows.size()); ++row) {
        // Data rows start at row 3, below the title and the headers, so sheet row 5 is
        // report.rows[2].
        const PeriodRow& r = report.rows[size_t(row - 3)];
        doc.setPlainText(row, 2, r.period);
        // This replaces the ratio text from the row list with a number cell, so 0.25 shows as
        // 25.00%.
        doc.setNumber(row, 8, r.ratio(), QStringLiteral("0.00%"));
    }
    // Income, expense and balance amounts (columns 3, 5, 7) are formatted from the first data row
    // through the totals row.
    for (int column : {3, 5, 7})
        SheetExport::setMoney(doc, SheetRange::rows(3, doc.lastRow(), column, column));
    return doc;
}

SheetDoc statisticsSheet(const QString& book, const StatisticsReport& report, int grouping, const QDate& from,
                         const QDate& to, const std::vector<AccountBalanceRow>& accounts)
{
    // Grouping 0 is the by-category grouping, where income and expense have their own group-column
    // titles; every other grouping uses its single item title for both sides.
    const StatisticsGrouping& g = statisticsGroupings().at(size_t(grouping));
    const bool byCategory = grouping == 0;
    // There are five columns: serial, group, count, amount and share. Title and heading rows merge
    // across all five.
    const int last = 5;
    SheetDoc doc;
    doc.caption = book + QStringLiteral("-收支统计表");
    doc.page = SheetPageSetup::bottomMarginAndFooter();
    SheetLayouts::addTitle(doc, doc.caption + SheetLayouts::rangeText(from, to), last);
    doc.setColumnWidths({4, 40, 10, 10, 10});

    // Each group's share is its amount against the side's total; a missing total counts as zero.
    auto sideBlock = [&](const GroupedRows& side, const QString& title) {
        SheetLayouts::Block b;
        b.headers = {QStringLiteral("序号"), title, QStringLiteral("笔数"), QStringLiteral("金额"), QStringLiteral("所占比例")};
        const MoneyTotal whole = side.total.value_or(MoneyTotal());
        for (const GroupRow& r : side.rows)
            b.rows << QStringList{r.key, count(r.count), r.amount.toPlain(), shareText(r.amount, whole)};
        // Totals sit under the count (3) and the amount (4); the share column has none.
        b.totals = QMap<int, QString>{{3, count(side.count)}, {4, totalText(side)}};
        return b;
    };

    // Income: its heading is row 2 of the title.
    doc.merge(SheetRange::rows(2, 2, last));
    // Income's heading is written by hand on row 2, so its block begins at row 3. Each later block
    // starts one row below the row that the previous addBlock returned.
    doc.setPlainText(2, 1, QStringLiteral("收入"));
    int row = SheetLayouts::addBlock(doc, 3, last, sideBlock(report.income, byCategory ? g.incomeTitle : g.item));

    SheetLayouts::Block expense = sideBlock(report.expense, byCategory ? g.expenseTitle : g.item);
    // The expense heading travels inside the block, unlike income's.
    expense.heading = QStringLiteral("支出");
    row = SheetLayouts::addBlock(doc, row + 1, last, expense);

    // Balance block.
    const MoneyTotal in = report.income.total.value_or(MoneyTotal());
    const MoneyTotal out = report.expense.total.value_or(MoneyTotal());
    // The balance section has a heading row, then a caption row and a value row; the first three
    // columns of each are merged into one cell.
    ++row;
    doc.merge(SheetRange::rows(row, row, last));
    doc.setPlainText(row, 1, QStringLiteral("结余"));
    ++row;
    doc.merge(SheetRange::rows(row, row, 3));
    doc.merge(SheetRange::rows(row + 1, row + 1, 3));
    doc.setText(row, 4, QStringLiteral("收入减支出"));
    doc.setText(row, 5, QStringLiteral("支出占收入"));
    doc.setText(row + 1, 4, (in - out).toPlain());
    // With no income the share is written as "0", so shareText never gets a zero base here.
    doc.setText(row + 1, 5, in.isZero() ? QStringLiteral("0") : shareText(out, in));
    doc.setBorders(SheetRange::rows(row, row + 1, last));
    row += 2;

    // Accounts as of the end date.
    MoneyTotal sum;
    // The sum of all account balances is the base of each account's share and the block's only
    // total.
    for (const AccountBalanceRow& a : accounts)
        sum += a.balance;
    SheetLayouts::Block acc;
    acc.heading = QStringLiteral("账户");
    acc.headers = {QStringLiteral("序号"), QStringLiteral("账户名称"), QStringLiteral("家庭成员"),
                   QStringLiteral("账户余额"), QStringLiteral("所占比例")};
    // The name cell joins the account type and the account name with two spaces.
    for (const AccountBalanceRow& a : accounts)
        acc.rows << QStringList{a.type + QStringLiteral("  ") + a.account, a.member, a.balance.toPlain(),
                                shareText(a.balance, sum)};
    acc.totals = QMap<int, QString>{{4, sum.toPlain()}};
    SheetLayouts::addBlock(doc, row + 1, last, acc);
    // Every amount of every block is in column 4.
    SheetExport::setMoney(doc, SheetRange::rows(3, doc.lastRow(), 4, 4));
    return doc;
}

SheetDoc debtsSheet(const QString& book, const DebtsReport& report, const QDate& from, const QDate& to)
{
    // There are eight columns: creditors in 1 to 4 and debtors in 5 to 8, side by side on shared
    // rows.
    const int last = 8;
    SheetDoc doc;
    doc.caption = book + QStringLiteral("-债务债权统计表");
    doc.page = SheetPageSetup::bottomMarginAndFooter();
    SheetLayouts::addTitle(doc, doc.caption + SheetLayouts::rangeText(from, to), last);
    doc.setFont(SheetRange::rows(1, 2, last), std::nullopt, std::nullopt, true);
    doc.setColumnWidths({4, 15, 6, 10, 4, 15, 6, 10});
    const QStringList headers = {QStringLiteral("序号"), QStringLiteral("债权人"), QStringLiteral("笔数"),
                                 QStringLiteral("未还金额"), QStringLiteral("序号"), QStringLiteral("债务人"),
                                 QStringLiteral("笔数"), QStringLiteral("未收金额")};
    for (int c = 0; c < headers.size(); ++c)
        doc.setText(2, c + 1, headers[c]);
    // Writes one side's groups from row 3 down. The serial is the row minus 2, so the first group
    // is numbered 1.
    auto side = [&](const GroupedRows& g, int firstColumn) {
        int row = 3;
        for (const GroupRow& r : g.rows) {
            doc.setText(row, firstColumn, count(row - 2));
            doc.setText(row, firstColumn + 1, r.key);
            doc.setText(row, firstColumn + 2, count(r.count));
            doc.setText(row, firstColumn + 3, r.amount.toPlain());
            ++row;
        }
    };
    side(report.debts, 1);
    side(report.claims, 5);
    // The totals row follows the longer side. With 4 debt groups and 2 claim groups it is row 7,
    // and the claim cells in rows 5 and 6 stay empty.
    const int totals = 3 + int(std::max(report.debts.rows.size(), report.claims.rows.size()));
    doc.setText(totals, 1, QStringLiteral("合计"));
    // Under the names goes the number of groups; under 笔数 goes the number of records.
    doc.setText(totals, 2, count(qint64(report.debts.rows.size())));
    doc.setText(totals, 3, count(report.debts.count));
    doc.setText(totals, 4, totalText(report.debts));
    doc.setText(totals, 6, count(qint64(report.claims.rows.size())));
    doc.setText(totals, 7, count(report.claims.count));
    doc.setText(totals, 8, totalText(report.claims));
    // Borders run from the header row through the totals row across all eight columns.
    doc.setBorders(SheetRange::rows(2, totals, last));
    for (int column : {4, 8})
        SheetExport::setMoney(doc, SheetRange::rows(3, totals, column, column));
    return doc;
}

SheetDoc analysisSheet(const QString& book, EntryKind side, const GroupedRows& report)
{
    SheetLayouts::ListSheet s;
    s.title = book + QStringLiteral("-") + entryKindWord(side) + QStringLiteral("分析表");
    s.plain = true;
    s.headers = {QStringLiteral("序号"), QStringLiteral("统计的项"), QStringLiteral("金额")};
    // Each row gives only the key and the amount; the serial column is not among them.
    for (const GroupRow& r : report.rows)
        s.rows << QStringList{r.key, r.amount.toPlain()};
    // The group count goes under the item column and the total under the amount.
    s.totals = QMap<int, QString>{{2, count(qint64(report.rows.size()))}, {3, totalText(report)}};
    s.page = SheetPageSetup::bottomMarginAndFooter();
    SheetDoc doc = SheetLayouts::listSheet(s);
    // Keys are rewritten as plain text in column 2, data rows starting at 3.
    for (int row = 3; row < 3 + int(report.rows.size()); ++row)
        doc.setPlainText(row, 2, report.rows[size_t(row - 3)].key);
    SheetExport::setMoney(doc, SheetRange::rows(3, doc.lastRow(), 3, 3));
    return doc;
}

SheetDoc accountQuerySheet(const QString& book, const AccountQueryResult& report)
{
    SheetLayouts::ListSheet s;
    s.title = book + QStringLiteral("-账户表");
    s.widths = {4, 10, 12, 14, 10, 20};
    s.headers = {QStringLiteral("序号"), QStringLiteral("账户分类"), QStringLiteral("家庭成员"),
                 QStringLiteral("账户名称"), QStringLiteral("账户余额"), QStringLiteral("备注")};
    for (const AccountQueryRow& r : report.rows)
        s.rows << QStringList{r.type, r.member, r.account, r.balance.toPlain(), r.remark};
    s.totals = QMap<int, QString>{{2, count(qint64(report.rows.size()))}, {5, report.total.toPlain()}};
    s.page = SheetPageSetup::portraitStandard();
    SheetDoc doc = SheetLayouts::listSheet(s);
    SheetExport::setMoney(doc, SheetRange::rows(3, doc.lastRow(), 5, 5));
    return doc;
}

SheetDoc crossTableSheet(const QString& book, const CrossTableInfo& info, const CrossTableReport& report)
{
    SheetLayouts::CrossTable t;
    t.title = book + QStringLiteral("-") + info.name;
    t.groups = report.groups;
    t.months = report.months;
    // t.values receives the report's cells row by row, each amount turned into plain text in its
    // original order.
    for (const auto& row : report.cells) {
        QStringList texts;
        for (const MoneyTotal& v : row)
            texts << v.toPlain();
        t.values << texts;
    }
    for (const MoneyTotal& v : report.monthTotals)
        t.monthTotals << v.toPlain();
    for (const MoneyTotal& v : report.groupTotals)
        t.groupTotals << v.toPlain();
    t.grandTotal = report.grandTotal.toPlain();
    SheetDoc doc = SheetLayouts::crossTableSheet(t);
    // Every cell right of the month, totals included, is an amount.
    SheetExport::setMoney(doc, SheetRange::rows(3, doc.lastRow(), int(t.groups.size()) + 3, 3));
    return doc;
}

namespace {

// The cells of every row through `text`, trailing empty cells dropped.
QList<QStringList> rowsOf(const SheetDoc& doc, const std::function<QString(const SheetDoc::Cell&)>& text)
{
    // lastColumn is the largest column of any cell. Every row is read that wide before its
    // trailing empty cells are trimmed.
    int lastColumn = 0;
    for (auto it = doc.cells().constBegin(); it != doc.cells().constEnd(); ++it)
        lastColumn = std::max(lastColumn, it.key().second);
    QList<QStringList> rows;
    // Rows start at 1, so the title row is included.
    for (int r = 1; r <= doc.lastRow(); ++r) {
        QStringList row;
        for (int c = 1; c <= lastColumn; ++c) {
            const SheetDoc::Cell* cell = doc.cell(r, c);
            row << (cell ? text(*cell) : QString());
        }
        // Rows may differ in length, and a row without cells becomes an empty list, which csvText
        // writes as a bare line break.
        while (!row.isEmpty() && row.last().isEmpty())
            row.removeLast();
        rows << row;
    }
    return rows;
}

} // namespace

QList<QStringList> sheetRows(const SheetDoc& doc, bool asShown)
{
    return rowsOf(doc, [asShown](const SheetDoc::Cell& cell) {
        // Only number cells whose format ends in % are re-rendered; all other cells, money
        // included, give their stored text.
        if (asShown && cell.kind == SheetDoc::Cell::Kind::Number && cell.numberFormat.endsWith(QLatin1Char('%')))
            return percentText(cell.number);
        return cell.text;
    });
}

QString csvText(const SheetDoc& doc)
{
    // These are the leading characters that make a spreadsheet read text as a formula. Only Text
    // cells are guarded, so a Number cell holding -5 stays -5.
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    QString out;
    for (const QStringList& row : rowsOf(doc, [](const SheetDoc::Cell& cell) {
             QString text = cell.text;
             // For example, the text "=A1" is written as '=A1.
             if (cell.kind == SheetDoc::Cell::Kind::Text && !text.isEmpty() && formulaStarts.contains(text.front()))
                 text.prepend(u'\'');
             // A cell with a comma, quote or line break is quoted, and its inner quotes are
             // doubled: a,"b" becomes "a,""b""".
             if (text.contains(u',') || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r'))
                 text = QStringLiteral("\"") + text.replace(u'"', QStringLiteral("\"\"")) + QStringLiteral("\"");
             return text;
         }))
        out += row.join(u',') + u'\n';
    return out;
}

} // namespace ReportSheets
