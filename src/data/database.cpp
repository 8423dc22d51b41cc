/*
 * Database wraps one named Qt SQL connection and a storage backend chosen by whether the path is a
 * server address or a file. It caches one prepared QSqlQuery per SQL text in statements_ and hands
 * out references to those cached queries, so a caller must read its result before the same text
 * runs again. transactionDepth_ counts nested Transactions: only the outermost one begins and
 * commits, an inner rollback marks the whole action rollbackOnly_, and a Savepoint lets one part
 * fail alone. retryOnConflict repeats a whole action when the backend reports a conflict.
 */
#include "data/database.h"

#include "data/action_retry.h"
#include "data/common_messages.h"
#include "data/postgres_backend.h"
#include "data/sqlite_backend.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlError>
#include <QThread>

DbError::DbError(const QString& message, bool busy, bool conflict)
    : std::runtime_error(message.toStdString()), message_(message), busy_(busy), conflict_(conflict)
{
}

QString dataFileBusyMessage()
{
    return QStringLiteral("数据文件正被另一个程序使用，请稍后再试。本次操作没有保存任何内容。");
}

QString serverConflictMessage()
{
    return QStringLiteral("账簿正被其他程序同时修改，几次重试都没有成功。本次操作没有保存任何内容，请稍后再试。");
}

QString browseOnlyRefusal()
{
    return QStringLiteral("这个数据文件只能查看，不能修改（例如正在查看的备份）。本次操作没有保存任何内容。");
}

void Database::setServerPassword(const QString& address, const QString& password)
{
    PostgresBackend::setPassword(address, password);
}

// A file path is made absolute and a server address is kept as given. The constructor opens at
// once, so a failure to open throws out of the construction.
Database::Database(const QString& path, QObject* parent)
    : QObject(parent),
      path_(Dialect::isServerAddress(path) ? path : QFileInfo(path).absoluteFilePath()),
      dialect_(Dialect::isServerAddress(path) ? Dialect::Engine::Server : Dialect::Engine::File),
      connectionName_(nextConnectionName()),
      backend_(makeStorageBackend(*this, path))
{
    open();
}

Database::~Database()
{
    close();
}

// A failure in connecting or in the kind-and-version check closes again and rethrows, so the
// object does not stay half open.
void Database::open()
{
    try {
        backend_->connect();
        open_ = true;
        backend_->verifyKindAndVersion();
    } catch (...) {
        close();
        throw;
    }
}

void Database::addMissingIndexes()
{
    backend_->addMissingIndexes();
}

void Database::addMissingTables()
{
    backend_->addMissingTables();
}

void Database::followOtherPrograms()
{
    backend_->followOtherPrograms();
}

// The cached queries are cleared first, and the QSqlDatabase copy sits in its own block so that it
// is destroyed before removeDatabase; Qt warns when a connection is removed while still in use.
void Database::dropConnection()
{
    statements_.clear();
    if (QSqlDatabase::contains(connectionName_)) {
        {
            QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(connectionName_);
    }
}

// Resetting the depth means a reopened connection starts outside any transaction.
void Database::close()
{
    backend_->disconnect();
    open_ = false;
    transactionDepth_ = 0;
    dropConnection();
}

void Database::reopen()
{
    close();
    open();
}

void Database::create(const QString& path)
{
    if (Dialect::isServerAddress(path))
        PostgresBackend::create(path);
    else
        SqliteBackend::create(path);
}

void Database::fail(const QSqlError& error)
{
    throw backend_->failure(error);
}

// Statements are cached by their SQL text. A failed prepare removes its slot, so the next call
// tries again; fail always throws.
QSqlQuery& Database::run(const QString& sql, const QVariantList& params)
{
    if (!open_)
        throw DbError(databaseNotOpenMessage());
    backend_->ensureConnected();
    auto& slot = statements_[sql];
    if (!slot.query) {
        auto q = std::make_shared<QSqlQuery>(connection());
        // A forward-only query on the server streams its rows and keeps the
        // connection busy until read out; statements here nest.
        q->setForwardOnly(backend_->streamsQueryRows());
        if (!q->prepare(dialect_.statement(sql))) {
            const QSqlError error = q->lastError();
            statements_.remove(sql);
            fail(error);
        }
        slot.traits = backend_->traits(sql, *q);
        slot.query = std::move(q);
    }
    if (slot.traits.writes && transactionDepth_ == 0)
        throw DbError(QStringLiteral("写入数据库必须在事务中进行：%1").arg(sql.left(60)));
    QSqlQuery& q = *slot.query;
    // Finishing the earlier run of this cached query releases its result before the new parameters
    // are bound.
    q.finish();
    for (qsizetype i = 0; i < params.size(); ++i) {
        const QVariant& v = params[i];
        // A null QString would bind as NULL; text columns hold "" for "nothing".
        if (v.typeId() == QMetaType::QString && v.toString().isNull())
            q.bindValue(int(i), QStringLiteral(""));
        else
            q.bindValue(int(i), v);
    }
    if (!q.exec())
        fail(q.lastError());
    // A statement that reports a key is read out here, and the last row's value is kept as
    // lastInsertId_.
    if (slot.traits.reportsKey) {
        while (q.next())
            lastInsertId_ = q.value(0).toLongLong();
        q.finish();
    }
    return q;
}

// Yields an invalid QVariant when the query returns no row.
QVariant Database::scalar(const QString& sql, const QVariantList& params)
{
    QSqlQuery& q = run(sql, params);
    QVariant v;
    if (q.next())
        v = q.value(0);
    q.finish();
    return v;
}

bool Database::exists(const QString& sql, const QVariantList& params)
{
    QSqlQuery& q = run(sql, params);
    const bool found = q.next();
    q.finish();
    return found;
}

qint64 Database::lastInsertId() const
{
    return backend_->lastInsertId();
}

QStringList Database::tables()
{
    QStringList names;
    QSqlQuery& q = run(dialect_.tablesQuery());
    while (q.next())
        names << backend_->catalogName(q.value(0).toString());
    q.finish();
    return names;
}

QStringList Database::columns(const QString& table)
{
    QStringList names;
    QSqlQuery& q = run(dialect_.columnsQuery(), {table});
    while (q.next())
        names << backend_->catalogName(q.value(0).toString());
    q.finish();
    return names;
}

void Database::runAction(const std::function<void()>& action)
{
    // Inside a larger action only the outermost one can start again.
    if (inTransaction())
        return action();
    retryOnConflict(action);
}

// Any error that is not a conflict is rethrown at once. When the last attempt also conflicts, the
// error becomes a conflict error with the fixed message. The wait is 5 to 19 ms times the attempt
// number, e.g. 15 to 57 ms before the fourth try.
void retryOnConflict(const std::function<void()>& action)
{
    for (int attempt = 1;; ++attempt) {
        try {
            action();
            return;
        } catch (const DbError& e) {
            if (!e.conflict())
                throw;
            if (attempt >= Database::kActionAttempts)
                throw DbError(serverConflictMessage(), false, true);
        }
        // Step aside a little longer each time, at a random moment, so the
        // programs that collided do not meet again.
        QThread::msleep(QRandomGenerator::global()->bounded(5, 20) * attempt);
    }
}

void Database::setProgressHandler(int (*callback)(void*), void* context)
{
    backend_->setProgressHandler(callback, context);
}

void Database::execScript(const QString& script)
{
    if (!open_)
        throw DbError(databaseNotOpenMessage());
    backend_->execScript(script);
}

void Database::setBusyWait(int ms)
{
    backend_->setBusyWait(ms);
}

void Database::backupTo(const QString& target)
{
    backend_->backupTo(target);
}

void Database::snapshotFile(const QString& source, const QString& target)
{
    if (Dialect::isServerAddress(source))
        PostgresBackend::snapshot(source, target);
    else
        SqliteBackend::snapshot(source, target);
}

QString Database::execOnFile(const QString& path, const QString& script)
{
    return SqliteBackend::execOnFile(path, script);
}

QStringList Database::check()
{
    return backend_->check();
}

// A file that cannot even be opened is reported as a one-line list holding the open error's
// message.
QStringList Database::checkFile(const QString& path)
{
    try {
        Database db(path);
        return db.check();
    } catch (const DbError& e) {
        return {e.message()};
    }
}

// Only depth 0 sends BEGIN; deeper calls only count, and rollbackOnly_ is cleared only by a fresh
// outermost begin.
void Database::beginTransaction()
{
    if (transactionDepth_ == 0) {
        backend_->ensureConnected();
        // Counted before it begins: an action whose BEGIN the broken
        // connection refused is said to be unsaved, not merely unread.
        transactionDepth_ = 1;
        try {
            execScript(dialect_.beginWrite());
        } catch (...) {
            transactionDepth_ = 0;
            throw;
        }
        rollbackOnly_ = false;
        return;
    }
    ++transactionDepth_;
}

// An inner commit only counts down. A refused outermost commit leaves the depth at 1, so the
// rollback in Transaction::commit brings it back to 0.
void Database::commitTransaction()
{
    if (transactionDepth_ > 1) {
        --transactionDepth_;
        return;
    }
    if (rollbackOnly_)
        throw DbError(actionUndoneMessage());
    backend_->commit();
    transactionDepth_ = 0;
    emit committed();
}

// An inner rollback only marks the action, and the outermost rollback undoes everything.
void Database::rollbackTransaction()
{
    --transactionDepth_;
    if (transactionDepth_ > 0) {
        // An inner part of the action failed: the whole action must go.
        rollbackOnly_ = true;
        return;
    }
    // Open statements would keep the rollback from finishing cleanly.
    for (auto& s : statements_)
        s.query->finish();
    backend_->rollback();
    rollbackOnly_ = false;
}

// The transaction rolls back in the destructor unless commit was reached, so an exception anywhere
// in the action undoes it.
Transaction::Transaction(Database& db) : db_(db)
{
    db_.beginTransaction();
}

Transaction::~Transaction()
{
    if (!done_)
        db_.rollbackTransaction();
}

// done_ is set first, so the destructor does not roll back a second time after the catch below has
// already done so.
void Transaction::commit()
{
    if (done_)
        return;
    done_ = true;
    try {
        db_.commitTransaction();
    } catch (...) {
        // A failed COMMIT leaves the transaction open: undo it so the next action starts clean.
        db_.rollbackTransaction();
        throw;
    }
}

// Opens a transaction of its own when none is running. The name comes from the depth, e.g. depth 1
// gives "part1", so nested savepoints differ. The saved rollbackOnly_ is put back after a rollback
// to the savepoint, which forgives an inner failure inside this part.
Savepoint::Savepoint(Database& db) : db_(db)
{
    if (!db_.inTransaction())
        own_ = std::make_unique<Transaction>(db_);
    depth_ = db_.transactionDepth_;
    rollbackOnly_ = db_.rollbackOnly_;
    name_ = QStringLiteral("part%1").arg(depth_);
    db_.execScript(QStringLiteral("SAVEPOINT ") + name_);
    ++db_.transactionDepth_;
}

Savepoint::~Savepoint()
{
    if (done_)
        return;
    try {
        // One statement at a time, so that each answer is read.
        db_.execScript(QStringLiteral("ROLLBACK TO SAVEPOINT ") + name_);
        db_.execScript(QStringLiteral("RELEASE SAVEPOINT ") + name_);
        db_.transactionDepth_ = depth_;
        db_.rollbackOnly_ = rollbackOnly_;
    } catch (...) {
        // The savepoint is gone with the whole transaction: the action cannot commit.
        db_.transactionDepth_ = depth_;
        db_.rollbackOnly_ = true;
    }
}

// A part in which an inner Transaction rolled back has changed rollbackOnly_ and cannot be
// released as good. Releasing restores the depth, then commits the transaction this Savepoint
// opened, if it opened one.
void Savepoint::release()
{
    if (done_)
        return;
    if (db_.rollbackOnly_ != rollbackOnly_)
        throw DbError(actionUndoneMessage());
    db_.execScript(QStringLiteral("RELEASE SAVEPOINT ") + name_);
    db_.transactionDepth_ = depth_;
    done_ = true;
    if (own_)
        own_->commit();
}
