#pragma once
// One copy of the program per user: a lock file named after "Account" in the
// user's runtime folder.

#include <QLockFile>
#include <QString>

class SingleInstance {
public:
    explicit SingleInstance(const QString& lockPath = defaultLockPath());

    // True when this process now holds the lock (also when it held it already).
    bool tryLock();

    static QString defaultLockPath();

private:
    QLockFile lock_;
};
