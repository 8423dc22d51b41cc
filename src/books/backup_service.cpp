#include "books/backup_service.h"

#include "data/program_state.h"
#include "data/data_services.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

BackupService::BackupService(TfrmDM& dm, const QString& programFolder) : dm_(dm), programFolder_(programFolder) {}

QString BackupService::backupFileName() const
{
    return dm_.state().TodayText + QStringLiteral(".hlx");
}

QString BackupService::automaticBackupPath() const
{
    return QDir(programFolder_).filePath(QStringLiteral("Backup/") + backupFileName());
}

bool BackupService::backup(const QString& target)
{
    // A snapshot moved over the live file would leave the connection writing
    // to a file that is no longer there.
    const QFileInfo live(dm_.db().path());
    if (QFileInfo(target).absoluteFilePath() == live.absoluteFilePath() ||
        (QFileInfo::exists(target) && QFileInfo(target).canonicalFilePath() == live.canonicalFilePath()))
        return false;
    try {
        dm_.db().backupTo(target);
        return true;
    } catch (const DbError&) {
        return false;
    }
}

bool BackupService::backupOnExit()
{
    if (!automaticBackup())
        return true;
    QDir(programFolder_).mkpath(QStringLiteral("Backup"));
    return backup(automaticBackupPath());
}

void BackupService::setAutomaticBackup(bool on)
{
    const QString word = on ? QStringLiteral("是") : QStringLiteral("否");
    Transaction tx(dm_.db());
    dm_.db().run(QStringLiteral("UPDATE SBase SET theB=? WHERE ID=1"), {word});
    tx.commit();
    dm_.state().AutoBackupOnExit = word;
}

bool BackupService::automaticBackup() const
{
    return dm_.state().AutoBackupOnExit == QStringLiteral("是");
}

void BackupService::loadAutomaticBackup()
{
    const QString word = dm_.db().scalar(QStringLiteral("SELECT theB FROM SBase WHERE ID=1")).toString();
    dm_.state().AutoBackupOnExit = word == QStringLiteral("是") ? word : QStringLiteral("否");
}

bool BackupService::restore(const QString& file)
{
    Database& db = dm_.db();
    const QString live = db.path();
    if (!QFileInfo(file).isFile() || QFileInfo(file).canonicalFilePath() == QFileInfo(live).canonicalFilePath())
        return false;
    if (!Database::checkFile(file).isEmpty())
        return false;

    // Keep what is being replaced, and stage the new file beside the live one
    // so that the final step is a single rename.
    QDir(programFolder_).mkpath(QStringLiteral("Backup"));
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-hhmmss"));
    const QString safety = QDir(programFolder_).filePath(QStringLiteral("Backup/恢复前-%1.hlx").arg(stamp));
    if (!backup(safety))
        return false;
    const QString staged = live + QStringLiteral(".restoring");
    QFile::remove(staged);
    if (!QFile::copy(file, staged)) {
        QFile::remove(staged);
        return false;
    }
    if (!Database::checkFile(staged).isEmpty()) {
        QFile::remove(staged);
        return false;
    }

    db.close();
    const bool replaced = std::rename(QFile::encodeName(staged).constData(), QFile::encodeName(live).constData()) == 0;
    if (!replaced)
        QFile::remove(staged);
    try {
        db.reopen();
    } catch (const DbError&) {
        // The new file would not open after all: put the kept copy back.
        QFile::remove(live);
        QFile::copy(safety, live);
        db.reopen();
        return false;
    }
    if (!replaced)
        return false;
    safetyCopy_ = safety;
    dm_.state().closeBook();
    loadAutomaticBackup();
    return true;
}
