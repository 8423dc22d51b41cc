#pragma once
// One program per data file: a lock file beside the data file's real path
// (symlinks resolved), so that every copy of the program that would open the
// same file (another log-in, another user of a shared folder, a copy started
// from elsewhere, a path through a link) finds it taken.  The same file
// reached under another name (a hard link, a second mount) is caught by a
// second lock in the user's runtime folder named from its device and inode.
//
// The program that holds the lock listens on a local socket in the user's
// private runtime folder: a second start with a file to open hands the file
// to it (as a file manager's double-click on a backup does) and ends.

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& dataFile, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process now holds the lock (also when it held it already).
    bool tryLock();
    // Whether the last tryLock failed because another program holds the lock
    // (not because the folder is missing or cannot be written).
    bool heldElsewhere() const { return heldElsewhere_; }

    // "Data/db.hlx" -> "<real folder>/db.hlx.lock": the file's real path, links resolved.
    static QString lockPathFor(const QString& dataFile);
    // What a second program on the same data file says before it ends.
    static QString heldMessage() { return QStringLiteral("Quorvel 已经打开了！"); }

    // The holder of the lock: starts listening for files handed over.  False
    // when the socket could not be made (the program then runs without it).
    bool listen();
    // A second program: hands `file` (made absolute) to the program that
    // holds the lock and waits for its answer: taken, refused (not an
    // existing data file), or no answer (no program listens, another user's).
    enum class HandOver { Taken, Refused, NoAnswer };
    HandOver handOver(const QString& file) const;
    // The socket's name (a full path); empty when the user has no private
    // runtime folder.
    QString socketName() const { return socketName_; }

signals:
    // A second program handed over an existing file that may be a data file.
    void fileHandedOver(const QString& file);

private:
    void serve(QLocalSocket* socket);

    QLockFile lock_;
    std::unique_ptr<QLockFile> identity_;   // device and inode; none when the file does not exist yet
    QString socketName_;
    QLocalServer* server_ = nullptr;
    bool heldElsewhere_ = false;
};
