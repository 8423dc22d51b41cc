#pragma once
// The program folder and the files the program keeps in it: Data/db.hlx,
// Backup/, Music/1.mp3, the updater's Update/ folder and the optional
// Account.ini with the maker's web addresses.

#include <QString>

// The folder of the executable, or ACCOUNT_HOME when that is set.
QString programFolder();

struct ProgramFiles {
    QString folder;

    QString database() const;                        // Data/db.hlx
    QString backupFolder() const;                    // Backup
    QString reminderSound() const;                   // Music/1.mp3
    QString updater() const;                         // Update.exe
    QString settings() const;                        // Account.ini
};

// The updater leaves new copies of itself in Update/: put them in place, then
// remove its leftovers.  Missing files are skipped silently.
void updaterHousekeeping(const ProgramFiles& files);

// Removes what an interrupted backup, restore or data file creation left in
// Data/ and Backup/ (*.writing, *.restoring, *.creating and their journals).
// Only the program that holds the data file's lock may call it.  Returns how
// many files went.
int removeInterruptedWork(const ProgramFiles& files);

// Creates Backup/ when it is missing.
bool ensureBackupFolder(const ProgramFiles& files);

// The maker's web pages; every address is optional and read from Account.ini
// ([Web] Home=, Product=, Download=).  An empty address opens nothing.
struct WebPages {
    QString home;      // Quorvel网站
    QString product;   // shown when the data file is missing
    QString download;  // where the updater can be fetched

    static WebPages load(const ProgramFiles& files);
};
