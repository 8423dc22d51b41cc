#include "books/backup_service.h"

#include "data/data_copy.h"
#include "data/data_file_check.h"
#include "data/data_services.h"
#include "data/dialect.h"
#include "data/file_modes.h"
#include "data/program_state.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QStorageInfo>

#include <cstdio>
#include <optional>

BackupService::BackupService(TfrmDM& dm, const QString& programFolder) : dm_(dm), programFolder_(programFolder) {}

QString BackupService::backupFileName() const
{
    return dm_.state().TodayText + QStringLiteral(".hlx");
}

QString BackupService::automaticBackupPath() const
{
    return QDir(programFolder_).filePath(QStringLiteral("Backup/") + backupFileName());
}

bool BackupService::backup(const QString& target)
{
    // A snapshot moved over the live file would leave the connection writing
    // to a file that is no longer there.
    const QFileInfo live(dm_.db().path());
    if (QFileInfo(target).absoluteFilePath() == live.absoluteFilePath() ||
        (QFileInfo::exists(target) && QFileInfo(target).canonicalFilePath() == live.canonicalFilePath()))
        return false;
    // A file held past the wait by another program gets one more try.
    for (int attempt = 1;; ++attempt) {
        try {
            dm_.db().backupTo(target);
            return true;
        } catch (const DbError& e) {
            if (!e.busy() || attempt > 1)
                return false;
        }
    }
}

bool BackupService::backupOnExit()
{
    if (!automaticBackup())
        return true;
    FileModes::makeFolderLike(QDir(programFolder_).filePath(QStringLiteral("Backup")),
                              QFileInfo(dm_.db().path()).absolutePath());
    return backup(automaticBackupPath());
}

void BackupService::setAutomaticBackup(bool on)
{
    const QString word = on ? QStringLiteral("是") : QStringLiteral("否");
    Transaction tx(dm_.db());
    dm_.db().run(QStringLiteral("UPDATE SBase SET theB=? WHERE ID=1"), {word});
    tx.commit();
    dm_.state().AutoBackupOnExit = word;
}

bool BackupService::automaticBackup() const
{
    return dm_.state().AutoBackupOnExit == QStringLiteral("是");
}

void BackupService::loadAutomaticBackup()
{
    const QString word = dm_.db().scalar(QStringLiteral("SELECT theB FROM SBase WHERE ID=1")).toString();
    dm_.state().AutoBackupOnExit = word == QStringLiteral("是") ? word : QStringLiteral("否");
}

namespace {

bool renameOver(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

const char* const kCompanions[] = {"-wal", "-journal", "-shm"};

// Room left in the temporary folder beyond the copy of a viewed file (the
// engine's own temporary files while it checks the copy).
constexpr qint64 kSpareSpace = 64 * 1024 * 1024;

void removeCompanions(const QString& file)
{
    for (const char* suffix : kCompanions)
        QFile::remove(file + QLatin1String(suffix));
}

// Copies the journal files of `chosen` beside `copy` and lets the engine fold
// them into the copy.  Nothing, or why it could not.
std::optional<QString> foldCompanions(const QString& chosen, const QString& copy)
{
    removeCompanions(copy);
    bool any = false;
    for (const char* suffix : {"-wal", "-journal"}) {
        const QFileInfo companion(chosen + QLatin1String(suffix));
        if (!companion.isFile() || companion.size() == 0)
            continue;
        any = true;
        const QString target = copy + QLatin1String(suffix);
        if (!QFile::copy(companion.absoluteFilePath(), target)) {
            removeCompanions(copy);
            return QStringLiteral("无法复制所选文件旁的日志文件 %1").arg(companion.fileName());
        }
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    }
    if (!any)
        return std::nullopt;
    // The first read rolls a pending write back; leaving WAL mode writes the
    // WAL's pages into the file.
    const QString message =
        Database::execOnFile(copy, QStringLiteral("SELECT count(*) FROM sqlite_master; PRAGMA journal_mode=DELETE"));
    const bool folded = message.isEmpty() && !QFileInfo::exists(copy + QStringLiteral("-wal")) &&
                        !QFileInfo::exists(copy + QStringLiteral("-journal"));
    removeCompanions(copy);
    if (!folded)
        return QStringLiteral("所选文件旁的日志文件无法并入：%1").arg(message.isEmpty() ? QStringLiteral("未知错误") : message);
    return std::nullopt;
}

} // namespace

BackupService::PreparedRestore BackupService::prepareRestore(const QString& file, const QString& dataFile,
                                                             const QString& programFolder,
                                                             const std::function<bool()>& keepGoing)
{
    PreparedRestore p;
    // A server book is restored from a checked copy kept beside the program's own data file.
    const bool server = Dialect::isServerAddress(dataFile);
    const QFileInfo chosen(file), live(server ? QDir(programFolder).filePath(QStringLiteral("Data/db.hlx")) : dataFile);
    if (!chosen.isFile()) {
        p.problems << QStringLiteral("文件不存在");
        return p;
    }
    if (!server && chosen.canonicalFilePath() == live.canonicalFilePath()) {
        p.problems << QStringLiteral("所选文件就是正在使用的数据文件");
        return p;
    }
    // Work on a copy: opening the chosen file itself could change it (a
    // journal rolled back, a journal mode left behind).
    // A file far larger than its pages would fill the disk for nothing.
    if (const QString problem = dataFileSizeProblem(file); !problem.isEmpty()) {
        p.problems << problem;
        return p;
    }
    const QString staged = live.absoluteFilePath() + QStringLiteral(".restoring");
    if (const QString failure = copyFileInPieces(file, staged, [&keepGoing](qint64, qint64) { return !keepGoing || keepGoing(); });
        !failure.isEmpty()) {
        p.problems << QStringLiteral("无法复制所选文件：") + failure;
        return p;
    }
    // The copy becomes the data file: it takes the data file's permissions (a
    // backup read from a read-only medium must still be writable).
    QFile::setPermissions(staged, live.permissions() | QFile::ReadOwner | QFile::WriteOwner);
    // What the chosen file holds includes its journal beside it: the latest
    // changes of a file in WAL mode, or the undo of an unfinished write.  The
    // copy takes it along and folds it in before anything is checked.
    if (auto problem = foldCompanions(file, staged)) {
        QFile::remove(staged);
        p.problems << *problem;
        return p;
    }
    p.problems = checkDataFile(staged, keepGoing, true);
    if (p.problems.isEmpty()) {
        // The copy is what the program will write to: the journal kept beside it.
        const QString message = Database::execOnFile(staged, QStringLiteral("PRAGMA journal_mode=DELETE"));
        if (!message.isEmpty())
            p.problems << message;
    }
    if (p.problems.isEmpty()) {
        FileModes::makeFolderLike(QDir(programFolder).filePath(QStringLiteral("Backup")), live.absolutePath());
        const QString safety = QDir(programFolder).filePath(
            QStringLiteral("Backup/") + FileModes::safetyCopyName(QStringLiteral("恢复前"), QDateTime::currentDateTime()));
        try {
            Database::snapshotFile(server ? dataFile : live.absoluteFilePath(), safety);
            p.safety = safety;
        } catch (const DbError& e) {
            p.problems << e.message();
        }
    }
    if (!p.problems.isEmpty()) {
        QFile::remove(staged);
        return p;
    }
    p.staged = staged;
    return p;
}

bool BackupService::finishRestore(const PreparedRestore& prepared)
{
    problems_ = prepared.problems;
    if (!prepared.ready()) {
        if (!prepared.staged.isEmpty())
            QFile::remove(prepared.staged);
        return false;
    }
    Database& db = dm_.db();
    // Other programs may be on a shared book: it is replaced in place, in one
    // transaction; a file of this computer is replaced whole.
    if (db.sharedAcrossComputers())
        return finishServerRestore(prepared);
    const QString live = db.path();
    db.close();
    if (!renameOver(prepared.staged, live)) {
        // Nothing was replaced.
        QFile::remove(prepared.staged);
        QFile::remove(prepared.safety);
        problems_ = {QStringLiteral("无法替换数据文件")};
        db.reopen();
        return false;
    }
    try {
        db.reopen();
    } catch (const DbError& e) {
        // The new file would not open after all: put the kept snapshot back.
        problems_ = {e.message()};
        const QString back = live + QStringLiteral(".restoring");
        QFile::remove(back);
        if (!QFile::copy(prepared.safety, back) || !renameOver(back, live)) {
            QFile::remove(back);
            throw DbError(QStringLiteral("数据恢复失败，原数据保存在：%1").arg(QDir::toNativeSeparators(prepared.safety)));
        }
        db.reopen();
        return false;
    }
    // From here on the restore has taken place, whatever follows.
    restored(prepared.safety);
    return true;
}

void BackupService::restored(const QString& safety)
{
    safetyCopy_ = safety;
    dm_.state().closeBook();
    try {
        loadAutomaticBackup();
    } catch (const DbError&) {
        dm_.state().AutoBackupOnExit = QStringLiteral("否");
    }
}

bool BackupService::finishServerRestore(const PreparedRestore& prepared)
{
    Database& db = dm_.db();
    // The books are replaced under every program on them: only when none is.
    // Each is named as it introduced itself, with the computer it came from.
    QStringList others;
    QSqlQuery& q = db.run(QStringLiteral("SELECT application_name, host(client_addr) FROM pg_stat_activity"
                                         " WHERE datname = current_database() AND pid <> pg_backend_pid()"
                                         " AND backend_type = 'client backend' ORDER BY backend_start"));
    while (q.next()) {
        const QString program = q.value(0).toString().isEmpty() ? QStringLiteral("未知的程序") : q.value(0).toString();
        const QString from = q.value(1).toString().isEmpty() ? QStringLiteral("服务器本机") : q.value(1).toString();
        others << QStringLiteral("%1（%2）").arg(program, from);
    }
    q.finish();
    if (!others.isEmpty()) {
        QFile::remove(prepared.staged);
        QFile::remove(prepared.safety);
        problems_ = {QStringLiteral("还有 %1 个程序连接着这个服务器账簿：%2。请先关闭它们，再恢复数据。")
                         .arg(others.size())
                         .arg(others.join(QStringLiteral("、")))};
        return false;
    }
    try {
        replaceDataSource(prepared.staged, db);
    } catch (const DbError& e) {
        // Replaced in one transaction: nothing changed, nothing to keep.
        QFile::remove(prepared.staged);
        QFile::remove(prepared.safety);
        problems_ = {e.message()};
        return false;
    }
    QFile::remove(prepared.staged);
    restored(prepared.safety);
    return true;
}

BackupService::ViewedFile BackupService::prepareViewing(const QString& file,
                                                       const std::function<bool(qint64, qint64)>& progress)
{
    ViewedFile v;
    const QFileInfo chosen(file);
    if (!chosen.isFile()) {
        v.problems << QStringLiteral("文件不存在");
        return v;
    }
    if (const QString problem = dataFileSizeProblem(file); !problem.isEmpty()) {
        v.problems << problem;
        return v;
    }
    auto folder = std::make_unique<TemporaryCopyFolder>();
    if (!folder->isValid()) {
        v.problems << QStringLiteral("无法在临时文件夹 %1 中创建文件夹").arg(QDir::toNativeSeparators(QDir::tempPath()));
        return v;
    }
    const qint64 available = QStorageInfo(folder->path()).bytesAvailable();
    if (available >= 0 && available < chosen.size() + kSpareSpace) {
        v.problems << QStringLiteral("临时文件夹 %1 的可用空间（%2）不够存放这个文件（%3）的副本")
                          .arg(QDir::toNativeSeparators(QDir::tempPath()), dataSizeText(available), dataSizeText(chosen.size()));
        return v;
    }
    const QString copy = folder->filePath(QStringLiteral("viewed.hlx"));
    if (const QString failure = copyFileInPieces(file, copy, progress); !failure.isEmpty()) {
        v.problems << failure;
        return v;
    }
    if (auto problem = foldCompanions(file, copy)) {
        v.problems << *problem;
        return v;
    }
    // Copied: from here on progress is told the whole size while the checks run.
    const qint64 size = chosen.size();
    if (progress && !progress(size, size)) {
        v.problems << QStringLiteral("已取消");
        return v;
    }
    v.problems = checkDataFile(copy, progress ? std::function<bool()>([&] { return progress(size, size); }) : std::function<bool()>(),
                               true);
    if (!v.problems.isEmpty())
        return v;
    v.copy = copy;
    v.folder = std::move(folder);
    return v;
}

void BackupService::openViewed(ViewedFile& view)
{
    if (view.copy.isEmpty())
        return;
    try {
        auto db = std::make_unique<Database>(view.copy);
        db->execScript(QStringLiteral("PRAGMA query_only=ON;"));
        view.db = std::move(db);
    } catch (const DbError& e) {
        view.problems << e.message();
        view.folder.reset();
    }
}

BackupService::ViewedFile BackupService::openForViewing(const QString& file)
{
    ViewedFile v = prepareViewing(file);
    openViewed(v);
    return v;
}

bool BackupService::viewOnly(Database& db)
{
    return db.browseOnly();
}

bool BackupService::restore(const QString& file)
{
    return finishRestore(prepareRestore(file, dm_.db().path(), programFolder_));
}
