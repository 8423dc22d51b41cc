/*
 * Wraps POSIX mkdir, open, stat and chmod so that folders and files get exact permission bits,
 * whatever the umask allows. Each path is made absolute and cleaned, then encoded for the system
 * call. makeFolder creates missing folders from the top down by recursing to the first existing
 * one, and makeFolderLike uses modeOf to copy a reference folder's bits.
 */
#include "data/file_modes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileModes {

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(QDir::cleanPath(QFileInfo(path).absoluteFilePath())); }

} // namespace

bool makeFolder(const QString& path, unsigned mode)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (QFileInfo(clean).isDir())
        return true;
    const QString parent = QFileInfo(clean).absolutePath();
    // Stops at the root, whose parent path is itself.
    if (parent != clean && !makeFolder(parent, mode))
        return false;
    const QByteArray name = QFile::encodeName(clean);
    if (::mkdir(name.constData(), mode) != 0)
        return errno == EEXIST && QFileInfo(clean).isDir();
    // The process's umask may have taken bits away; never added any.
    return ::chmod(name.constData(), mode) == 0;
}

bool makeFolderLike(const QString& path, const QString& like)
{
    const unsigned likeMode = modeOf(like, kPrivateFolder);
    if (!makeFolder(path, likeMode))
        return false;
    const unsigned mode = modeOf(path, likeMode);
    // Narrows but never widens: a path at 0755 like a 0700 folder leaves 055 outside it, so it is
    // set to 0755 & 0700 = 0700.
    if ((mode & ~likeMode) == 0)
        return true;
    return setMode(path, mode & likeMode);
}

bool createFile(const QString& path, unsigned mode)
{
    // O_EXCL makes this fail on an existing file rather than open it.
    const int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    ::close(fd);
    return setMode(path, mode);
}

unsigned modeOf(const QString& path, unsigned fallback)
{
    struct stat st {};
    if (::stat(native(path).constData(), &st) != 0)
        return fallback;
    // Drops the file-type bits and keeps permission, setuid, setgid and sticky.
    return unsigned(st.st_mode) & 07777;
}

bool setMode(const QString& path, unsigned mode)
{
    return ::chmod(native(path).constData(), mode) == 0;
}

QString safetyCopyName(const QString& before, const QDateTime& when)
{
    return before + u'-' + when.toString(QStringLiteral("yyyy-MM-dd-hhmmss")) + QStringLiteral(".hlx");
}

} // namespace FileModes
