#pragma once
// The one connection to the book, and the transaction guard every action runs
// in.  Statements are prepared once and run with bound parameters; an error
// carries the engine's own message.  What differs between a data file and a
// server book is done by the engine's back end (storage_backend.h).

#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <stdexcept>

#include "data/dialect.h"
#include "data/storage_backend.h"

class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message, bool busy = false, bool conflict = false);
    QString message() const { return message_; }
    // Another program held the data file longer than the connection waits.
    bool busy() const { return busy_; }
    // The server could not fit this action beside another one's: nothing of it
    // was written, and running the whole action again may succeed.
    bool conflict() const { return conflict_; }

private:
    QString message_;
    bool busy_ = false;
    bool conflict_ = false;
};

// What the user reads when the data file stayed busy.
QString dataFileBusyMessage();
// What the user reads when other programs kept changing the same book.
QString serverConflictMessage();
// What the user reads when a write is refused because the file is open to be
// looked at only (a backup).
QString browseOnlyRefusal();

class Database : public QObject {
    Q_OBJECT
public:
    // Opens an existing data file: pragmas, collation, then the integrity of the
    // file's kind and version are checked.  Throws DbError with a Chinese message
    // when the file is missing, is no database or has an unknown version.
    // A "postgresql://" address opens a book database on a server instead (the
    // password comes from PGPASSWORD or ~/.pgpass, never from the address).
    explicit Database(const QString& path, QObject* parent = nullptr);
    // The password for a server address, used by every later connection to it
    // (this program's windows, copies, backups); kept in memory only.  An empty
    // password forgets it.
    static void setServerPassword(const QString& address, const QString& password);
    ~Database() override;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Writes a new data file from the delivered schema.  Refuses a path that
    // exists; on a server, a database that already holds tables.
    static void create(const QString& path);

    // The file's absolute path, or the server address as given.
    QString path() const { return path_; }
    const Dialect& dialect() const { return dialect_; }
    // For choosing the data source only; what differs between the engines
    // belongs to their back ends.
    bool onServer() const { return dialect_.server(); }
    StorageBackend& backend() const { return *backend_; }
    // Every write is refused: a data file opened to be looked at only (a backup).
    bool browseOnly() { return backend_->browseOnly(); }
    // Every computer of the household works on the same tables, and other
    // programs may be on them at any time (a server book).
    bool sharedAcrossComputers() const { return backend_->sharedAcrossComputers(); }
    // The server connection broke and has not been made again yet.
    bool connectionLost() const { return backend_->connectionLost(); }
    // The server refused the password when the connection was made again
    // (it was changed while the program ran); tried again only now and then.
    bool passwordRefused() const { return backend_->passwordRefused(); }
    // Connects again now with a new password (a refused one, or a server that
    // is back sooner than the next attempt).
    bool reconnectWith(const QString& password) { return backend_->reconnectWith(password); }

    // The tables of the database and the columns of one, from its own catalog
    // (names in lower case on the server).
    QStringList tables();
    QStringList columns(const QString& table);

    // Makes the schema's indexes that a file made by an earlier build of this
    // version lacks (they only speed up reading).  The program calls it on the
    // file it works on, never on a file it only checks.
    void addMissingIndexes();
    // Adds the program's later tables (kAddedTables) that the file lacks;
    // called before addMissingIndexes, which then makes their indexes.  On a
    // server it brings a database an earlier build made up to this build's
    // schema, in one transaction (DbError when that fails).
    void addMissingTables();
    QSqlDatabase connection() const { return QSqlDatabase::database(connectionName_, false); }
    // The engine's handle of a data file; null on a server.
    sqlite3* handle() const { return backend_->fileHandle(); }

    // Runs a statement with positional parameters ("?"); returns the active query,
    // positioned before the first row.  The query object is cached by its text,
    // so the caller reads it before running the same text again.  A statement
    // that writes is refused (DbError) unless a Transaction guard is open: every
    // change belongs to one whole action.
    QSqlQuery& run(const QString& sql, const QVariantList& params = {});
    // First column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString& sql, const QVariantList& params = {});
    // Number of rows the statement returns at least one of.
    bool exists(const QString& sql, const QVariantList& params = {});
    // Key of the row the last insert on this connection wrote.
    qint64 lastInsertId() const;
    // Runs a script of several statements without parameters (schema, pragmas).
    void execScript(const QString& script);

    bool inTransaction() const { return transactionDepth_ > 0; }

    // Runs one whole action (its own Transaction inside `action`).  On a
    // server, an action that collides with another program's is run again a
    // few times; then it is refused (DbError with serverConflictMessage()).
    static constexpr int kActionAttempts = 5;
    void runAction(const std::function<void()>& action);

    // A callback the engine calls now and then during a long statement (the
    // file engine only); nonzero from it interrupts the statement.
    void setProgressHandler(int (*callback)(void*), void* context);

    // How long a statement waits for another program that holds the file.
    static constexpr int kDefaultBusyWaitMs = 10000;
    void setBusyWait(int ms);

    // Closes the file (restore replaces it) and opens it again.
    void close();
    void reopen();

    // Writes a consistent snapshot of the open database to `target` with the
    // engine's backup API, overwriting an existing file only once the snapshot
    // is complete.  Throws DbError (the target stays as it was) on failure, for
    // example when the folder does not exist.
    void backupTo(const QString& target);
    // The same from a data file (or a server address) that this object need
    // not have open, on a connection of its own (any thread).
    static void snapshotFile(const QString& source, const QString& target);

    // Runs a script on a data file that is not open here, on a connection of
    // its own; returns the engine's message, empty on success.
    static QString execOnFile(const QString& path, const QString& script);

    // Integrity and version problems of an open database; empty when sound.
    QStringList check();
    // Integrity and version problems of any file, without keeping it open.
    static QStringList checkFile(const QString& path);

    // On a server: from now on, what other programs commit to this database
    // is announced by changedElsewhere() within about a second (LISTEN/NOTIFY;
    // every commit of this program notifies the others).  Nothing on a file.
    void followOtherPrograms();

signals:
    // After every outermost commit: windows and the dashboard refresh from it.
    void committed();
    // Another program committed a change to the same server database.
    void changedElsewhere();
    // The server connection broke (a server restart, the network); the
    // program connects again by itself before its next statement.
    void serverConnectionLost();
    void serverReconnected();
    // Connecting again was refused for the password: the user is asked for
    // the new one (reconnectWith).  Sent once per refused password.
    void serverPasswordRefused();

private:
    friend class Transaction;
    friend class Savepoint;
    friend class SqliteBackend;
    friend class PostgresBackend;
    void open();
    // Removes the named connection and the statements prepared on it.
    void dropConnection();
    void beginTransaction();
    void commitTransaction();
    void rollbackTransaction();
    [[noreturn]] void fail(const QSqlError& error);

    QString path_;
    Dialect dialect_;
    QString connectionName_;
    std::unique_ptr<StorageBackend> backend_;
    bool open_ = false;
    qint64 lastInsertId_ = 0;   // of the last statement that reported its key
    struct Statement {
        std::shared_ptr<QSqlQuery> query;
        StatementTraits traits;
    };
    QHash<QString, Statement> statements_;
    int transactionDepth_ = 0;
    bool rollbackOnly_ = false;   // an inner guard gave up: the outer one may not commit
};

// All statements of one user action: begins at construction, commits with
// commit(), rolls back when destroyed uncommitted (an exception, an early
// return).  Guards nest: an inner guard is part of the outer action, and when
// an inner one is abandoned the whole action is rolled back.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Database& db_;
    bool done_ = false;
};

// One part of a larger action that may fail on its own (one plan of a run):
// inside the open transaction it either keeps its statements (release()) or,
// destroyed unreleased, takes back exactly its own and leaves the rest of the
// action able to commit.  Without an open transaction it is one.
class Savepoint {
public:
    explicit Savepoint(Database& db);
    ~Savepoint();
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;
    void release();

private:
    Database& db_;
    std::unique_ptr<Transaction> own_;
    QString name_;
    int depth_ = 0;
    bool rollbackOnly_ = false;
    bool done_ = false;
};
