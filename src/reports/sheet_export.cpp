/*
 * Writes a SheetDoc to an unused .xlsx name in the export folder and hands the file to a
 * SheetOpener. run creates the folder, picks the name with freshPath, writes it with
 * SheetXlsxWriter, makes the file private and then opens it. Every failure gives the same user
 * message plus a detail for logs.
 */
#include "reports/sheet_export.h"

#include "data/file_modes.h"

#include "reports/sheet_xlsx_writer.h"

#include <QDir>
#include <QFileInfo>

namespace SheetExport {

QString failureMessage()
{
    return QStringLiteral("无法创建Xls文件，请确认是否安装EXCEL");
}

QString defaultFolder()
{
    return QDir(QDir::tempPath()).filePath(QStringLiteral("Account-sheets"));
}

// The caption is trimmed, refused and control characters become "_", and trailing dots are
// dropped. For example " a/b. " becomes "a_b.xlsx", or "a_b(2).xlsx" if that name is taken. An
// empty result is named "Sheet".
QString freshPath(const QString& folder, const QString& caption)
{
    QString base = caption.trimmed();
    static const QString refused = QStringLiteral("\\/:*?\"<>|");
    for (QChar& c : base)
        if (refused.contains(c) || c.unicode() < 0x20)
            c = QLatin1Char('_');
    while (base.endsWith(QLatin1Char('.')))
        base.chop(1);
    if (base.isEmpty())
        base = QStringLiteral("Sheet");
    const QDir dir(folder);
    QString path = dir.filePath(base + QStringLiteral(".xlsx"));
    for (int i = 2; QFileInfo::exists(path); ++i)
        path = dir.filePath(QStringLiteral("%1(%2).xlsx").arg(base).arg(i));
    return path;
}

Result run(const SheetDoc& doc, SheetOpener& opener, const QString& folder)
{
    Result r;
    const QString dir = folder.isEmpty() ? defaultFolder() : folder;
    // The shared temporary folder must not show the books to other users.
    if (!FileModes::makeFolder(dir) || (folder.isEmpty() && !FileModes::setMode(dir, FileModes::kPrivateFolder))) {
        r.message = failureMessage();
        r.detail = QStringLiteral("cannot create folder %1").arg(dir);
        return r;
    }
    const QString path = freshPath(dir, doc.caption);
    const QString error = SheetXlsxWriter::write(doc, path);
    if (!error.isEmpty() || !QFileInfo::exists(path)) {
        r.message = failureMessage();
        r.detail = error.isEmpty() ? QStringLiteral("nothing written to %1").arg(path) : error;
        return r;
    }
    FileModes::setMode(path, FileModes::kPrivateFile);
    // The path is set before opening, so a caller learns of the written file even when ok() is
    // false.
    r.path = path;
    if (!opener.open(path)) {
        r.message = failureMessage();
        r.detail = QStringLiteral("no program opened %1").arg(path);
    }
    return r;
}

} // namespace SheetExport
