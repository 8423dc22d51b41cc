#pragma once
// Opens exported workbooks with the desktop's default spreadsheet program,
// through the program's desktop service (tests record what was opened).

#include "reports/sheet_export.h"

class DesktopService;

class DesktopSheetOpener : public SheetOpener {
public:
    explicit DesktopSheetOpener(DesktopService& desktop) : desktop_(desktop) {}
    bool open(const QString& path) override;

private:
    DesktopService& desktop_;
};

namespace SheetExport {

// Writes and opens the sheet; returns the message for the user, empty on
// success.
QString runOnDesktop(const SheetDoc& doc, DesktopService& desktop);

} // namespace SheetExport
