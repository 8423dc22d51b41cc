#pragma once
// Handing an exported sheet to the user: the workbook is written into a
// fresh file of the export folder and opened with the desktop's spreadsheet
// program. The opening itself is behind SheetOpener so that the core stays
// free of the GUI (the desktop implementation lives with the windows).

#include "reports/sheet_doc.h"

#include <QString>

class SheetOpener {
public:
    virtual ~SheetOpener() = default;
    // Opens the file with the program the desktop associates with it.
    virtual bool open(const QString& path) = 0;
};

namespace SheetExport {

// What the user is told when the file cannot be written or opened.
QString failureMessage();

// The folder exports go to: "Account-sheets" in the system's temporary folder.
QString defaultFolder();

// Creates the export folder when missing; the default folder is kept private
// to its user.  False when it cannot be made.
bool makeFolder(const QString& folder);

// A file name from the caption that does not exist yet in the folder
// ("家庭-收入表.xlsx", then "家庭-收入表(2).xlsx", ...); characters that file
// systems refuse become "_".
QString freshPath(const QString& folder, const QString& caption);

struct Result {
    QString path;    // the written file (empty when nothing was written)
    QString message; // empty on success, failureMessage() otherwise
    QString detail;  // why it failed, for logs
    bool ok() const { return message.isEmpty(); }
};

// Writes the sheet into a fresh file of the folder (defaultFolder() when
// empty) and opens it.
Result run(const SheetDoc& doc, SheetOpener& opener, const QString& folder = QString());

} // namespace SheetExport
