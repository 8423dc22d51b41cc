/*
 * Picks a data file's or a server book's back end by the address, and supplies the error text and
 * connection names every back end uses.
 */
#include "data/storage_backend.h"

#include "data/dialect.h"
#include "data/postgres_backend.h"
#include "data/sqlite_backend.h"

#include <QAtomicInt>
#include <QSqlError>

std::unique_ptr<StorageBackend> makeStorageBackend(Database& db, const QString& address)
{
    if (Dialect::isServerAddress(address))
        return std::make_unique<PostgresBackend>(db);
    return std::make_unique<SqliteBackend>(db);
}

QString engineMessage(const QSqlError& error)
{
    const QString db = error.databaseText();
    return db.isEmpty() ? error.text() : db;
}

QString nextConnectionName()
{
    static QAtomicInt counter;
    // The atomic counter gives each call its own number, even across threads.
    return QStringLiteral("account-%1").arg(counter.fetchAndAddRelaxed(1));
}
