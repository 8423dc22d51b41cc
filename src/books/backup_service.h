#pragma once
// Backup and restore of the one data file.  A backup is a consistent snapshot
// of the open database; a restore checks a copy of the chosen file, keeps a
// snapshot of the current file in Backup/, replaces the file with the
// connection closed, reopens it and leaves the program with no book open.

#include "data/database.h"
#include "data/private_copy.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TfrmDM;

class BackupService {
public:
    // programFolder holds Data/db.hlx and Backup/.
    BackupService(TfrmDM& dm, const QString& programFolder);

    // "yyyy-mm-dd.hlx" of the day the program started.
    QString backupFileName() const;
    // The automatic backup's target: Backup/ + backupFileName().
    QString automaticBackupPath() const;

    // Writes a snapshot to `target`; false (target unchanged) when it fails
    // or `target` is the data file itself.
    bool backup(const QString& target);
    // At exit, when automatic backup is on.  Silent; false when it failed.
    bool backupOnExit();

    // "是" / "否" in SBase and in the program state.
    void setAutomaticBackup(bool on);
    bool automaticBackup() const;
    // Reads the setting from the file into the program state.
    void loadAutomaticBackup();

    // A restore in two steps.  prepareRestore does the long work on any
    // thread without touching the open connection: it copies the chosen file
    // beside the data file (the chosen file is only read), checks the copy
    // (a complete data file of this program, nothing that can run) and keeps a
    // snapshot of the data file in Backup/.  finishRestore then swaps the copy
    // in as the very last step, on the connection's thread.
    struct PreparedRestore {
        QString staged;              // the checked copy beside the data file
        QString safety;              // the snapshot of the replaced file
        QStringList problems;        // why the file was refused; empty when ready
        bool ready() const { return problems.isEmpty() && !staged.isEmpty(); }
    };
    static PreparedRestore prepareRestore(const QString& file, const QString& dataFile, const QString& programFolder,
                                          const std::function<bool()>& keepGoing = {});
    // True only when the data file now is the chosen one, open, with no book
    // open.  False when nothing changed: refused or failed before the swap, or
    // failed after it and the replaced file was put back.  Throws DbError when
    // even that failed (the message names the kept copy).
    bool finishRestore(const PreparedRestore& prepared);
    // Both steps in the calling thread.
    bool restore(const QString& file);
    // A file given to be looked at (a backup opened from the file manager):
    // a private copy of it in a folder of the temporary folder, with its
    // journal folded in, checked as a restore checks and opened with every
    // write refused by the engine.  The chosen file itself is only read; a
    // file whose size is far beyond its pages is refused before any copy.
    // `db` is null and `problems` say why when the file cannot be looked at.
    struct ViewedFile {
        std::unique_ptr<TemporaryCopyFolder> folder;   // holds the copy while it is open
        QString copy;
        std::unique_ptr<Database> db;
        QStringList problems;
    };
    // The long part, on any thread: the copy and its checks.  `progress` is
    // told the bytes copied and the total, then (done == total) asked now and
    // then during the checks; false from it cancels.
    static ViewedFile prepareViewing(const QString& file, const std::function<bool(qint64, qint64)>& progress = {});
    // Opens the prepared copy browse only, on the thread that will use it.
    static void openViewed(ViewedFile& view);
    // Both in the calling thread.
    static ViewedFile openForViewing(const QString& file);
    // Whether the connection refuses every write (a file opened for viewing).
    static bool viewOnly(Database& db);

    // Why the last restore was refused or failed.
    QStringList lastProblems() const { return problems_; }
    // Path of the copy of the replaced file the last restore kept.
    QString lastSafetyCopy() const { return safetyCopy_; }

private:
    // The server's books replaced in one transaction by the checked copy.
    bool finishServerRestore(const PreparedRestore& prepared);
    // After the data changed: the kept copy noted, no book open, the restored setting read.
    void restored(const QString& safety);

    TfrmDM& dm_;
    QString programFolder_;
    QString safetyCopy_;
    QStringList problems_;
};
