#pragma once
// Opens exported workbooks with the desktop's default spreadsheet program.

#include "reports/sheet_export.h"

class DesktopSheetOpener : public SheetOpener {
public:
    bool open(const QString& path) override;
};

namespace SheetExport {

// Writes and opens the sheet; returns the message for the user, empty on
// success.
QString runOnDesktop(const SheetDoc& doc);

} // namespace SheetExport
