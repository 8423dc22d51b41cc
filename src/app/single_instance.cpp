#include "app/single_instance.h"

#include <QDir>
#include <QStandardPaths>

SingleInstance::SingleInstance(const QString& lockPath)
    : lock_(lockPath)
{
    // A lock left by a copy that died is recognised by its process id; a
    // long-running copy never loses its lock by age.
    lock_.setStaleLockTime(0);
}

bool SingleInstance::tryLock()
{
    return lock_.isLocked() || lock_.tryLock(0);
}

QString SingleInstance::defaultLockPath()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    QDir().mkpath(dir);
    return dir + QStringLiteral("/Account.lock");
}
