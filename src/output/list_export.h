#pragma once
// Exporting a filtered list as a workbook, written as the rows are read so
// that memory stays bounded by a part of the list, whatever its length.  A
// list longer than a worksheet holds goes on over "Sheet2", "Sheet3", ...,
// each with the title and the header; the totals row ends the last sheet.

#include "output/list_filter.h"

#include <functional>

class Database;

namespace ListExport {

// Rows of one worksheet in the .xlsx format, title and header included.
inline constexpr int kSheetRows = 1048576;

struct Outcome {
    bool cancelled = false;
    QString error;   // why it failed, for logs; empty on success or cancel
    qint64 rows = 0; // data rows written
    int sheets = 0;
    bool ok() const { return !cancelled && error.isEmpty(); }
};

// Called after every few hundred rows with the rows written and the rows the
// list holds; returns false to cancel.
using Step = std::function<bool(qint64 done, qint64 total)>;

// Writes the export of the list to `path`.  A cancelled or failed export
// leaves no file (an existing file under that name stays as it was).
// `sheetRows` is the rows a worksheet holds.
Outcome write(Database& db, const ListFilter& filter, const QString& path, const Step& step = {},
              int sheetRows = kSheetRows);

} // namespace ListExport
