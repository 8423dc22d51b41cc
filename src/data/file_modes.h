#pragma once
// The family's books are private: what the program writes from its data file
// (backups, snapshots, copies, exports) is no more readable than the data file
// itself, and the folders it makes for them are no wider than the data file's.

#include <QDateTime>
#include <QString>

namespace FileModes {

// Owner only: a new data folder and a new data file.
inline constexpr unsigned kPrivateFolder = 0700;
inline constexpr unsigned kPrivateFile = 0600;

// Creates `path` with the folders missing above it; the folders it creates get
// `mode` (an existing folder is left as it is).  False when it cannot.
bool makeFolder(const QString& path, unsigned mode = kPrivateFolder);
// Creates `path` like makeFolder, with the mode of `like` (a folder); an
// existing `path` wider than `like` is narrowed to it.
bool makeFolderLike(const QString& path, const QString& like);
// Creates an empty file that does not exist yet with `mode`; false when it exists or cannot be made.
bool createFile(const QString& path, unsigned mode = kPrivateFile);
// The permission bits of a file or folder; `fallback` when it cannot be read.
unsigned modeOf(const QString& path, unsigned fallback = kPrivateFile);
// Sets the permission bits.
bool setMode(const QString& path, unsigned mode);

// The name of a safety copy kept in Backup/ before an action replaces data:
// what comes next and the moment, "导入前-2024-03-05-143000.hlx".  Every kind
// of safety copy is named alike, so they sort by time within their kind.
QString safetyCopyName(const QString& before, const QDateTime& when);

} // namespace FileModes
