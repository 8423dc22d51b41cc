#include "app/single_instance.h"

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

QString SingleInstance::lockPathFor(const QString& dataFile)
{
    return dataFile + QStringLiteral(".lock");
}
