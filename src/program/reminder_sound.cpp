/*
 * Replaces the reminder sound by copying into a temporary file beside the target and renaming it
 * into place.
 */
#include "program/reminder_sound.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool replaceReminderSound(const QString& source, const QString& target)
{
    const QFileInfo from(source), to(target);
    if (!from.isFile())
        return false;
    if (from.canonicalFilePath() == to.canonicalFilePath())
        return true;
    if (!QDir().mkpath(to.absolutePath()))
        return false;
    // Kept in the target's folder so the final rename stays within one folder.
    const QString temp = to.absoluteFilePath() + QStringLiteral(".new");
    QFile::remove(temp);
    if (!QFile::copy(from.absoluteFilePath(), temp))
        return false;
    QFile::setPermissions(temp, QFile::permissions(temp) | QFileDevice::WriteOwner);
    // QFile::rename does not replace an existing file, so the old sound goes first.
    if (to.exists() && !QFile::remove(to.absoluteFilePath())) {
        QFile::remove(temp);
        return false;
    }
    if (!QFile::rename(temp, to.absoluteFilePath())) {
        QFile::remove(temp);
        return false;
    }
    return true;
}

QString reminderSoundPath(const QString& programFolder)
{
    return programFolder + QStringLiteral("/Music/1.mp3");
}
