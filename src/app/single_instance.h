#pragma once
// One program per data file: a lock file beside the data file, so that every
// copy of the program that would open the same file (another log-in, another
// user of a shared folder, a copy started from elsewhere) finds it taken.

#include <QLockFile>
#include <QString>

class SingleInstance {
public:
    explicit SingleInstance(const QString& lockPath);

    // True when this process now holds the lock (also when it held it already).
    bool tryLock();
    // Whether the last tryLock failed because another program holds the lock
    // (not because the folder is missing or cannot be written).
    bool heldElsewhere() const { return lock_.error() == QLockFile::LockFailedError; }

    // "Data/db.hlx" -> "Data/db.hlx.lock".
    static QString lockPathFor(const QString& dataFile);
    // What a second program on the same data file says before it ends.
    static QString heldMessage() { return QStringLiteral("Quorvel 已经打开了！"); }

private:
    QLockFile lock_;
};
