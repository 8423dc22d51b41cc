#include "data/sqlite_backend.h"

#include "data/common_messages.h"
#include "data/database.h"
#include "data/file_modes.h"
#include "data/gbk.h"
#include "data/schema.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// Backups wait as long as ordinary statements do, because both take this same value from Database.
constexpr int kBusyWaitMs = Database::kDefaultBusyWaitMs;

// SQLite passes strings with explicit lengths and no terminating NUL, so the bytes are wrapped in
// length-bounded views before compareGbkBytes orders them.
int gbkCollation(void*, int lenA, const void* a, int lenB, const void* b)
{
    return compareGbkBytes(QByteArrayView(static_cast<const char*>(a), lenA), QByteArrayView(static_cast<const char*>(b), lenB));
}

// MONEYSUM(x): an exact total of integer amounts.  SQLite's SUM stops with
// "integer overflow" beyond 64 bits and TOTAL rounds to a double; this one
// sums in 128 bits and returns the total as an integer, or as its decimal
// text when it no longer fits (MoneyTotal reads both).  NULLs are skipped; an
// empty set gives 0.
void moneySumStep(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // SQLite zeroes this memory on the first call for each group, so the accumulator starts at 0.
    // A null result means allocation failed.
    auto* acc = static_cast<__int128*>(sqlite3_aggregate_context(ctx, sizeof(__int128)));
    if (!acc)
        return sqlite3_result_error_nomem(ctx);
    // The numeric type gives numeric-looking text its number. Floats are rounded to the nearest
    // integer, so 12.5 adds 13. Every other type is read as a 64-bit integer.
    switch (sqlite3_value_numeric_type(argv[0])) {
    case SQLITE_NULL:
        return;
    case SQLITE_FLOAT:
        *acc += static_cast<__int128>(std::llround(sqlite3_value_double(argv[0])));
        return;
    default:
        *acc += sqlite3_value_int64(argv[0]);
    }
}

void moneySumFinal(sqlite3_context* ctx)
{
    // Asking for size 0 allocates nothing. When no row was ever stepped, acc is null and the total
    // is 0.
    auto* acc = static_cast<__int128*>(sqlite3_aggregate_context(ctx, 0));
    const __int128 v = acc ? *acc : 0;
    // A total that fits returns as an integer. Two rows of 9223372036854775807 give
    // 18446744073709551614, which is returned as decimal text.
    if (v >= std::numeric_limits<sqlite3_int64>::min() && v <= std::numeric_limits<sqlite3_int64>::max())
        return sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(v));
    const bool negative = v < 0;
    // Negating in unsigned arithmetic keeps the most negative 128-bit value from overflowing.
    unsigned __int128 abs = negative ? -static_cast<unsigned __int128>(v) : static_cast<unsigned __int128>(v);
    // The largest 128-bit magnitude has 39 digits, so the sign and the NUL fit in 48 bytes.
    char digits[48];
    int pos = sizeof digits;
    digits[--pos] = '\0';
    do {
        digits[--pos] = char('0' + int(abs % 10));
        abs /= 10;
    } while (abs != 0);
    if (negative)
        digits[--pos] = '-';
    // The digits live on the stack, so SQLite must copy them before this function returns.
    sqlite3_result_text(ctx, digits + pos, -1, SQLITE_TRANSIENT);
}

bool isBusy(int code)
{
    // The low byte strips extended codes, so every SQLITE_BUSY_* or SQLITE_LOCKED_* variant counts
    // as busy.
    return (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED;
}

// browseOnlyRefusal() for the engine's read-only error codes; empty for any other.
QString readOnlyRefusal(int errorCode)
{
    if ((errorCode & 0xff) != SQLITE_READONLY)
        return QString();
    return browseOnlyRefusal();
}

// The engine's last error on `db` as the user reads it.
DbError failureOn(sqlite3* db, const QString& message)
{
    // The extended code is read here; readOnlyRefusal and isBusy mask it down to the primary code.
    const int code = sqlite3_extended_errcode(db);
    if (const QString readOnly = readOnlyRefusal(code); !readOnly.isEmpty())
        return DbError(readOnly);
    if (isBusy(code))
        return DbError(dataFileBusyMessage(), true);
    return DbError(message);
}

[[noreturn]] void failOn(sqlite3* db, const QString& message)
{
    throw failureOn(db, message);
}

[[noreturn]] void failOn(sqlite3* db)
{
    failOn(db, QString::fromUtf8(sqlite3_errmsg(db)));
}

// Writes a snapshot of `source` (main database) into `target` with the backup
// API: into a temporary name first, moved over `target` only once complete.
// The snapshot is as private as the file it copies (`sourceFile`).
void snapshotInto(sqlite3* source, const QString& sourceFile, const QString& target)
{
    const QFileInfo info(target);
    if (!info.absoluteDir().exists())
        throw DbError(folderMissingMessage(info.absolutePath()));
    const QString temp = info.absoluteFilePath() + QStringLiteral(".writing");
    // A leftover ".writing" file from a failed run is removed, so createFile starts fresh.
    QFile::remove(temp);
    if (!FileModes::createFile(temp))
        throw DbError(cannotWriteFileMessage(info.absoluteFilePath()));
    sqlite3* out = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(temp).constData(), &out, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    QString message;
    if (rc == SQLITE_OK) {
        // Copies the whole "main" database of source into the new file's "main".
        sqlite3_backup* b = sqlite3_backup_init(out, "main", source, "main");
        if (!b) {
            rc = sqlite3_errcode(out);
        } else {
            // Another program's write holds the file for a moment: wait for it
            // (as every statement does) instead of failing at once.
            QDeadlineTimer deadline(kBusyWaitMs);
            for (;;) {
                // Passing -1 copies every page in one step. Busy or locked results are retried
                // every 20 ms until the deadline; any other code ends the loop.
                rc = sqlite3_backup_step(b, -1);
                if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || deadline.hasExpired())
                    break;
                sqlite3_sleep(20);
            }
            // finish must run on every path to release both connections. A completed copy reports
            // SQLITE_DONE, which is mapped to OK.
            sqlite3_backup_finish(b);
            rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
        }
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(out, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK)
        message = out ? QString::fromUtf8(sqlite3_errmsg(out)) : QStringLiteral("无法创建文件");
    // A close that fails after an otherwise good copy still counts as a failure, so an
    // incompletely written snapshot is never moved into place.
    if (sqlite3_close(out) != SQLITE_OK && rc == SQLITE_OK) {
        rc = SQLITE_ERROR;
        message = QStringLiteral("无法写入文件");
    }
    if (rc != SQLITE_OK) {
        QFile::remove(temp);
        if (isBusy(rc))
            throw DbError(QStringLiteral("备份失败：") + dataFileBusyMessage(), true);
        throw DbError(backupFailedMessage(message));
    }
    // The finished copy takes the permission bits of the file it was copied from.
    FileModes::setMode(temp, FileModes::modeOf(sourceFile));
    // Replace the target only now and in one step, so a failure leaves it as it was.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(info.absoluteFilePath()).constData()) != 0) {
        QFile::remove(temp);
        throw DbError(cannotWriteFileMessage(info.absoluteFilePath()));
    }
}

sqlite3_stmt* prepareOn(sqlite3* db, const QString& sql)
{
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    // Only the first statement in sql is compiled, because the tail pointer is not requested. On
    // failure the partial statement is finalized and failOn throws.
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        failOn(db);
    }
    return stmt;
}

class FileBareRows final : public BareRows {
public:
    // SQLite parameters are numbered from 1. A null QVariant of any type binds SQL NULL.
    FileBareRows(sqlite3* db, const QString& sql, const QVariantList& params) : db_(db), stmt_(prepareOn(db, sql))
    {
        for (int i = 0; i < params.size(); ++i) {
            const QVariant& v = params[i];
            const int at = i + 1;
            switch (v.isNull() ? QMetaType::UnknownType : v.typeId()) {
            case QMetaType::UnknownType:
                sqlite3_bind_null(stmt_, at);
                break;
            case QMetaType::Double:
                sqlite3_bind_double(stmt_, at, v.toDouble());
                break;
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::UInt:
            case QMetaType::Bool:
                // Booleans and unsigned ints are bound as 64-bit integers, so true is stored as 1.
                sqlite3_bind_int64(stmt_, at, v.toLongLong());
                break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                // SQLITE_TRANSIENT makes SQLite copy the bytes, since b is destroyed at the end of
                // this case.
                sqlite3_bind_blob(stmt_, at, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                break;
            }
            // Every other type is bound as the UTF-8 text of its toString() form.
            default: {
                const QByteArray s = v.toString().toUtf8();
                sqlite3_bind_text(stmt_, at, s.constData(), int(s.size()), SQLITE_TRANSIENT);
            }
            }
        }
    }
    ~FileBareRows() override { sqlite3_finalize(stmt_); }

    bool next() override
    {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            return true;
        // Any result other than a row or done throws through failOn with the engine's message.
        if (rc != SQLITE_DONE)
            failOn(db_);
        return false;
    }
    qint64 integer(int column) const override { return sqlite3_column_int64(stmt_, column); }
    // The view points into the statement's own buffer and stays valid only until the next call to
    // next().
    std::string_view text(int column) const override
    {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        // A NULL column yields a null pointer, which becomes an empty view.
        return p ? std::string_view(p, size_t(sqlite3_column_bytes(stmt_, column))) : std::string_view();
    }
    QVariant value(int column) const override
    {
        switch (sqlite3_column_type(stmt_, column)) {
        case SQLITE_INTEGER:
            return qint64(sqlite3_column_int64(stmt_, column));
        case SQLITE_FLOAT:
            return sqlite3_column_double(stmt_, column);
        case SQLITE_TEXT: {
            const std::string_view t = text(column);
            return QString::fromUtf8(t.data(), qsizetype(t.size()));
        }
        case SQLITE_BLOB:
            return QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt_, column)), sqlite3_column_bytes(stmt_, column));
        default:
            return QVariant();
        }
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_;
};

class FileTextRows final : public TextRows {
public:
    FileTextRows(sqlite3* db, const QString& sql) : db_(db), stmt_(prepareOn(db, sql))
    {
        // One buffer per column keeps each number's text alive while its view sits in fields,
        // until that column is overwritten on the next row.
        numbers_.resize(size_t(sqlite3_column_count(stmt_)));
    }
    ~FileTextRows() override { sqlite3_finalize(stmt_); }

    bool next(std::vector<FieldText>& fields) override
    {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_DONE)
            return false;
        if (rc != SQLITE_ROW)
            failOn(db_);
        // The caller sizes fields; it must not exceed the column count, since numbers_ has exactly
        // one slot per column.
        for (size_t i = 0; i < fields.size(); ++i) {
            const int c = int(i);
            switch (sqlite3_column_type(stmt_, c)) {
            case SQLITE_NULL:
                fields[i] = {true, {}};
                break;
            case SQLITE_INTEGER:
                // Integers need text that outlives this call, so their digits are stored in
                // numbers_ and the view points there.
                numbers_[i] = std::to_string(sqlite3_column_int64(stmt_, c));
                fields[i] = {false, numbers_[i]};
                break;
            case SQLITE_FLOAT:
                // The shortest decimal text that reads back as exactly this
                // value (as the server writes a double precision value).
                numbers_[i] = QString::number(sqlite3_column_double(stmt_, c), 'g', QLocale::FloatingPointShortest).toStdString();
                fields[i] = {false, numbers_[i]};
                break;
            default: {
                const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, c));
                // Text and blob columns point straight into the statement. A null pointer becomes
                // an empty, non-NULL field.
                fields[i] = {false, std::string_view(p ? p : "", size_t(sqlite3_column_bytes(stmt_, c)))};
            }
            }
        }
        return true;
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_;
    std::vector<std::string> numbers_;
};

// Values as text: the file's column types take numbers back as numbers.
class FileTableWriter final : public TableWriter {
public:
    FileTableWriter(Database& db, const QString& table, const QStringList& columns) : db_(db), values_(columns.size())
    {
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        // Builds a statement such as "INSERT INTO T(A,B) VALUES(?,?)" once. values_ is then reused
        // for every row.
        insert_ = QStringLiteral("INSERT INTO %1(%2) VALUES(%3)").arg(table, columns.join(u','), marks.join(u','));
    }
    void add(const std::vector<FieldText>& row) override
    {
        // Each row must hold no more fields than there are columns, since values_ was sized to the
        // column list.
        for (size_t i = 0; i < row.size(); ++i)
            values_[qsizetype(i)] = row[i].null ? QVariant() : QVariant(QString::fromUtf8(row[i].text.data(), qsizetype(row[i].text.size())));
        // Each row is one insert through Database::run, so finish has nothing left to flush.
        db_.run(insert_, values_);
    }
    void finish() override {}

private:
    Database& db_;
    QString insert_;
    QVariantList values_;
};

} // namespace

void SqliteBackend::connect()
{
    const QString& path = db_.path();
    // Checked first because the driver would otherwise create an empty file at a missing path.
    if (!QFileInfo(path).isFile())
        throw DbError(dataFileMissingMessage(path));
    {
        // The scope ends this local QSqlDatabase, so no copy of the connection outlives connect.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), db_.connectionName_);
        if (!db.isValid())
            throw DbError(QStringLiteral("缺少 SQLite 数据库驱动"));
        db.setDatabaseName(path);
        if (!db.open()) {
            const QString msg = engineMessage(db.lastError());
            // The local copy is released before removeDatabase, because the connection cannot be
            // removed while a copy still uses it.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(db_.connectionName_);
            throw DbError(QStringLiteral("无法打开数据库文件：%1").arg(msg));
        }
        const QVariant h = db.driver()->handle();
        // The driver's handle is accepted only when its type name says it carries a sqlite3
        // connection pointer.
        if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
            throw DbError(QStringLiteral("SQLite 驱动不提供连接句柄"));
        // The handle is borrowed from the driver's connection; nothing in this file closes it.
        handle_ = *static_cast<sqlite3* const*>(h.constData());
    }
    // Registers the GBK collation and the MONEYSUM aggregate on this connection. SQL that names
    // them fails on any connection where they are not registered.
    if (sqlite3_create_collation_v2(handle_, "GBK", SQLITE_UTF8, nullptr, gbkCollation, nullptr) != SQLITE_OK ||
        sqlite3_create_function_v2(handle_, "MONEYSUM", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr,
                                   moneySumStep, moneySumFinal, nullptr) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(handle_)));
    // Foreign keys are off, the journal is a rollback journal deleted after each commit, and every
    // commit is synced fully to disk.
    execScript(QStringLiteral("PRAGMA foreign_keys=OFF; PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;"));
    // A statement that meets another program's write waits for it a few
    // seconds before it fails.
    sqlite3_busy_timeout(handle_, kBusyWaitMs);
}

void SqliteBackend::verifyKindAndVersion()
{
    // Reading the schema fails with "file is not a database" for foreign files.
    const QVariant version = db_.scalar(QStringLiteral("PRAGMA user_version"));
    if (!version.isValid())
        throw DbError(QStringLiteral("无法读取数据库文件的版本"));
    // A file of any other schema version is refused before the table check below runs.
    if (version.toInt() != kSchemaVersion)
        throw DbError(fileVersionMismatchMessage(version.toInt(), kSchemaVersion));
    // Only files with the UList table are taken as this program's data.
    if (!db_.exists(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name='UList'")))
        throw DbError(QStringLiteral("该文件不是本程序的数据库"));
}

StatementTraits SqliteBackend::traits(const QString&, QSqlQuery& prepared) const
{
    // The engine itself says whether the statement can change the file.
    const QVariant h = prepared.result()->handle();
    sqlite3_stmt* stmt = h.isValid() && qstrcmp(h.typeName(), "sqlite3_stmt*") == 0 ? *static_cast<sqlite3_stmt* const*>(h.constData())
                                                                                     : nullptr;
    // A statement whose engine handle cannot be read counts as one that may change the file.
    return {!stmt || !sqlite3_stmt_readonly(stmt), false};
}

qint64 SqliteBackend::lastInsertId() const
{
    // Gives 0 before connect has set a handle.
    return handle_ ? sqlite3_last_insert_rowid(handle_) : 0;
}

void SqliteBackend::execScript(const QString& script)
{
    char* err = nullptr;
    // sqlite3_exec runs every statement in the script in order, stopping at the first error. err
    // is allocated by SQLite and must be freed with sqlite3_free.
    const int rc = sqlite3_exec(handle_, script.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const QString msg = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errmsg(handle_));
        sqlite3_free(err);
        failOn(handle_, msg);
    }
}

DbError SqliteBackend::failure(const QSqlError& error)
{
    // Without a handle there is no engine code to map, so the driver's own message is used alone.
    return handle_ ? failureOn(handle_, engineMessage(error)) : DbError(engineMessage(error));
}

void SqliteBackend::setBusyWait(int ms)
{
    if (handle_)
        sqlite3_busy_timeout(handle_, ms);
}

void SqliteBackend::setProgressHandler(int (*callback)(void*), void* context)
{
    if (handle_)
        sqlite3_progress_handler(handle_, callback ? 20000 : 0, callback, context);
}

void SqliteBackend::addMissingTables()
{
    // A file that cannot take the table (read-only) is used without it; the
    // actions that need it then fail with the engine's message.
    for (const char* table : kAddedTables) {
        // Only tables not already listed in sqlite_master are created.
        if (db_.exists(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?"), {QString::fromLatin1(table)}))
            continue;
        try {
            // Each table's failure is swallowed on its own, so the remaining tables are still
            // tried.
            db_.execScript(schemaTableStatement(QString::fromLatin1(table)));
        } catch (const DbError&) {
        }
    }
}

void SqliteBackend::addMissingIndexes()
{
    // Indexes speed up reading only; a file that cannot take one (read-only)
    // is used without it.
    for (const auto& [name, statement] : schemaIndexStatements()) {
        // Indexes already present by name are skipped, so running this again changes nothing.
        if (db_.exists(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='index' AND name=?"), {name}))
            continue;
        try {
            db_.execScript(statement);
        } catch (const DbError&) {
        }
    }
}

QStringList SqliteBackend::check()
{
    QStringList problems;
    try {
        // integrity_check returns the single line "ok" for a sound file, or one row per problem.
        QSqlQuery& q = db_.run(QStringLiteral("PRAGMA integrity_check"));
        while (q.next()) {
            const QString line = q.value(0).toString();
            if (line != QLatin1String("ok"))
                problems << line;
        }
        // The query is finished before the next statement, so it releases its read on the file.
        q.finish();
        const int version = db_.scalar(QStringLiteral("PRAGMA user_version")).toInt();
        if (version != kSchemaVersion)
            problems << fileVersionMismatchMessage(version, kSchemaVersion);
    } catch (const DbError& e) {
        // Any failure becomes one more problem line instead of escaping. An empty list means the
        // file passed both checks.
        problems << e.message();
    }
    return problems;
}

void SqliteBackend::commit()
{
    // Goes through execScript so that busy and read-only errors get the program's messages.
    execScript(QStringLiteral("COMMIT"));
}

void SqliteBackend::rollback()
{
    // ROLLBACK runs only while a transaction is open (autocommit off), and its result is ignored.
    if (handle_ && !sqlite3_get_autocommit(handle_))
        sqlite3_exec(handle_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteBackend::backupTo(const QString& target)
{
    if (!handle_)
        throw DbError(databaseNotOpenMessage());
    snapshotInto(handle_, db_.path(), target);
}

bool SqliteBackend::browseOnly()
{
    return (handle_ && sqlite3_db_readonly(handle_, "main") == 1) || db_.scalar(QStringLiteral("PRAGMA query_only")).toInt() == 1;
}

std::unique_ptr<BareRows> SqliteBackend::bareRows(const QString& sql, const QVariantList& params)
{
    if (!handle_)
        throw DbError(databaseNotOpenMessage());
    return std::make_unique<FileBareRows>(handle_, sql, params);
}

std::unique_ptr<TextRows> SqliteBackend::tableRows(const QString& table, const QStringList& columns)
{
    if (!handle_)
        throw DbError(databaseNotOpenMessage());
    // Rows come out in ID order, so a copy built from them keeps the same sequence.
    return std::make_unique<FileTextRows>(handle_, QStringLiteral("SELECT %1 FROM %2 ORDER BY ID").arg(columns.join(u','), table));
}

std::unique_ptr<TableWriter> SqliteBackend::tableWriter(const QString& table, const QStringList& columns)
{
    // Needs no handle check, because every row is written through Database::run.
    return std::make_unique<FileTableWriter>(db_, table, columns);
}

void SqliteBackend::create(const QString& path)
{
    const QFileInfo info(path);
    // An existing file is never overwritten.
    if (info.exists())
        throw DbError(QStringLiteral("文件已存在，不会覆盖：%1").arg(QDir::toNativeSeparators(info.absoluteFilePath())));
    // A new data folder and data file are the owner's alone.
    if (!FileModes::makeFolder(info.absolutePath()))
        throw DbError(cannotCreateFolderMessage(info.absolutePath()));
    // Build into a temporary name and move it in place, so a failure leaves no half file.
    const QString temp = info.absoluteFilePath() + QStringLiteral(".creating");
    QFile::remove(temp);
    if (!FileModes::createFile(temp))
        throw DbError(cannotWriteFileMessage(info.absoluteFilePath()));
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(temp).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    char* err = nullptr;
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "PRAGMA journal_mode=DELETE; BEGIN;", nullptr, nullptr, &err);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, kSchemaSql, nullptr, nullptr, &err);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "COMMIT;", nullptr, nullptr, &err);
    QString message;
    if (rc != SQLITE_OK)
        message = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_free(err);
    // SQLite requires closing the handle even after a failed open. Closing a null handle does
    // nothing.
    sqlite3_close(db);
    if (rc != SQLITE_OK) {
        QFile::remove(temp);
        throw DbError(cannotCreateDatabaseMessage(message));
    }
    // QFile::rename does not replace an existing file, so a file created at the path in the
    // meantime is left alone and the temporary is removed.
    if (!QFile::rename(temp, info.absoluteFilePath())) {
        QFile::remove(temp);
        throw DbError(cannotWriteFileMessage(info.absoluteFilePath()));
    }
}

void SqliteBackend::snapshot(const QString& source, const QString& target)
{
    sqlite3* in = nullptr;
    // The source is opened read-only, so snapshotting never changes it.
    const int rc = sqlite3_open_v2(QFile::encodeName(source).constData(), &in, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open still returns a handle holding the error text; that handle must be closed.
        const QString message = QString::fromUtf8(sqlite3_errmsg(in));
        sqlite3_close(in);
        throw DbError(backupFailedMessage(message));
    }
    // Reads of the source wait for another program's write just as open files do.
    sqlite3_busy_timeout(in, kBusyWaitMs);
    try {
        snapshotInto(in, source, target);
    } catch (...) {
        // The source connection is closed on every exception before the exception is rethrown.
        sqlite3_close(in);
        throw;
    }
    sqlite3_close(in);
}

QString SqliteBackend::execOnFile(const QString& path, const QString& script)
{
    sqlite3* db = nullptr;
    char* err = nullptr;
    // Without SQLITE_OPEN_CREATE, a missing path fails instead of being created empty.
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, script.toUtf8().constData(), nullptr, nullptr, &err);
    QString message;
    if (rc != SQLITE_OK)
        message = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_free(err);
    // A failed close is reported only when no earlier error already filled the message.
    if (sqlite3_close(db) != SQLITE_OK && message.isEmpty())
        message = QStringLiteral("无法写入文件");
    // An empty string means the script ran and the file closed cleanly.
    return message;
}
