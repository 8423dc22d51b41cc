#pragma once
// Our own reader of .xlsx workbooks: the package relationships, the workbook's
// sheet list, shared strings, the cell styles that mark dates, and the cells
// of one worksheet, streamed from the zip through expat.

#include "import/sheet_table.h"

#include <QByteArray>
#include <QString>

namespace XlsxReader {

// The worksheet with this name (exact match first, then ignoring case).
SheetReadResult readSheet(const QString& path, const QString& sheetName, SheetDates dates = SheetDates::DayOnly);
SheetReadResult readSheetFromMemory(const QByteArray& bytes, const QString& sheetName,
                                   SheetDates dates = SheetDates::DayOnly);

} // namespace XlsxReader
