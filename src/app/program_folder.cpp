/*
 * Finds the program folder and builds every fixed path of the program from it, then tidies that
 * folder at start-up. programFolder gives the root, and a ProgramFiles holding it is what every
 * other function takes, each deriving its paths from folder alone. updaterHousekeeping and
 * removeInterruptedWork only replace or delete files. ensureBackupFolder creates Backup/, and
 * WebPages::load reads the optional [Web] keys of Account.ini.
 */
#include "app/program_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

QString programFolder()
{
    const QString home = qEnvironmentVariable("ACCOUNT_HOME");
    // An empty ACCOUNT_HOME counts as unset; a relative one is resolved against the current
    // directory by absolutePath.
    if (!home.isEmpty())
        return QDir(home).absolutePath();
    return QCoreApplication::applicationDirPath();
}

QString ProgramFiles::database() const { return folder + QStringLiteral("/Data/db.hlx"); }
QString ProgramFiles::backupFolder() const { return folder + QStringLiteral("/Backup"); }
QString ProgramFiles::reminderSound() const { return folder + QStringLiteral("/Music/1.mp3"); }
QString ProgramFiles::updater() const { return folder + QStringLiteral("/Update.exe"); }
QString ProgramFiles::settings() const { return folder + QStringLiteral("/Account.ini"); }

namespace {

void copyOver(const QString& from, const QString& to)
{
    if (!QFileInfo(from).isFile())
        return;
    // QFile::copy will not overwrite an existing file, so the old target is removed first; when
    // the source is not a file the target is left as it was.
    QFile::remove(to);
    QFile::copy(from, to);
}

} // namespace

void updaterHousekeeping(const ProgramFiles& files)
{
    const QDir dir(files.folder);
    // The new copy is put in place before the loop below deletes the Update/ file it came from, so
    // the order of these steps matters.
    copyOver(dir.filePath(QStringLiteral("Update/Update.exe")), dir.filePath(QStringLiteral("Update.exe")));
    copyOver(dir.filePath(QStringLiteral("Update/AccountUp.exe")), dir.filePath(QStringLiteral("AccountUp.exe")));
    static const char* const leftovers[] = {"Update/Update.exe", "Update/Update.zip", "Update/Account.zip",
                                            "Update/InDate.zip", "Update/AccountUp.zip", "AccountUp.exe",
                                            "AccountUp.zip"};
    for (const char* name : leftovers)
        QFile::remove(dir.filePath(QLatin1String(name)));
}

int removeInterruptedWork(const ProgramFiles& files)
{
    int removed = 0;
    const QStringList patterns{QStringLiteral("*.writing"), QStringLiteral("*.restoring"), QStringLiteral("*.creating"),
                               QStringLiteral("*.writing-*"), QStringLiteral("*.restoring-*"), QStringLiteral("*.creating-*")};
    // Both the folder holding the data file and Backup/ are searched, hidden files included; only
    // files QFile::remove actually deleted are counted.
    for (const QString& folder : {QFileInfo(files.database()).absolutePath(), files.backupFolder()}) {
        const QDir dir(folder);
        for (const QString& name : dir.entryList(patterns, QDir::Files | QDir::Hidden))
            removed += QFile::remove(dir.filePath(name)) ? 1 : 0;
    }
    return removed;
}

bool ensureBackupFolder(const ProgramFiles& files)
{
    // mkpath also returns true when Backup/ already exists, and creates any missing parent
    // folders.
    return QDir().mkpath(files.backupFolder());
}

WebPages WebPages::load(const ProgramFiles& files)
{
    WebPages pages;
    if (!QFileInfo(files.settings()).isFile())
        return pages;
    // Each address is read from the Web group and trimmed, so a value of only blanks ends up
    // empty.
    QSettings ini(files.settings(), QSettings::IniFormat);
    pages.home = ini.value(QStringLiteral("Web/Home")).toString().trimmed();
    pages.product = ini.value(QStringLiteral("Web/Product")).toString().trimmed();
    pages.download = ini.value(QStringLiteral("Web/Download")).toString().trimmed();
    return pages;
}
