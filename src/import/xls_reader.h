#pragma once
// Reader of the 97-2003 .xls format, over FreeXL.

#include "import/sheet_table.h"

namespace XlsReader {

// The worksheet with this name (exact match first, then ignoring case).
SheetReadResult readSheet(const QString& path, const QString& sheetName, SheetDates dates = SheetDates::DayOnly);

} // namespace XlsReader
