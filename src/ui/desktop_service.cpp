#include "ui/desktop_service.h"

#include <QDesktopServices>
#include <QMimeDatabase>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>

namespace {

// Whether the desktop names a program for the file's type.  The desktop
// service itself reports success once its opener started, even when that
// opener then finds no program, so it is asked beforehand; where the
// question cannot be asked the answer is yes.
bool desktopHasOpener(const QString& file)
{
#ifdef Q_OS_UNIX
    const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (query.isEmpty())
        return true;
    QProcess p;
    p.start(query, {QStringLiteral("query"), QStringLiteral("default"), QMimeDatabase().mimeTypeForFile(file).name()});
    if (!p.waitForFinished(3000) || p.exitStatus() != QProcess::NormalExit) {
        p.kill();
        p.waitForFinished(1000);
        return true;
    }
    return p.exitCode() != 0 || !p.readAllStandardOutput().trimmed().isEmpty();
#else
    Q_UNUSED(file);
    return true;
#endif
}

} // namespace

bool QtDesktopService::openUrl(const QUrl& url)
{
    if (url.isLocalFile() && !desktopHasOpener(url.toLocalFile()))
        return false;
    return QDesktopServices::openUrl(url);
}

bool QtDesktopService::canOpen(const QString& file)
{
    return desktopHasOpener(file);
}

bool QtDesktopService::startProgram(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
}

QString QtDesktopService::findProgram(const QString& name)
{
    return QStandardPaths::findExecutable(name);
}

void QtDesktopService::printerSetup(QWidget* parent)
{
    QPrintDialog dialog(&programPrinter(), parent);
    dialog.setWindowTitle(QStringLiteral("打印设置"));
    dialog.exec();
}

QPrinter& programPrinter()
{
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}
