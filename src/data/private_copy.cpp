/*
 * Checks a candidate data file by its header and size, copies a file chunk by chunk with progress
 * and cancellation, and manages the temporary folders that hold such copies. dataFileSizeProblem
 * reads the 100-byte header and compares the file's size with the pages it declares or, on Unix,
 * with the blocks it really stores. copyFileInPieces never leaves a partial target behind.
 * TemporaryCopyFolder holds a lock file inside its folder for its whole life, and removeStale
 * relies on that lock to tell a running program's folder from a leftover one.
 */
#include "data/private_copy.h"

#include "data/file_modes.h"
#include "data/common_messages.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <QtEndian>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Bytes beyond the declared pages that are still taken as harmless (a file
// caught in the middle of growing, a copy tool's padding).
constexpr qint64 kToleratedExcess = 16 * 1024 * 1024;

QString cannotReadMessage(const QFileDevice& file) { return QStringLiteral("无法读取所选文件：%1").arg(file.errorString()); }

} // namespace

// Binary units, one decimal for MB and GB: 1572864 bytes gives "1.5 MB". KB rounds up, so 1500
// bytes gives (1500+1023)/1024 = "2 KB" and only 0 bytes shows "0 KB".
QString dataSizeText(qint64 bytes)
{
    constexpr double kMiB = 1024.0 * 1024.0;
    if (bytes >= 1024 * qint64(kMiB))
        return QStringLiteral("%1 GB").arg(double(bytes) / (1024.0 * kMiB), 0, 'f', 1);
    if (bytes >= qint64(kMiB))
        return QStringLiteral("%1 MB").arg(double(bytes) / kMiB, 0, 'f', 1);
    return QStringLiteral("%1 KB").arg((bytes + 1023) / 1024);
}

namespace {

QString farBeyond(qint64 size, qint64 data)
{
    return QStringLiteral("文件大小（%1）远远超过其中数据的大小（%2）：它不是一个完整的数据文件"
                          "（可能是稀疏文件，或者文件末尾附加了其他内容）。")
        .arg(dataSizeText(size), dataSizeText(data));
}

// The same name is used by the constructor, which holds the lock, and by removeStale, which probes
// it.
const char kLockName[] = "in-use.lock";


const QByteArray& databaseMagic()
{
    // The literal's 15 characters plus its terminating zero make 16 bytes, so the comparison also
    // checks the zero byte.
    static const QByteArray magic("SQLite format 3", 16);   // with its closing zero
    return magic;
}

} // namespace

bool looksLikeDataFile(const QString& path)
{
    QFile file(path);
    // An unreadable file, or one shorter than 16 bytes, gives false.
    return file.open(QIODevice::ReadOnly) && file.read(16) == databaseMagic();
}

QString dataFileSizeProblem(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return cannotReadMessage(file);
    const qint64 size = file.size();
    const QByteArray header = file.read(100);
    if (header.size() < 100 || !header.startsWith(databaseMagic()))
        return QStringLiteral("该文件不是本程序的数据文件");
    const auto* h = reinterpret_cast<const uchar*>(header.constData());
    // The page size is a big-endian 16-bit value at offset 16; 65536 does not fit in it and is
    // stored as 1.
    const quint32 rawPageSize = qFromBigEndian<quint16>(h + 16);
    const qint64 pageSize = rawPageSize == 1 ? 65536 : rawPageSize;
    // Only a power of two from 512 to 65536 is accepted: 4096 & 4095 is 0 and passes, while 3000
    // fails.
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        return QStringLiteral("该文件不是本程序的数据文件");
    // The page count in the header counts only when the change counter and
    // the "valid for" number agree; an old writer leaves them apart.
    const quint32 pages = qFromBigEndian<quint32>(h + 28);
    const bool counted = pages != 0 && qFromBigEndian<quint32>(h + 24) == qFromBigEndian<quint32>(h + 92);
    if (counted) {
        const qint64 data = qint64(pages) * pageSize;
        const qint64 excess = size - data;
        // Both limits must be exceeded. With 100 MB of pages, a 120 MB file is accepted (20 MB
        // excess is not above 25 MB), but a 200 MB file is refused. With 1 MB of pages, 10 MB of
        // excess is still accepted.
        if (excess > kToleratedExcess && excess > data / 4)
            return farBeyond(size, data);
        return QString();
    }
#ifdef Q_OS_UNIX
    // Without a page count, the blocks the file really occupies tell a sparse file.
    struct stat st {};
    // st_blocks counts 512-byte units. A 1 GB file storing only 10 MB is refused. If stat fails,
    // the check is skipped.
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        const qint64 stored = qint64(st.st_blocks) * 512;
        if (size - stored > kToleratedExcess && stored < size / 2)
            return farBeyond(size, stored);
    }
#endif
    // On other platforms, and for an uncounted file that stat could not judge, no problem is
    // reported.
    return QString();
}

QString copyFileInPieces(const QString& from, const QString& to,
                         const std::function<bool(qint64 done, qint64 total)>& progress)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return cannotReadMessage(source);
    // Removing the old target first lets FileModes::createFile start a new file instead of reusing
    // the old one.
    QFile::remove(to);
    if (!FileModes::createFile(to))
        return QStringLiteral("无法创建文件：%1").arg(QDir::toNativeSeparators(to));
    QFile target(to);
    QString failure;
    if (!target.open(QIODevice::WriteOnly)) {
        failure = cannotWriteFileMessage(to);
    } else {
        const qint64 total = source.size();
        // A single 4 MiB buffer is reused for every read.
        QByteArray piece(4 * 1024 * 1024, Qt::Uninitialized);
        qint64 done = 0;
        while (failure.isEmpty()) {
            // progress is asked only while done < total, so it never sees done == total, and an
            // empty source never calls it. Bytes read past the starting size (a growing file) are
            // copied without asking.
            if (progress && done < total && !progress(done, total)) {
                failure = QStringLiteral("已取消");
                break;
            }
            const qint64 got = source.read(piece.data(), piece.size());
            if (got < 0)
                failure = cannotReadMessage(source);
            else if (got == 0)
                break;
            else if (target.write(piece.constData(), got) != got)
                failure = QStringLiteral("无法写入文件 %1（磁盘空间不足？）：%2").arg(QDir::toNativeSeparators(to), target.errorString());
            else
                done += got;
        }
        // The flush catches a write error before close, which would not report one.
        if (failure.isEmpty() && !target.flush())
            failure = QStringLiteral("无法写入文件 %1：%2").arg(QDir::toNativeSeparators(to), target.errorString());
        target.close();
    }
    // A cancel, a read failure or a write failure all remove the partial target.
    if (!failure.isEmpty())
        QFile::remove(to);
    return failure;
}

TemporaryCopyFolder::TemporaryCopyFolder()
    : dir_(std::make_unique<QTemporaryDir>(QDir(QDir::tempPath()).filePath(namePrefix() + QStringLiteral("XXXXXX"))))
{
    if (!dir_->isValid())
        return;
    auto lock = std::make_unique<QLockFile>(dir_->filePath(QLatin1String(kLockName)));
    // Stale time 0 turns off age-based staleness. If tryLock fails, lock_ stays null and isValid()
    // is false, but the folder is still removed on destruction.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0))
        lock_ = std::move(lock);
}

// The lock goes first: the folder is then removed with nothing left in it that is held.
TemporaryCopyFolder::~TemporaryCopyFolder()
{
    lock_.reset();
    dir_.reset();
}

bool TemporaryCopyFolder::isValid() const
{
    // The folder counts only while this object holds its lock.
    return dir_->isValid() && lock_;
}

QString TemporaryCopyFolder::path() const
{
    return dir_->path();
}

QString TemporaryCopyFolder::filePath(const QString& name) const
{
    return dir_->filePath(name);
}

int TemporaryCopyFolder::removeStale(const QString& tempFolder)
{
    int removed = 0;
    const QFileInfoList folders = QDir(tempFolder).entryInfoList({namePrefix() + QStringLiteral("??????")},
                                                                 QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& folder : folders) {
        // Only the user's own real folders; another user's, or a link, is never followed.
        if (folder.isSymLink())
            continue;
#ifdef Q_OS_UNIX
        if (folder.ownerId() != ::getuid())
            continue;
#endif
        const QString lockPath = QDir(folder.absoluteFilePath()).filePath(QLatin1String(kLockName));
        // A folder being made right now has no lock yet.
        if (!QFileInfo::exists(lockPath) && folder.lastModified().secsTo(QDateTime::currentDateTime()) < 60)
            continue;
        QLockFile lock(lockPath);
        lock.setStaleLockTime(0);
        // With a zero wait, a lock held by a running program fails at once. QLockFile takes over a
        // lock whose owning process no longer runs.
        if (!lock.tryLock(0))
            continue;   // a running program's copy
        lock.unlock();
        // Only folders that were removed completely are counted.
        if (QDir(folder.absoluteFilePath()).removeRecursively())
            ++removed;
    }
    return removed;
}
