/*
 * Takes an export from the save dialog to the opened file. ask proposes a path in the remembered
 * or documents folder and forces the .xlsx ending, and save writes the sheet and hands the outcome
 * to finish. finish shows a failure or, where the desktop names a program for the file, offers to
 * open it. The last folder is kept per purpose in the user's settings under "<purpose>/Folder".
 */
#include "ui/export_file.h"

#include "output/sheet_export.h"
#include "ui/desktop_service.h"
#include "ui/message_service.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

namespace ExportFile {

namespace {

const QString kExport = QStringLiteral("Export");

QString folderKey(const QString& purpose) { return purpose + QStringLiteral("/Folder"); }

} // namespace

QString startFolder(const QString& purpose)
{
    // A remembered folder that no longer exists is passed over, falling back to documents and then
    // home.
    const QString last = QSettings(QStringLiteral("Quorvel"), QStringLiteral("Account")).value(folderKey(purpose)).toString();
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

void rememberFolder(const QString& purpose, const QString& file)
{
    QSettings(QStringLiteral("Quorvel"), QStringLiteral("Account")).setValue(folderKey(purpose), QFileInfo(file).absolutePath());
}

QString ask(const AppContext& ctx, QWidget* parent, const QString& caption)
{
    const QString proposed = QDir(startFolder(kExport)).filePath(SheetExport::fileName(caption));
    QString path = ctx.messages->saveFile(parent, QStringLiteral("导出到Excel文件"), QStringLiteral("Excel 工作簿|*.xlsx"),
                                          proposed);
    if (path.isEmpty())
        return QString();
    // "report" becomes "report.xlsx", while "A.XLSX" is kept as it is because the compare ignores
    // case.
    if (QFileInfo(path).suffix().compare(QStringLiteral("xlsx"), Qt::CaseInsensitive) != 0)
        path += QStringLiteral(".xlsx");
    // Reached only past the cancel check, so a cancelled dialog leaves the last folder unchanged.
    rememberFolder(kExport, path);
    return path;
}

void finish(const AppContext& ctx, QWidget* parent, const QString& path, const QString& failure)
{
    if (!failure.isEmpty()) {
        ctx.messages->error(parent, QString(), failure);
        return;
    }
    const QString shown = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    const QString noProgram = QStringLiteral("没有找到能打开这个文件的程序（需要一个电子表格程序，例如 LibreOffice Calc）。\n"
                                             "文件已保存在：\n%1").arg(shown);
    // Offered only where a program can open it: a question that can only fail is none.
    if (!ctx.desktop->canOpen(path)) {
        ctx.messages->information(parent, QString(), noProgram);
        return;
    }
    if (!ctx.messages->question(parent, QString(), QStringLiteral("已导出到：\n%1\n\n现在打开这个文件吗？").arg(shown)))
        return;
    // Opening can still fail after canOpen said yes, and then the same note tells where the file
    // is.
    if (!ctx.desktop->openUrl(QUrl::fromLocalFile(path)))
        ctx.messages->information(parent, QString(), noProgram);
}

bool save(const AppContext& ctx, QWidget* parent, const SheetDoc& doc, const QString& path)
{
    const QString failure = SheetExport::write(doc, path);
    finish(ctx, parent, path, failure);
    return failure.isEmpty();
}

bool exportSheet(const AppContext& ctx, QWidget* parent, const SheetDoc& doc)
{
    const QString path = ask(ctx, parent, doc.caption);
    // A cancelled dialog short-circuits: nothing is written and the result is false.
    return !path.isEmpty() && save(ctx, parent, doc, path);
}

} // namespace ExportFile
