#pragma once
// What one database engine does for a Database: the connection and its
// settings, the catalog and the upgrade of an earlier build's schema, how a
// statement fails, the end of a transaction, snapshots, and the bare reads
// and row streams of long passes.  Database keeps what both share (the
// transaction guard, committed(), the statement cache); a data file is served
// by SqliteBackend, a server book by PostgresBackend.  The SQL text of each
// engine comes from the Dialect, never from here.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <string_view>
#include <vector>

class Database;
class DbError;
class QSqlError;
class QSqlQuery;
struct sqlite3;

// A column value in the one text form both engines agree on: integers in
// decimal, floating numbers in their shortest exact form, text as UTF-8.
struct FieldText {
    bool null = false;
    std::string_view text;
};

// The rows of a read stepped through with the engine's own interface.
class BareRows {
public:
    virtual ~BareRows() = default;
    // The next row (false at the end); throws DbError on an error.
    virtual bool next() = 0;
    virtual qint64 integer(int column) const = 0;
    // The text of a column as the engine holds it (UTF-8), valid until the next step.
    virtual std::string_view text(int column) const = 0;
    // A column as a QVariant of its stored type (NULL as an invalid QVariant).
    virtual QVariant value(int column) const = 0;
};

// Rows of a whole table as FieldText, for copies between engines.
class TextRows {
public:
    virtual ~TextRows() = default;
    // Fills `fields` with the next row (false at the end); throws DbError.
    virtual bool next(std::vector<FieldText>& fields) = 0;
};

// Rows written into one table inside the open transaction.  finish() reports
// what the engine refused; destroyed unfinished, the rows are abandoned (the
// transaction then cannot commit).
class TableWriter {
public:
    virtual ~TableWriter() = default;
    virtual void add(const std::vector<FieldText>& row) = 0;
    virtual void finish() = 0;
};

// What a statement does, as far as the guard needs to know.
struct StatementTraits {
    bool writes = false;
    bool reportsKey = false;   // its new row's key arrives as its result (RETURNING)
};

class StorageBackend {
public:
    explicit StorageBackend(Database& db) : db_(db) {}
    virtual ~StorageBackend() = default;
    StorageBackend(const StorageBackend&) = delete;
    StorageBackend& operator=(const StorageBackend&) = delete;

    // Makes the Database's named connection (DbError when it cannot), with
    // everything the engine needs on it before the first statement.
    virtual void connect() = 0;
    // Whether the database is this program's and of this version (DbError).
    virtual void verifyKindAndVersion() = 0;
    // Lets go of what the engine keeps besides the connection.
    virtual void disconnect() {}

    // Before a statement, outside an action: a broken connection is made
    // again if it can be (DbError when the book cannot be reached now).
    // Inside an action nothing happens; its statements fail with the break.
    virtual void ensureConnected() {}
    virtual bool connectionLost() const { return false; }
    virtual bool passwordRefused() const { return false; }
    virtual bool reconnectWith(const QString&) { return true; }
    // Announces other programs' commits (Database::changedElsewhere()).
    virtual void followOtherPrograms() {}

    // Rows of a query stream from the engine (one result at a time), or
    // every result is fetched whole so that statements can nest.
    virtual bool streamsQueryRows() const = 0;
    virtual StatementTraits traits(const QString& sql, QSqlQuery& prepared) const = 0;
    virtual qint64 lastInsertId() const = 0;
    virtual void execScript(const QString& script) = 0;
    // The engine's error as the DbError the user reads.
    virtual DbError failure(const QSqlError& error) = 0;
    virtual void setBusyWait(int ms) = 0;
    virtual void setProgressHandler(int (*)(void*), void*) {}

    // The schema: the catalog's spelling of a name, the later tables and the
    // indexes an earlier build's database lacks, and what differs from it.
    virtual QString catalogName(const QString& name) const { return name; }
    virtual void addMissingTables() = 0;
    virtual void addMissingIndexes() = 0;
    virtual QStringList check() = 0;

    // The end of the outermost transaction.  commit() throws DbError when
    // the engine did not keep the action.
    virtual void commit() = 0;
    virtual void rollback() = 0;

    virtual void backupTo(const QString& target) = 0;
    virtual bool browseOnly() = 0;
    // Every computer of the household works on the same tables (a server book).
    virtual bool sharedAcrossComputers() const = 0;
    // A read transaction keeps other programs' commits waiting while it lasts.
    virtual bool readKeepsWritersWaiting() const = 0;
    // The engine's own handle of a data file; null on a server.
    virtual sqlite3* fileHandle() const { return nullptr; }

    virtual std::unique_ptr<BareRows> bareRows(const QString& sql, const QVariantList& params) = 0;
    // "SELECT <columns> FROM <table> ORDER BY ID" as text.
    virtual std::unique_ptr<TextRows> tableRows(const QString& table, const QStringList& columns) = 0;
    virtual std::unique_ptr<TableWriter> tableWriter(const QString& table, const QStringList& columns) = 0;

protected:
    Database& db_;
};

// The back end of a data file or (a "postgresql://" address) a server book.
std::unique_ptr<StorageBackend> makeStorageBackend(Database& db, const QString& address);

// The engine's own text of an error, or Qt's when the engine gave none.
QString engineMessage(const QSqlError& error);
// A name for a new Qt connection, unique in the process.
QString nextConnectionName();
