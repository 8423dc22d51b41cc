#pragma once
// Reading the worksheet of an import file, whatever its format: .xlsx
// (a zip package) or the 97-2003 .xls (a compound document). The format is
// told by the file's content, not by its name.
//
// .xls files are read by FreeXL, which can crash on some damaged files; they
// are therefore read in a helper process ("account-tool xls-sheet"), and a
// helper that crashes, fails or takes too long means a damaged file.

#include "import/sheet_table.h"

namespace SpreadsheetReader {

// An empty sheetName reads the workbook's first worksheet.
SheetReadResult readSheet(const QString& path, const QString& sheetName, SheetDates dates = SheetDates::DayOnly);

// The worksheet named "Sheet1", wherever it stands among the sheets.
inline SheetReadResult readSheet1(const QString& path)
{
    return readSheet(path, QStringLiteral("Sheet1"));
}

// The first worksheet, whatever its name (bills of banks and payment apps).
inline SheetReadResult readFirstSheet(const QString& path, SheetDates dates = SheetDates::DayOnly)
{
    return readSheet(path, QString(), dates);
}

// The program that reads .xls files. By default account-tool next to the
// running program.
void setXlsHelper(const QString& program);
QString xlsHelper();

// How long the helper may take before it is stopped (60 s by default).
void setXlsTimeout(int milliseconds);

} // namespace SpreadsheetReader
