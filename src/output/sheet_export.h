#pragma once
// Saving an exported sheet as a workbook where the user chose: the proposed
// file name, the figures made to read as money and fit their columns, the
// file kept private, and a failure told with the path and its reason.  The
// save dialog and the offer to open the file live with the windows.

#include "output/sheet_doc.h"

#include <QString>

namespace SheetExport {

// The number format of money cells: 161,201.30.
inline const QString kMoneyFormat = QStringLiteral("#,##0.00");

// The file name proposed for an export: the caption ("家庭-收入表") with
// ".xlsx"; characters that file systems refuse become "_".
QString fileName(const QString& caption);

// Every number cell of the range reads as money (#,##0.00).
void setMoney(SheetDoc& doc, const SheetRange& range);

// Widens every column whose money cells would not fit it (a spreadsheet shows
// "###" for a figure wider than its column).
void fitMoneyColumns(SheetDoc& doc);

// The column width a money figure needs, in characters.
double moneyWidth(double value);

// The column width an identifier needs to show whole, in characters: a text
// of Latin letters and digits no longer than a name (a card number as an
// account name).  0 for any other text, which keeps the column it was
// planned for.
double identifierWidth(const QString& text);

// Widens every planned column whose identifiers (not merged) would be cut off
// by the next cell: a card number of 19 digits as an account name.
void fitIdentifierColumns(SheetDoc& doc);

// Writes the sheet (title and figures fitted to their columns) to `path`,
// replacing a file of that name only once the new one is complete.  Empty on
// success, otherwise the message for the user (writeFailure).
QString write(const SheetDoc& doc, const QString& path);

// "无法保存文件“…”：" and why, as far as the path tells: a missing folder, a
// folder or file that may not be written, a full disk.
QString writeFailure(const QString& path);

} // namespace SheetExport
