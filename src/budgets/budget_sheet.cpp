/*
 * Builds the 预算执行表 document from a BudgetReport. A ListSheet gets the title, widths, headers, one
 * row per report row and the totals, and listSheet turns it into a document. The data rows are
 * then revisited to set plain-text cells, write the share used and apply the money format.
 */
#include "budgets/budget_sheet.h"

#include "output/sheet_export.h"
#include "output/sheet_layouts.h"

SheetDoc budgetSheet(const QString& book, const BudgetReport& report)
{
    SheetLayouts::ListSheet s;
    // With months 3 the title names the first month 至 the month two later; with months 1 it names
    // only the first month.
    const QDate last = report.from.addMonths(report.months - 1);
    s.title = book + QStringLiteral("-预算执行表（%1").arg(budgetMonthText(report.from)) +
              (report.months > 1 ? QStringLiteral("至") + budgetMonthText(last) : QString()) + QStringLiteral("）");
    s.widths = {4, 8, 14, 10, 14, 14, 14, 10};
    s.headers = {QStringLiteral("序号"), QStringLiteral("月份"), report.kind == EntryKind::Income ? QStringLiteral("收入类别") : QStringLiteral("支出类别"),
                 QStringLiteral("家庭成员"), QStringLiteral("预算金额"), QStringLiteral("实际金额"), QStringLiteral("差额"),
                 QStringLiteral("已用比例")};
    for (const BudgetReportRow& r : report.rows)
        s.rows << QStringList{r.month, r.category, budgetMemberCaption(r.member), r.budget.toPlain(), r.actual.toPlain(),
                              r.difference().toPlain(), QString()};
    s.totals = QMap<int, QString>{{5, report.budgetTotal.toPlain()}, {6, report.actualTotal.toPlain()},
                                  {7, (report.budgetTotal - report.actualTotal).toPlain()}};
    s.page = SheetPageSetup::bottomMarginAndFooter();
    SheetDoc doc = SheetLayouts::listSheet(s);
    // Data rows start at document row 3 in report order, so row 3 holds rows[0]. Column 8 gets
    // actual ÷ budget, e.g. 480 ÷ 600 stored as 0.8 and shown 80.00%, and stays empty when the
    // budget is 0, so there is no division by zero.
    for (int row = 3; row < 3 + int(report.rows.size()); ++row) {
        const BudgetReportRow& r = report.rows[size_t(row - 3)];
        doc.setPlainText(row, 2, r.month);
        doc.setPlainText(row, 3, r.category);
        doc.setPlainText(row, 4, budgetMemberCaption(r.member));
        if (r.budget > MoneyTotal())
            doc.setNumber(row, 8, r.actual.toDouble() / r.budget.toDouble(), QStringLiteral("0.00%"));
    }
    for (int column : {5, 6, 7})
        SheetExport::setMoney(doc, SheetRange::rows(3, doc.lastRow(), column, column));
    return doc;
}
