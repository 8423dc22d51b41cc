#pragma once
// A server book: PostgreSQL through Qt's driver, with libpq itself for what
// the driver does not offer (notices of other programs' commits, the state
// of a transaction, COPY, bare reads).  A broken connection is made again by
// itself before the next action.

#include "data/storage_backend.h"

#include <QObject>

class QSocketNotifier;

class PostgresBackend final : public StorageBackend {
public:
    using StorageBackend::StorageBackend;
    ~PostgresBackend() override;

    void connect() override;
    void verifyKindAndVersion() override;
    void disconnect() override;

    void ensureConnected() override;
    bool connectionLost() const override { return lost_; }
    bool passwordRefused() const override { return passwordRefused_; }
    bool reconnectWith(const QString& password) override;
    void followOtherPrograms() override;

    bool streamsQueryRows() const override { return false; }
    StatementTraits traits(const QString& sql, QSqlQuery& prepared) const override;
    qint64 lastInsertId() const override;
    void execScript(const QString& script) override;
    DbError failure(const QSqlError& error) override;
    void setBusyWait(int ms) override;

    QString catalogName(const QString& name) const override;
    void addMissingTables() override;
    void addMissingIndexes() override {}   // they come with addMissingTables
    QStringList check() override;

    void commit() override;
    void rollback() override;

    void backupTo(const QString& target) override;
    bool browseOnly() override { return false; }
    bool sharedAcrossComputers() const override { return true; }
    bool readKeepsWritersWaiting() const override { return false; }

    std::unique_ptr<BareRows> bareRows(const QString& sql, const QVariantList& params) override;
    std::unique_ptr<TextRows> tableRows(const QString& table, const QStringList& columns) override;
    std::unique_ptr<TableWriter> tableWriter(const QString& table, const QStringList& columns) override;

    // The password for an address, used by every later connection to it;
    // kept in memory only.  An empty password forgets it.
    static void setPassword(const QString& address, const QString& password);
    // The schema in an empty database (refused when it holds tables).
    static void create(const QString& address);
    // The books of a server as a data file.
    static void snapshot(const QString& address, const QString& target);

private:
    std::unique_ptr<QObject> follower_;   // the socket watch and timer of followOtherPrograms()
    QSocketNotifier* followSocket_ = nullptr;   // owned by follower_
    bool following_ = false;
    bool lost_ = false;                   // the connection broke; connect again before the next action
    bool passwordRefused_ = false;
    int failedReconnects_ = 0;
    qint64 nextReconnectMs_ = 0;          // QDateTime::currentMSecsSinceEpoch() of the next attempt

    void upgrade();
    QStringList missingStatements();
    void drainNotifications();
    // Connects again when the connection broke and no action is under way;
    // false while the server cannot be reached.
    bool reconnectIfLost();
    bool connectionBroken();
};
