#pragma once
// Writes a SheetDoc as an .xlsx workbook with one worksheet "Sheet1".

#include "reports/sheet_doc.h"

namespace SheetXlsxWriter {

// Empty text on success, otherwise what went wrong (for logs; the user sees
// the export's own message).
QString write(const SheetDoc& doc, const QString& path);

} // namespace SheetXlsxWriter
