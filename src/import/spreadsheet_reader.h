#pragma once
// Reading the worksheet of an import file, whatever its format: .xlsx
// (a zip package) or the 97-2003 .xls (a compound document). The format is
// told by the file's content, not by its name.

#include "import/sheet_table.h"

namespace SpreadsheetReader {

SheetReadResult readSheet(const QString& path, const QString& sheetName);

// The worksheet named "Sheet1", wherever it stands among the sheets.
inline SheetReadResult readSheet1(const QString& path)
{
    return readSheet(path, QStringLiteral("Sheet1"));
}

} // namespace SpreadsheetReader
