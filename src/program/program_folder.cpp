/*
 * Decides which folder holds the program's data and files, and prepares the user's data folder on
 * a first start. ProgramFolderPlaces::current gathers the candidates, chooseProgramFolder picks
 * one with an injected writability test, and programFolder runs prepareUserFolder only for the
 * user data choice. The rest derives file paths from the folder, tidies up after the updater and
 * interrupted work, and reads optional web addresses from Account.ini.
 */
#include "program/program_folder.h"

#include "data/file_modes.h"

#include "program/reminder_sound.h"
#include "data/database.h"
#include "data/common_messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#ifndef ACCOUNT_DELIVERED_RELATIVE
// Relative to the executable's folder; a build can define its own path.
#define ACCOUNT_DELIVERED_RELATIVE "../share/quorvel-account"
#endif

ProgramFolderPlaces ProgramFolderPlaces::current()
{
    ProgramFolderPlaces places;
    places.accountHome = qEnvironmentVariable("ACCOUNT_HOME");
    places.executableFolder = QCoreApplication::applicationDirPath();
    const QString delivered =
        QDir::cleanPath(QDir(places.executableFolder).filePath(QStringLiteral(ACCOUNT_DELIVERED_RELATIVE)));
    // Set only when the installed defaults actually exist, which marks an installed copy.
    if (QFileInfo(delivered).isDir())
        places.deliveredFolder = delivered;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Stays empty when Qt reports no writable data location; prepareUserFolder then refuses.
    if (!data.isEmpty())
        places.userDataFolder = data + QStringLiteral("/Quorvel");
    return places;
}

bool isWritableFolder(const QString& folder)
{
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
}

// The writability test is passed in so the choice can be exercised without real folders.
ProgramFolderChoice chooseProgramFolder(const ProgramFolderPlaces& places,
                                        const std::function<bool(const QString&)>& writable)
{
    if (!places.accountHome.isEmpty())
        return {QDir(places.accountHome).absolutePath(), false};
    // An installed copy goes to user data even when its executable folder is writable.
    if (places.deliveredFolder.isEmpty() && writable(places.executableFolder))
        return {places.executableFolder, false};
    return {places.userDataFolder, true};
}

QString prepareUserFolder(const QString& folder, const QString& deliveredFolder)
{
    if (folder.isEmpty())
        return QStringLiteral("找不到用户的数据文件夹（HOME 未设置）。");
    if (!FileModes::makeFolder(folder))
        return cannotCreateFolderMessage(folder);
    const ProgramFiles files{folder};
    // An existing data file means the first start is finished, so nothing is copied again.
    if (QFileInfo::exists(files.database()))
        return {};
    // The defaults first: the data file marks a finished first start.  They
    // are a convenience, a file that cannot be copied is skipped.
    if (!deliveredFolder.isEmpty()) {
        const QDir from(deliveredFolder);
        QDirIterator it(deliveredFolder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString source = it.next();
            const QString target = QDir(folder).filePath(from.relativeFilePath(source));
            // An existing file is never overwritten, so a file the user changed is kept.
            if (QFileInfo::exists(target) || !QDir().mkpath(QFileInfo(target).absolutePath()))
                continue;
            if (QFile::copy(source, target))
                QFile::setPermissions(target, QFile::permissions(target) | QFile::ReadOwner | QFile::WriteOwner);
        }
    }
    try {
        // Made last, so a first start that stopped earlier repeats the copying next time.
        Database::create(files.database());
    } catch (const DbError& e) {
        return e.message();
    }
    return {};
}

QString programFolder(QString* error)
{
    const ProgramFolderPlaces places = ProgramFolderPlaces::current();
    const ProgramFolderChoice choice = chooseProgramFolder(places, isWritableFolder);
    // ACCOUNT_HOME and the executable's folder are returned as they are, unprepared.
    const QString problem = choice.inUserData ? prepareUserFolder(choice.folder, places.deliveredFolder) : QString();
    if (error)
        *error = problem;
    return choice.folder;
}

QString ProgramFiles::database() const { return folder + QStringLiteral("/Data/db.hlx"); }
QString ProgramFiles::backupFolder() const { return folder + QStringLiteral("/Backup"); }
QString ProgramFiles::reminderSound() const { return reminderSoundPath(folder); }
QString ProgramFiles::updater() const { return folder + QStringLiteral("/Update.exe"); }
QString ProgramFiles::settings() const { return folder + QStringLiteral("/Account.ini"); }

namespace {

void copyOver(const QString& from, const QString& to)
{
    if (!QFileInfo(from).isFile())
        return;
    // QFile::copy does not overwrite an existing file, hence the removal first; a missing source
    // leaves the target untouched.
    QFile::remove(to);
    QFile::copy(from, to);
}

} // namespace

void updaterHousekeeping(const ProgramFiles& files)
{
    const QDir dir(files.folder);
    // Update/Update.exe is also in the leftover list, so it must be copied before the loop removes
    // it.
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
    // The Data folder (taken from the data file's path) and Backup/ are both searched, hidden
    // files included; only successful removals are counted.
    for (const QString& folder : {QFileInfo(files.database()).absolutePath(), files.backupFolder()}) {
        const QDir dir(folder);
        for (const QString& name : dir.entryList(patterns, QDir::Files | QDir::Hidden))
            removed += QFile::remove(dir.filePath(name)) ? 1 : 0;
    }
    return removed;
}

bool ensureBackupFolder(const ProgramFiles& files)
{
    return FileModes::makeFolderLike(files.backupFolder(), QFileInfo(files.database()).absolutePath());
}

WebPages WebPages::load(const ProgramFiles& files)
{
    WebPages pages;
    // Without the file every address stays empty; missing keys also read as empty.
    if (!QFileInfo(files.settings()).isFile())
        return pages;
    QSettings ini(files.settings(), QSettings::IniFormat);
    pages.home = ini.value(QStringLiteral("Web/Home")).toString().trimmed();
    pages.product = ini.value(QStringLiteral("Web/Product")).toString().trimmed();
    pages.download = ini.value(QStringLiteral("Web/Download")).toString().trimmed();
    return pages;
}
