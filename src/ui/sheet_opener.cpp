/*
 * Opens exported sheets through the desktop service as local-file URLs; runOnDesktop runs the
 * export with that opener and returns its message.
 */
#include "ui/sheet_opener.h"

#include "ui/desktop_service.h"

#include <QUrl>

bool DesktopSheetOpener::open(const QString& path)
{
    return desktop_.openUrl(QUrl::fromLocalFile(path));
}

namespace SheetExport {

QString runOnDesktop(const SheetDoc& doc, DesktopService& desktop)
{
    DesktopSheetOpener opener(desktop);
    return run(doc, opener).message;
}

} // namespace SheetExport
