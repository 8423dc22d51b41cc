#include "ui/sheet_opener.h"

#include <QDesktopServices>
#include <QUrl>

bool DesktopSheetOpener::open(const QString& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

namespace SheetExport {

QString runOnDesktop(const SheetDoc& doc)
{
    DesktopSheetOpener opener;
    return run(doc, opener).message;
}

} // namespace SheetExport
