#include "data/postgres_backend.h"

#include "data/common_messages.h"
#include "data/data_copy.h"
#include "data/database.h"
#include "data/file_modes.h"
#include "data/schema.h"
#include "data/server_probe.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>
#include <libpq-fe.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

const char* const kChangesChannel = "quorvel_changes";

// libpq's connection under a QPSQL connection, for the work Qt's driver does
// not offer; null for any other connection.
PGconn* serverHandle(const QSqlDatabase& db)
{
    // Qt names the handle's type after the struct, "pg_conn*".
    const QVariant h = db.isValid() ? db.driver()->handle() : QVariant();
    if (!h.isValid() || (qstrcmp(h.typeName(), "pg_conn*") != 0 && qstrcmp(h.typeName(), "PGconn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(h.constData());
}

// Passwords the program was given for server addresses (from the keyring or
// typed), in memory only: libpq's own PGPASSWORD and ~/.pgpass serve the tool.
QMutex passwordsLock;
QHash<QString, QString>& serverPasswords()
{
    static QHash<QString, QString> passwords;
    return passwords;
}

// Adds a QPSQL connection named `name` for a libpq address and opens it.
// The address is read by libpq itself; a password written into it is refused
// (it would end up in settings, logs and process lists).
QSqlDatabase connectServer(const QString& name, const QString& address)
{
    char* parseError = nullptr;
    PQconninfoOption* options = PQconninfoParse(address.toUtf8().constData(), &parseError);
    if (!options) {
        const QString why = parseError ? QString::fromUtf8(parseError).trimmed() : QString();
        PQfreemem(parseError);
        throw DbError(QStringLiteral("数据库服务器地址有误：%1").arg(why));
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    QStringList rest;
    bool password = false;
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        if (!o->val)
            continue;
        const QString key = QString::fromUtf8(o->keyword), value = QString::fromUtf8(o->val);
        if (key == QLatin1String("password"))
            password = true;
        else if (key == QLatin1String("host"))
            db.setHostName(value);
        else if (key == QLatin1String("port"))
            db.setPort(value.toInt());
        else if (key == QLatin1String("user"))
            db.setUserName(value);
        else if (key == QLatin1String("dbname"))
            db.setDatabaseName(value);
        else
            rest << key + u'=' + value;
    }
    PQconninfoFree(options);
    auto drop = [&] {
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    };
    if (password) {
        drop();
        throw DbError(QStringLiteral("数据库服务器地址中不能写密码，请用 PGPASSWORD 或 ~/.pgpass 提供密码"));
    }
    if (!db.isValid()) {
        drop();
        throw DbError(QStringLiteral("缺少 PostgreSQL 数据库驱动（libqt6sql6-psql）"));
    }
    // A server that does not answer is reported within seconds, not minutes.
    if (!std::any_of(rest.cbegin(), rest.cend(), [](const QString& o) { return o.startsWith(QLatin1String("connect_timeout=")); }))
        rest << QStringLiteral("connect_timeout=10");
    // Who is connected, for the server's list of sessions (and a restore that must be alone).
    if (!std::any_of(rest.cbegin(), rest.cend(), [](const QString& o) { return o.startsWith(QLatin1String("application_name=")); }))
        rest << QStringLiteral("application_name='%1'").arg(applicationName());
    {
        QMutexLocker locked(&passwordsLock);
        if (const auto it = serverPasswords().constFind(address); it != serverPasswords().cend())
            db.setPassword(*it);
    }
    db.setConnectOptions(rest.join(u';'));
    // Exact sums (numeric) arrive as their decimal text, never as a double.
    db.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!db.open()) {
        const QString msg = engineMessage(db.lastError()).trimmed();
        drop();
        throw DbError(QStringLiteral("无法连接数据库服务器：%1").arg(msg));
    }
    return db;
}

// A connection of its own for one piece of work, removed afterwards.
void withOwnConnection(const QString& address, const std::function<void(QSqlDatabase&)>& work)
{
    const QString name = nextConnectionName();
    {
        QSqlDatabase db = connectServer(name, address);
        work(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// Whether a transaction whose COMMIT lost its answer with the connection was
// committed after all: asked on a new connection while the server comes
// back.  "in progress" (its commit still under way) and no answer ask again.
bool committedMeanwhile(const QString& address, qint64 transactionId)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 10000) {
        QString status;
        bool answered = false;
        try {
            withOwnConnection(address, [&](QSqlDatabase& db) {
                QSqlQuery q(db);
                if (q.exec(QStringLiteral("SELECT txid_status(%1)").arg(transactionId)) && q.next()) {
                    answered = true;
                    status = q.value(0).toString();
                }
            });
        } catch (const DbError&) {
        }
        if (answered && status != QLatin1String("in progress"))
            return status == QLatin1String("committed");
        QThread::msleep(250);
    }
    return false;
}

// Tables, their columns and the indexes of the schema file, names in lower case.
struct SchemaNames {
    QMap<QString, QStringList> columns;
    QStringList indexes;
};

SchemaNames deliveredNames()
{
    SchemaNames names;
    const QString schema = QString::fromUtf8(kSchemaSql);
    static const QRegularExpression table(QStringLiteral(R"(^CREATE TABLE (\w+) \(([^;]*)\);)"), QRegularExpression::MultilineOption);
    static const QRegularExpression column(QStringLiteral(R"(^\s*(\w+)\s)"), QRegularExpression::MultilineOption);
    for (auto t = table.globalMatch(schema); t.hasNext();) {
        const QRegularExpressionMatch m = t.next();
        QStringList& cols = names.columns[m.captured(1).toLower()];
        for (auto c = column.globalMatch(m.captured(2)); c.hasNext();)
            cols << c.next().captured(1).toLower();
    }
    for (const auto& [name, statement] : schemaIndexStatements())
        names.indexes << name.toLower();
    return names;
}

bool isConflictState(const char* state)
{
    return state && Dialect(Dialect::Engine::Server)
                        .isConflict(QSqlError(QString(), QString(), QSqlError::StatementError, QString::fromLatin1(state)));
}

// The server's refusal of a bare read or a COPY as the user reads it.
[[noreturn]] void serverFailure(PGconn* conn, PGresult* result = nullptr)
{
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const QString message = QString::fromUtf8(result && *PQresultErrorMessage(result) ? PQresultErrorMessage(result)
                                                                                      : PQerrorMessage(conn))
                                .trimmed();
    const bool conflict = isConflictState(state);
    PQclear(result);
    if (conflict)
        throw DbError(serverConflictMessage(), false, true);
    throw DbError(message);
}

PGconn* serverConnection(Database& db)
{
    PGconn* conn = serverHandle(db.connection());
    if (!conn)
        throw DbError(databaseNotOpenMessage());
    return conn;
}

// Starts a COPY on the connection; the server's refusal is thrown.
void startCopy(PGconn* conn, const QString& sql, ExecStatusType expected)
{
    PGresult* r = PQexec(conn, sql.toUtf8().constData());
    if (PQresultStatus(r) != expected)
        serverFailure(conn, r);
    PQclear(r);
}

// Reads what the server answers after a COPY and throws when it refused.
void endCopy(PGconn* conn)
{
    PGresult* failed = nullptr;
    while (PGresult* r = PQgetResult(conn)) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK && !failed)
            failed = r;
        else
            PQclear(r);
    }
    if (failed)
        serverFailure(conn, failed);
}

// Postgres type numbers of the columns read as integers or exact decimals.
constexpr Oid kInt8 = 20, kInt2 = 21, kInt4 = 23, kFloat4 = 700, kFloat8 = 701, kNumeric = 1700, kBool = 16, kBytea = 17;

QByteArray parameterText(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? "1" : "0";
    case QMetaType::QByteArray:
        return v.toByteArray();
    default:
        return v.toString().toUtf8();
    }
}

// The whole result, read row by row.
class ServerBareRows final : public BareRows {
public:
    ServerBareRows(Database& db, const QString& sql, const QVariantList& params)
    {
        PGconn* conn = serverConnection(db);
        std::vector<QByteArray> texts;
        std::vector<const char*> values;
        texts.reserve(size_t(params.size()));
        for (const QVariant& v : params) {
            texts.push_back(v.isNull() ? QByteArray() : parameterText(v));
            values.push_back(v.isNull() ? nullptr : texts.back().constData());
        }
        const QByteArray text = Dialect::numberedParameters(db.dialect().statement(sql)).toUtf8();
        result_ = PQexecParams(conn, text.constData(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
        if (PQresultStatus(result_) != PGRES_TUPLES_OK) {
            PGresult* failed = result_;
            result_ = nullptr;
            serverFailure(conn, failed);
        }
    }
    ~ServerBareRows() override { PQclear(result_); }

    bool next() override { return ++row_ < PQntuples(result_); }
    qint64 integer(int column) const override { return std::strtoll(PQgetvalue(result_, row_, column), nullptr, 10); }
    std::string_view text(int column) const override
    {
        return std::string_view(PQgetvalue(result_, row_, column), size_t(PQgetlength(result_, row_, column)));
    }
    QVariant value(int column) const override
    {
        if (PQgetisnull(result_, row_, column))
            return QVariant();
        const std::string_view t = text(column);
        switch (PQftype(result_, column)) {
        case kInt8:
        case kInt2:
        case kInt4:
            return qint64(integer(column));
        case kFloat4:
        case kFloat8:
            return std::strtod(t.data(), nullptr);
        case kBool:
            return qint64(t == "t" ? 1 : 0);
        case kBytea:
            return QByteArray::fromHex(QByteArray(t.data() + 2, qsizetype(t.size()) - 2));
        case kNumeric:   // exact sums: their decimal text, as MoneyTotal reads them
        default:
            return QString::fromUtf8(t.data(), qsizetype(t.size()));
        }
    }

private:
    PGresult* result_ = nullptr;
    int row_ = -1;
};

// "COPY (...) TO STDOUT": one row a message, fields split at tabs, backslash
// escapes undone in place.
class ServerTextRows final : public TextRows {
public:
    ServerTextRows(Database& db, const QString& sql) : conn_(serverConnection(db))
    {
        startCopy(conn_, QStringLiteral("COPY (%1) TO STDOUT").arg(sql), PGRES_COPY_OUT);
        copying_ = true;
    }
    ~ServerTextRows() override
    {
        PQfreemem(line_);
        if (!copying_)
            return;
        // Abandoned half-way: the rest is read and dropped, so that the
        // connection can go on.
        char* rest = nullptr;
        while (PQgetCopyData(conn_, &rest, 0) > 0)
            PQfreemem(rest);
        while (PGresult* r = PQgetResult(conn_))
            PQclear(r);
    }

    bool next(std::vector<FieldText>& fields) override
    {
        PQfreemem(line_);
        line_ = nullptr;
        const int n = PQgetCopyData(conn_, &line_, 0);
        if (n == -1) {
            copying_ = false;
            endCopy(conn_);
            return false;
        }
        if (n < 0) {
            copying_ = false;
            serverFailure(conn_);
        }
        char* p = line_;
        char* const end = line_ + n - (n > 0 && line_[n - 1] == '\n' ? 1 : 0);
        for (size_t i = 0; i < fields.size(); ++i) {
            if (end - p >= 2 && p[0] == '\\' && p[1] == 'N' && (p + 2 == end || p[2] == '\t')) {
                fields[i] = {true, {}};
                p += p + 2 == end ? 2 : 3;
                continue;
            }
            char* const start = p;
            char* out = p;
            while (p < end && *p != '\t') {
                if (*p == '\\' && p + 1 < end) {
                    const char e = p[1];
                    p += 2;
                    switch (e) {
                    case 't': *out++ = '\t'; break;
                    case 'n': *out++ = '\n'; break;
                    case 'r': *out++ = '\r'; break;
                    case 'b': *out++ = '\b'; break;
                    case 'f': *out++ = '\f'; break;
                    case 'v': *out++ = '\v'; break;
                    default: *out++ = e;
                    }
                    continue;
                }
                *out++ = *p++;
            }
            fields[i] = {false, std::string_view(start, size_t(out - start))};
            if (p < end)
                ++p;   // the tab
        }
        return true;
    }

private:
    PGconn* conn_;
    char* line_ = nullptr;
    bool copying_ = false;
};

// "COPY <table>(<columns>) FROM STDIN": one stream of rows; the server checks
// each against the column's type.
class ServerTableWriter final : public TableWriter {
public:
    ServerTableWriter(Database& db, const QString& table, const QStringList& columns) : conn_(serverConnection(db))
    {
        startCopy(conn_, QStringLiteral("COPY %1(%2) FROM STDIN").arg(table, columns.join(u',')), PGRES_COPY_IN);
        open_ = true;
        buffer_.reserve(1 << 20);
    }
    ~ServerTableWriter() override
    {
        if (!open_)
            return;
        PQputCopyEnd(conn_, "abandoned");
        while (PGresult* r = PQgetResult(conn_))
            PQclear(r);
    }

    void add(const std::vector<FieldText>& row) override
    {
        for (size_t i = 0; i < row.size(); ++i) {
            if (i > 0)
                buffer_ += '\t';
            if (row[i].null) {
                buffer_ += "\\N";
                continue;
            }
            for (const char c : row[i].text) {
                switch (c) {
                case '\\': buffer_ += "\\\\"; break;
                case '\t': buffer_ += "\\t"; break;
                case '\n': buffer_ += "\\n"; break;
                case '\r': buffer_ += "\\r"; break;
                default: buffer_ += c;
                }
            }
        }
        buffer_ += '\n';
        if (buffer_.size() >= (1 << 20))
            flush();
    }

    void finish() override
    {
        flush();
        open_ = false;
        if (PQputCopyEnd(conn_, nullptr) != 1)
            serverFailure(conn_);
        endCopy(conn_);
    }

private:
    PGconn* conn_;
    QByteArray buffer_;
    bool open_ = false;

    void flush()
    {
        if (buffer_.isEmpty())
            return;
        if (PQputCopyData(conn_, buffer_.constData(), int(buffer_.size())) != 1) {
            open_ = false;
            serverFailure(conn_);
        }
        buffer_.clear();
    }
};

} // namespace

PostgresBackend::~PostgresBackend() = default;

void PostgresBackend::setPassword(const QString& address, const QString& password)
{
    QMutexLocker locked(&passwordsLock);
    if (password.isEmpty())
        serverPasswords().remove(address);
    else
        serverPasswords().insert(address, password);
}

void PostgresBackend::connect()
{
    connectServer(db_.connectionName_, db_.path());
}

void PostgresBackend::verifyKindAndVersion()
{
    if (!db_.exists(QStringLiteral("SELECT 1 FROM information_schema.tables WHERE table_schema=current_schema() AND table_name='ulist'")))
        throw DbError(QStringLiteral("该数据库不是本程序的数据库"));
    const int version = Dialect::versionFromMark(db_.scalar(db_.dialect().versionQuery()).toString());
    if (version != kSchemaVersion)
        throw DbError(databaseVersionMismatchMessage(version, kSchemaVersion));
}

void PostgresBackend::disconnect()
{
    followSocket_ = nullptr;
    follower_.reset();
}

QString PostgresBackend::catalogName(const QString& name) const
{
    // The schema's own spelling of a name the server lists in lower case.
    static const QHash<QString, QString> spelling = [] {
        QHash<QString, QString> out;
        static const QRegularExpression word(QStringLiteral(R"(\b([A-Za-z_]\w*)\b)"));
        for (auto it = word.globalMatch(QString::fromUtf8(kSchemaSql)); it.hasNext();) {
            // A word of the comments in lower case ("the budget ...") never
            // hides the name it spells.
            const QString w = it.next().captured(1);
            if (w != w.toLower() || !out.contains(w))
                out.insert(w.toLower(), w);
        }
        return out;
    }();
    return spelling.value(name, name);
}

// What a database made by an earlier build lacks of this build's schema: the
// later tables and the indexes, as statements in the server's form.
QStringList PostgresBackend::missingStatements()
{
    QStringList have;
    for (const QString& t : db_.tables())
        have << t.toLower();
    QStringList missing;
    for (const char* table : kAddedTables)
        if (!have.contains(QString::fromLatin1(table).toLower()))
            missing << Dialect::serverStatement(schemaTableStatement(QString::fromLatin1(table)));
    QStringList indexes;
    QSqlQuery& q = db_.run(db_.dialect().indexesQuery());
    while (q.next())
        indexes << q.value(0).toString().toLower();
    q.finish();
    for (const auto& [name, statement] : schemaIndexStatements())
        if (!indexes.contains(name.toLower()))
            missing << Dialect::serverStatement(statement);
    return missing;
}

void PostgresBackend::addMissingTables()
{
    if (!db_.exists(Dialect::serverOutdatedQuery()) && !db_.exists(Dialect::caseFoldingNameColumnsQuery()) &&
        missingStatements().isEmpty())
        return;
    // All of it or nothing, as one action; another program upgrading at the
    // same moment makes this one collide and find nothing left to do.
    try {
        db_.runAction([this] {
            Transaction tx(db_);
            if (db_.exists(Dialect::serverOutdatedQuery()))
                db_.execScript(Dialect::serverFunctions());
            QList<std::pair<QString, QString>> caseFolding;
            QSqlQuery& q = db_.run(Dialect::caseFoldingNameColumnsQuery());
            while (q.next())
                caseFolding.append({q.value(0).toString(), q.value(1).toString()});
            q.finish();
            if (!caseFolding.isEmpty())
                for (const QString& statement : Dialect::nameColumnsByRule(caseFolding))
                    db_.execScript(statement);
            for (const QString& statement : missingStatements())
                db_.execScript(statement);
            tx.commit();
        });
    } catch (const DbError& e) {
        throw DbError(QStringLiteral("服务器账簿由本程序的较早版本建立，需要更新，但更新没有成功：%1").arg(e.message()));
    }
}

bool PostgresBackend::connectionBroken()
{
    PGconn* conn = serverHandle(db_.connection());
    if (conn && PQstatus(conn) == CONNECTION_OK)
        return false;
    if (!lost_) {
        lost_ = true;
        // Its socket is gone with the connection.
        delete followSocket_;
        followSocket_ = nullptr;
        emit db_.serverConnectionLost();
    }
    return true;
}

void PostgresBackend::ensureConnected()
{
    if (lost_ && !db_.inTransaction() && !reconnectIfLost())
        throw DbError(serverUnreachableMessage());
}

bool PostgresBackend::reconnectIfLost()
{
    if (!lost_ || db_.inTransaction())
        return !lost_;
    // Not every second for ever: a server that stays away, or a password it
    // refuses, is tried again after a pause that grows (a refused password
    // after a long one: the user is asked for the new one, see reconnectWith).
    if (QDateTime::currentMSecsSinceEpoch() < nextReconnectMs_)
        return false;
    // The old socket is gone with the connection; the timer keeps trying.
    delete followSocket_;
    followSocket_ = nullptr;
    db_.dropConnection();
    try {
        connectServer(db_.connectionName_, db_.path());
        lost_ = false;
        if (following_)
            followOtherPrograms();
    } catch (const DbError& e) {
        lost_ = true;
        const ServerFault fault = classifyConnectionError(e.message());
        const bool refused = fault == ServerFault::PasswordWrong || fault == ServerFault::PasswordNeeded;
        // Quick tries for five seconds (a server that restarts), then 1, 2, 4
        // ... 60 seconds apart; a refused password at once 16 seconds or more.
        failedReconnects_ = refused ? std::max(failedReconnects_ + 1, 15) : failedReconnects_ + 1;
        const qint64 pauseMs = failedReconnects_ <= 10 ? 500 : std::min<qint64>(60000, qint64(1000) << std::min(failedReconnects_ - 11, 6));
        nextReconnectMs_ = QDateTime::currentMSecsSinceEpoch() + pauseMs;
        if (refused && !passwordRefused_) {
            passwordRefused_ = true;
            emit db_.serverPasswordRefused();
        }
        return false;
    }
    failedReconnects_ = 0;
    nextReconnectMs_ = 0;
    passwordRefused_ = false;
    emit db_.serverReconnected();
    // What the others did meanwhile was never announced here.
    emit db_.changedElsewhere();
    return true;
}

bool PostgresBackend::reconnectWith(const QString& password)
{
    setPassword(db_.path(), password);
    nextReconnectMs_ = 0;
    return reconnectIfLost();
}

void PostgresBackend::followOtherPrograms()
{
    if (followSocket_)
        return;
    following_ = true;
    PGconn* conn = serverHandle(db_.connection());
    if (!conn)
        throw DbError(QStringLiteral("PostgreSQL 驱动不提供连接句柄"));
    QSqlQuery listen(db_.connection());
    if (!listen.exec(QStringLiteral("LISTEN ") + QLatin1String(kChangesChannel)))
        throw DbError(engineMessage(listen.lastError()));
    if (!follower_) {
        follower_ = std::make_unique<QObject>();
        // Notices usually wake the socket; those that arrived while a statement
        // of this program was running were read with its answer and wait in
        // libpq, which the timer looks at every second (it also notices a
        // broken connection and connects again).
        auto* timer = new QTimer(follower_.get());
        QObject::connect(timer, &QTimer::timeout, &db_, [this] { drainNotifications(); });
        timer->start(1000);
    }
    followSocket_ = new QSocketNotifier(PQsocket(conn), QSocketNotifier::Read, follower_.get());
    QObject::connect(followSocket_, &QSocketNotifier::activated, &db_, [this] { drainNotifications(); });
}

void PostgresBackend::drainNotifications()
{
    if (!db_.open_ || db_.inTransaction())
        return;
    if (lost_) {
        reconnectIfLost();
        return;
    }
    PGconn* conn = serverHandle(db_.connection());
    if (!conn || PQconsumeInput(conn) == 0 || PQstatus(conn) != CONNECTION_OK) {
        if (connectionBroken())
            reconnectIfLost();
        return;
    }
    bool others = false;
    while (PGnotify* n = PQnotifies(conn)) {
        others = others || n->be_pid != PQbackendPID(conn);
        PQfreemem(n);
    }
    if (others)
        emit db_.changedElsewhere();
}

StatementTraits PostgresBackend::traits(const QString& sql, QSqlQuery&) const
{
    return {Dialect::statementWrites(sql), Dialect::isInsert(sql)};
}

qint64 PostgresBackend::lastInsertId() const
{
    return db_.lastInsertId_;
}

void PostgresBackend::execScript(const QString& script)
{
    QSqlQuery q(db_.connection());
    if (!q.exec(script))
        throw failure(q.lastError());
}

DbError PostgresBackend::failure(const QSqlError& error)
{
    // Only a change under way is lost with the connection: a read that fails
    // after an action committed must not say that the action was not saved.
    if (connectionBroken())
        return DbError((db_.inTransaction()
                            ? QStringLiteral("与服务器账簿的连接断开了，刚才的操作没有保存。程序会重新连接，请稍后再做一次。\n\n%1")
                            : QStringLiteral("与服务器账簿的连接断开了，账簿暂时无法读取。程序会重新连接，之后会重新显示。\n\n%1"))
                           .arg(engineMessage(error)));
    if (db_.dialect().isConflict(error))
        return DbError(serverConflictMessage(), false, true);
    return DbError(engineMessage(error));
}

void PostgresBackend::setBusyWait(int ms)
{
    db_.execScript(QStringLiteral("SET lock_timeout = %1").arg(ms));
}

QStringList PostgresBackend::check()
{
    // The server keeps its storage whole; what can differ is the catalog.
    QStringList problems;
    try {
        const int version = Dialect::versionFromMark(db_.scalar(db_.dialect().versionQuery()).toString());
        if (version != kSchemaVersion)
            problems << databaseVersionMismatchMessage(version, kSchemaVersion);
        const SchemaNames want = deliveredNames();
        QStringList have;
        for (const QString& t : db_.tables())
            have << t.toLower();
        for (auto it = want.columns.begin(); it != want.columns.end(); ++it) {
            if (!have.contains(it.key())) {
                // A later table comes when a program opens the book (addMissingTables).
                const bool later = std::any_of(std::begin(kAddedTables), std::end(kAddedTables),
                                               [&](const char* t) { return it.key() == QString::fromLatin1(t).toLower(); });
                if (!later)
                    problems << missingTableMessage(it.key());
                continue;
            }
            QStringList cols;
            for (const QString& c : db_.columns(it.key()))
                cols << c.toLower();
            for (const QString& c : it.value())
                if (!cols.contains(c))
                    problems << missingColumnMessage(it.key(), c);
            for (const QString& c : cols)
                if (!it.value().contains(c))
                    problems << extraColumnMessage(it.key(), c);
        }
        for (const QString& t : have)
            if (!want.columns.contains(t))
                problems << QStringLiteral("多出数据表 %1").arg(t);
        QStringList indexes;
        QSqlQuery& q = db_.run(db_.dialect().indexesQuery());
        while (q.next())
            indexes << q.value(0).toString();
        q.finish();
        for (const QString& i : want.indexes)
            // A later table's indexes come with it (tables are named first).
            if (!indexes.contains(i) && have.contains(i.section(u'_', 0, 0)))
                problems << QStringLiteral("缺少索引 %1").arg(i);
        if (db_.scalar(QStringLiteral("SELECT count(*) FROM information_schema.triggers WHERE trigger_schema=current_schema()")).toLongLong() > 0 ||
            db_.scalar(QStringLiteral("SELECT count(*) FROM information_schema.views WHERE table_schema=current_schema()")).toLongLong() > 0)
            problems << QStringLiteral("数据库中有不属于本程序的触发器或视图");
    } catch (const DbError& e) {
        problems << e.message();
    }
    return problems;
}

void PostgresBackend::commit()
{
    // The notice is part of the transaction: the other programs get it
    // when, and only if, the commit succeeds.  Each statement is sent on
    // its own so that its answer is read: the server may refuse the COMMIT
    // itself (a serialization failure found at commit), and the driver
    // reports only the first answer of a script.
    // A transaction that an error already ended would "commit" as a
    // rollback without an error: it must not count as saved.
    PGconn* conn = serverHandle(db_.connection());
    if (conn && PQtransactionStatus(conn) == PQTRANS_INERROR)
        throw DbError(actionUndoneMessage());
    // With the notice the transaction's number: when the connection
    // breaks during the COMMIT, the server may have committed all the
    // same, and only the number tells afterwards.
    QSqlQuery& q = db_.run(QStringLiteral("SELECT pg_notify('%1', ''), txid_current()").arg(QLatin1String(kChangesChannel)));
    const qint64 transactionId = q.next() ? q.value(1).toLongLong() : 0;
    q.finish();
    try {
        execScript(QStringLiteral("COMMIT"));
    } catch (const DbError&) {
        conn = serverHandle(db_.connection());
        const bool connectionLost = !conn || PQstatus(conn) != CONNECTION_OK;
        if (!connectionLost || transactionId == 0 || !committedMeanwhile(db_.path(), transactionId))
            throw;
    }
}

void PostgresBackend::rollback()
{
    if (!db_.open_)
        return;
    // A COMMIT the server refused has ended the transaction already.
    PGconn* conn = serverHandle(db_.connection());
    if (!conn || PQtransactionStatus(conn) != PQTRANS_IDLE)
        QSqlQuery(db_.connection()).exec(QStringLiteral("ROLLBACK"));
}

void PostgresBackend::backupTo(const QString& target)
{
    snapshot(db_.path(), target);
}

std::unique_ptr<BareRows> PostgresBackend::bareRows(const QString& sql, const QVariantList& params)
{
    return std::make_unique<ServerBareRows>(db_, sql, params);
}

std::unique_ptr<TextRows> PostgresBackend::tableRows(const QString& table, const QStringList& columns)
{
    return std::make_unique<ServerTextRows>(db_, QStringLiteral("SELECT %1 FROM %2 ORDER BY ID").arg(columns.join(u','), table));
}

std::unique_ptr<TableWriter> PostgresBackend::tableWriter(const QString& table, const QStringList& columns)
{
    return std::make_unique<ServerTableWriter>(db_, table, columns);
}

void PostgresBackend::create(const QString& address)
{
    // The whole schema in one transaction: a failure leaves the database empty.
    QString message;
    withOwnConnection(address, [&](QSqlDatabase& db) {
        const Dialect server(Dialect::Engine::Server);
        QSqlQuery q(db);
        if (!q.exec(server.tablesQuery()))
            message = engineMessage(q.lastError());
        else if (q.next())
            message = QStringLiteral("数据库中已有数据表，不会覆盖：%1").arg(address);
        else if (!q.exec(QStringLiteral("BEGIN")) || !q.exec(server.schemaScript()) || !q.exec(QStringLiteral("COMMIT"))) {
            message = cannotCreateDatabaseMessage(engineMessage(q.lastError()));
            q.exec(QStringLiteral("ROLLBACK"));
        }
    });
    if (!message.isEmpty())
        throw DbError(message);
}

void PostgresBackend::snapshot(const QString& address, const QString& target)
{
    // Copied into a new file beside the target (one consistent read of the
    // server, checked on arrival), which then replaces the target in one step.
    const QFileInfo info(target);
    if (!info.absoluteDir().exists())
        throw DbError(folderMissingMessage(info.absolutePath()));
    const QString temp = info.absoluteFilePath() + QStringLiteral(".writing");
    QFile::remove(temp);
    try {
        copyDataSource(address, temp);
    } catch (const DbError& e) {
        QFile::remove(temp);
        throw DbError(backupFailedMessage(e.message()));
    }
    FileModes::setMode(temp, FileModes::kPrivateFile);
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(info.absoluteFilePath()).constData()) != 0) {
        QFile::remove(temp);
        throw DbError(cannotWriteFileMessage(info.absoluteFilePath()));
    }
}
