#pragma once
// The program folder and the files the program keeps in it: Data/db.hlx,
// Backup/, Music/1.mp3, the updater's Update/ folder and the optional
// Account.ini with the maker's web addresses.

#include <QString>

#include <functional>

// The places the program folder can be, as this run sees them.
struct ProgramFolderPlaces {
    QString accountHome;       // ACCOUNT_HOME; empty when unset
    QString executableFolder;  // the folder of the running program
    QString deliveredFolder;   // the installed default files (share/quorvel-account); empty when not installed
    QString userDataFolder;    // the user's data folder + "Quorvel"

    static ProgramFolderPlaces current();
};

struct ProgramFolderChoice {
    QString folder;
    bool inUserData = false;   // the user's data folder: made and filled on first start
};

// ACCOUNT_HOME when set; else the executable's folder when it is a program
// folder of its own (not an installed copy, and writable); else the user's
// data folder.  An installed copy never keeps data beside itself, even when
// root could write there.
ProgramFolderChoice chooseProgramFolder(const ProgramFolderPlaces& places,
                                        const std::function<bool(const QString&)>& writable);
bool isWritableFolder(const QString& folder);

// First start in the user's data folder (no data file yet): Data/db.hlx made
// from the schema and the delivered default files (the reminder sound ...)
// copied in.  Later starts change nothing, so a file the user removed stays
// removed.  Returns an error text, empty on success.
QString prepareUserFolder(const QString& folder, const QString& deliveredFolder);

// The folder this run uses, prepared when it is the user's; *error gets the
// reason when it could not be prepared, else it is emptied.
QString programFolder(QString* error = nullptr);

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
