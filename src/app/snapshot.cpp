/*
 * Copies the open database into a file with SQLite's online backup. The copy is built under the
 * target's name plus ".writing" and renamed over the target only after it succeeded. A run that
 * stops midway leaves only that temporary file, which removeInterruptedWork's "*.writing" pattern
 * matches.
 */
#include "app/snapshot.h"

#include "data/database.h"

#include <QFile>
#include <sqlite3.h>

void writeSnapshot(Database& db, const QString& target)
{
    if (!db.handle())
        throw DbError(QStringLiteral("数据库未打开"));
    // Build beside the target and move it in place, so a failed copy leaves an
    // older backup of the same name untouched.
    const QString temp = target + QStringLiteral(".writing");
    // A temporary file left by an earlier failed run is cleared so the copy starts on a new file.
    QFile::remove(temp);
    sqlite3* out = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(temp).constData(), &out, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_backup* backup = sqlite3_backup_init(out, "main", db.handle(), "main");
        if (backup) {
            // A page count of -1 copies every page in one step; sqlite3_backup_finish records any
            // error on the destination connection, which sqlite3_errcode then reads.
            sqlite3_backup_step(backup, -1);
            sqlite3_backup_finish(backup);
        }
        rc = sqlite3_errcode(out);
    }
    // out stays null only when SQLite could not allocate the connection at all, hence the fixed
    // message.
    const QString message = out ? QString::fromUtf8(sqlite3_errmsg(out)) : QStringLiteral("out of memory");
    sqlite3_close(out);
    if (rc != SQLITE_OK) {
        QFile::remove(temp);
        throw DbError(QStringLiteral("备份失败：%1").arg(message));
    }
    // QFile::rename does not replace an existing file, so the old target is removed first.
    QFile::remove(target);
    if (!QFile::rename(temp, target)) {
        QFile::remove(temp);
        throw DbError(QStringLiteral("备份失败：无法写入 %1").arg(target));
    }
}
