#pragma once
// Backup and restore of the one data file.  A backup is a consistent snapshot
// of the open database; a restore first checks the chosen file, keeps a copy
// of the current file in Backup/, replaces the file with the connection
// closed, reopens it and leaves the program with no book open.

#include <QString>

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

    // Replaces the data file by `file`.  False, with nothing changed, when the
    // file is no sound database of this program or the replacement fails.
    bool restore(const QString& file);
    // Path of the copy of the replaced file the last restore kept.
    QString lastSafetyCopy() const { return safetyCopy_; }

private:
    TfrmDM& dm_;
    QString programFolder_;
    QString safetyCopy_;
};
