#pragma once
// Private copies of a data file: the program reads a backup, a file given on
// the command line or a snapshot for a list from a copy of its own, so that
// the original is never touched.  A copy is only made of a file whose size
// matches the pages it declares, in pieces (so that it can show progress and
// be cancelled), into a folder of the temporary folder that a later start can
// recognise and remove when the program that made it died.

#include <QString>

#include <functional>
#include <memory>

class QLockFile;
class QTemporaryDir;

// Whether `path` starts as a database of the kind data files are (its first 16 bytes).
bool looksLikeDataFile(const QString& path);

// Why `path` cannot be a data file by its header and size alone: not a
// database of this kind, or its size is far beyond the pages its header
// declares (a sparse file, bytes appended to a database).  Empty when the size
// fits.  Reads 100 bytes; meant to run before any copy is made.
QString dataFileSizeProblem(const QString& path);
// "4.0 GB", "1.5 MB", "12 KB": a file's size as messages show it.
QString dataSizeText(qint64 bytes);

// Copies `from` to a new file `to` (replaced when it exists), private to the
// owner.  `progress` is told the bytes done (less than the total) and the
// total before each piece; false from it stops the copy.  Empty on success; otherwise the reason, and `to` is
// removed.
QString copyFileInPieces(const QString& from, const QString& to,
                         const std::function<bool(qint64 done, qint64 total)>& progress = {});

// A folder of the temporary folder, private to the user ("quorvel-copy-XXXXXX"),
// removed with everything in it when the object goes.  A lock inside it tells
// the running program's folder from one left by a program that died.
class TemporaryCopyFolder {
public:
    TemporaryCopyFolder();
    ~TemporaryCopyFolder();
    TemporaryCopyFolder(const TemporaryCopyFolder&) = delete;
    TemporaryCopyFolder& operator=(const TemporaryCopyFolder&) = delete;

    bool isValid() const;
    QString path() const;
    QString filePath(const QString& name) const;

    // Removes the folders of this kind in `tempFolder` that belong to the user
    // and are held by no running program (left by a crash).  Returns how many went.
    static int removeStale(const QString& tempFolder);
    // The name every such folder starts with.
    static QString namePrefix() { return QStringLiteral("quorvel-copy-"); }

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<QLockFile> lock_;
};
