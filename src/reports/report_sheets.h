#pragma once
// The exported sheets of the reports, made from the report engine's results.
// The windows export them and account-tool writes them (or prints their
// cells as text), so every output of a report holds the same figures.

#include "reports/report_service.h"
#include "output/sheet_doc.h"

namespace ReportSheets {

SheetDoc periodSheet(const QString& book, const PeriodReport& report);

// `grouping` names the group column titles; the dates go into the title.
SheetDoc statisticsSheet(const QString& book, const StatisticsReport& report, int grouping, const QDate& from,
                         const QDate& to, const std::vector<AccountBalanceRow>& accounts);

SheetDoc debtsSheet(const QString& book, const DebtsReport& report, const QDate& from, const QDate& to);

SheetDoc analysisSheet(const QString& book, EntryKind side, const GroupedRows& report);

SheetDoc accountQuerySheet(const QString& book, const AccountQueryResult& report);

SheetDoc crossTableSheet(const QString& book, const CrossTableInfo& info, const CrossTableReport& report);

// The cells of a sheet row by row (title row included), for text output:
// the values as written, or with asShown a percentage as the sheet shows it
// ("3.21%" for 0.0321428).
QList<QStringList> sheetRows(const SheetDoc& doc, bool asShown = false);

// The sheet as CSV, one line per row ending in "\n".  A text cell that a
// spreadsheet would take for a formula (it begins with = + - @, a tab or a
// carriage return) gets a leading apostrophe; numbers stay numbers.
QString csvText(const SheetDoc& doc);

} // namespace ReportSheets
