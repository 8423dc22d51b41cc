#pragma once
// A data file: SQLite through Qt's driver, with the engine's own interface
// for what the driver does not offer (collation, exact sums, bare reads,
// snapshots with the backup API).

#include "data/storage_backend.h"

class SqliteBackend final : public StorageBackend {
public:
    using StorageBackend::StorageBackend;

    void connect() override;
    void verifyKindAndVersion() override;
    void disconnect() override { handle_ = nullptr; }

    bool streamsQueryRows() const override { return true; }
    StatementTraits traits(const QString& sql, QSqlQuery& prepared) const override;
    qint64 lastInsertId() const override;
    void execScript(const QString& script) override;
    DbError failure(const QSqlError& error) override;
    void setBusyWait(int ms) override;
    void setProgressHandler(int (*callback)(void*), void* context) override;

    void addMissingTables() override;
    void addMissingIndexes() override;
    QStringList check() override;

    void commit() override;
    void rollback() override;

    void backupTo(const QString& target) override;
    bool browseOnly() override;
    bool sharedAcrossComputers() const override { return false; }
    bool readKeepsWritersWaiting() const override { return true; }
    sqlite3* fileHandle() const override { return handle_; }

    std::unique_ptr<BareRows> bareRows(const QString& sql, const QVariantList& params) override;
    std::unique_ptr<TextRows> tableRows(const QString& table, const QStringList& columns) override;
    std::unique_ptr<TableWriter> tableWriter(const QString& table, const QStringList& columns) override;

    // A new data file from the delivered schema (never over an existing file).
    static void create(const QString& path);
    // A consistent snapshot of a data file that need not be open here.
    static void snapshot(const QString& source, const QString& target);
    // Runs a script on a data file that is not open here; the engine's message, empty on success.
    static QString execOnFile(const QString& path, const QString& script);

private:
    sqlite3* handle_ = nullptr;
};
