#include "data/database.h"

#include "data/data_copy.h"
#include "data/file_modes.h"

#include "data/gbk.h"
#include "data/schema.h"
#include "data/server_probe.h"
#include "data/action_retry.h"
#include "data/server_handle.h"
#include "data/common_messages.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMutex>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlResult>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <cstring>
#include <utility>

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

QString readOnlyRefusal(int errorCode)
{
    // SQLITE_READONLY and its extended codes.
    if ((errorCode & 0xff) != SQLITE_READONLY)
        return QString();
    return browseOnlyRefusal();
}

namespace {

QString engineMessage(const QSqlError& e)
{
    const QString db = e.databaseText();
    return db.isEmpty() ? e.text() : db;
}

int gbkCollation(void*, int lenA, const void* a, int lenB, const void* b)
{
    const QByteArray ga = Gbk::encode(QString::fromUtf8(static_cast<const char*>(a), lenA));
    const QByteArray gb = Gbk::encode(QString::fromUtf8(static_cast<const char*>(b), lenB));
    const int n = std::min(ga.size(), gb.size());
    const int c = std::memcmp(ga.constData(), gb.constData(), static_cast<size_t>(n));
    if (c != 0)
        return c;
    return ga.size() < gb.size() ? -1 : ga.size() > gb.size() ? 1 : 0;
}

// MONEYSUM(x): an exact total of integer amounts.  SQLite's SUM stops with
// "integer overflow" beyond 64 bits and TOTAL rounds to a double; this one
// sums in 128 bits and returns the total as an integer, or as its decimal
// text when it no longer fits (MoneyTotal reads both).  NULLs are skipped; an
// empty set gives 0.
void moneySumStep(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    auto* acc = static_cast<__int128*>(sqlite3_aggregate_context(ctx, sizeof(__int128)));
    if (!acc)
        return sqlite3_result_error_nomem(ctx);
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
    auto* acc = static_cast<__int128*>(sqlite3_aggregate_context(ctx, 0));
    const __int128 v = acc ? *acc : 0;
    if (v >= std::numeric_limits<sqlite3_int64>::min() && v <= std::numeric_limits<sqlite3_int64>::max())
        return sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(v));
    const bool negative = v < 0;
    unsigned __int128 abs = negative ? -static_cast<unsigned __int128>(v) : static_cast<unsigned __int128>(v);
    char digits[48];
    int pos = sizeof digits;
    digits[--pos] = '\0';
    do {
        digits[--pos] = char('0' + int(abs % 10));
        abs /= 10;
    } while (abs != 0);
    if (negative)
        digits[--pos] = '-';
    sqlite3_result_text(ctx, digits + pos, -1, SQLITE_TRANSIENT);
}

constexpr int kBusyWaitMs = Database::kDefaultBusyWaitMs;

bool isBusy(int code)
{
    return (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED;
}

QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("account-%1").arg(counter.fetchAndAddRelaxed(1));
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

// Whether a transaction whose COMMIT lost its answer with the connection was
// committed after all: asked on a new connection while the server comes
// back.  "in progress" (its commit still under way) and no answer ask again.
bool committedMeanwhile(const QString& address, qint64 transactionId)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 10000) {
        const QString name = nextConnectionName();
        QString status;
        bool answered = false;
        try {
            QSqlDatabase db = connectServer(name, address);
            {
                QSqlQuery q(db);
                if (q.exec(QStringLiteral("SELECT txid_status(%1)").arg(transactionId)) && q.next()) {
                    answered = true;
                    status = q.value(0).toString();
                }
            }
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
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

// The schema's own spelling of a table or column name the server lists in lower case.
QString schemaSpelling(const QString& name)
{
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

SchemaNames deliveredNames()
{
    SchemaNames names;
    const QString schema = QString::fromUtf8(kSchemaSql);
    static const QRegularExpression table(QStringLiteral(R"(^CREATE TABLE (\w+) \(([^;]*)\);)"), QRegularExpression::MultilineOption);
    static const QRegularExpression column(QStringLiteral(R"(^\s*(\w+)\s)"), QRegularExpression::MultilineOption);
    static const QRegularExpression index(QStringLiteral(R"(^CREATE (?:UNIQUE )?INDEX (\w+) )"), QRegularExpression::MultilineOption);
    for (auto t = table.globalMatch(schema); t.hasNext();) {
        const QRegularExpressionMatch m = t.next();
        QStringList& cols = names.columns[m.captured(1).toLower()];
        for (auto c = column.globalMatch(m.captured(2)); c.hasNext();)
            cols << c.next().captured(1).toLower();
    }
    for (auto i = index.globalMatch(schema); i.hasNext();)
        names.indexes << i.next().captured(1).toLower();
    return names;
}

} // namespace

int compareGbk(const QString& a, const QString& b)
{
    const QByteArray ua = a.toUtf8(), ub = b.toUtf8();
    return gbkCollation(nullptr, int(ua.size()), ua.constData(), int(ub.size()), ub.constData());
}

void Database::setServerPassword(const QString& address, const QString& password)
{
    QMutexLocker locked(&passwordsLock);
    if (password.isEmpty())
        serverPasswords().remove(address);
    else
        serverPasswords().insert(address, password);
}

Database::Database(const QString& path, QObject* parent)
    : QObject(parent),
      path_(Dialect::isServerAddress(path) ? path : QFileInfo(path).absoluteFilePath()),
      dialect_(Dialect::isServerAddress(path) ? Dialect::Engine::Server : Dialect::Engine::File),
      connectionName_(nextConnectionName())
{
    if (!onServer() && !QFileInfo(path_).isFile())
        throw DbError(dataFileMissingMessage(path_));
    open();
}

Database::~Database()
{
    close();
}

void Database::open()
{
    if (onServer())
        return openServer();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
        if (!db.isValid())
            throw DbError(QStringLiteral("缺少 SQLite 数据库驱动"));
        db.setDatabaseName(path_);
        if (!db.open()) {
            const QString msg = engineMessage(db.lastError());
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(connectionName_);
            throw DbError(QStringLiteral("无法打开数据库文件：%1").arg(msg));
        }
        const QVariant h = db.driver()->handle();
        if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
            throw DbError(QStringLiteral("SQLite 驱动不提供连接句柄"));
        handle_ = *static_cast<sqlite3* const*>(h.constData());
        open_ = true;
    }
    try {
        if (sqlite3_create_collation_v2(handle_, "GBK", SQLITE_UTF8, nullptr, gbkCollation, nullptr) != SQLITE_OK ||
            sqlite3_create_function_v2(handle_, "MONEYSUM", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr,
                                       moneySumStep, moneySumFinal, nullptr) != SQLITE_OK)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(handle_)));
        execScript(QStringLiteral("PRAGMA foreign_keys=OFF; PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;"));
        // A statement that meets another program's write waits for it a few
        // seconds before it fails.
        sqlite3_busy_timeout(handle_, kBusyWaitMs);
        verifyKindAndVersion();
    } catch (...) {
        close();
        throw;
    }
}

void Database::openServer()
{
    connectServer(connectionName_, path_);
    open_ = true;
    try {
        verifyKindAndVersion();
    } catch (...) {
        close();
        throw;
    }
}

void Database::verifyKindAndVersion()
{
    if (onServer()) {
        if (!exists(QStringLiteral("SELECT 1 FROM information_schema.tables WHERE table_schema=current_schema() AND table_name='ulist'")))
            throw DbError(QStringLiteral("该数据库不是本程序的数据库"));
        const int version = Dialect::versionFromMark(scalar(dialect_.versionQuery()).toString());
        if (version != kSchemaVersion)
            throw DbError(databaseVersionMismatchMessage(version, kSchemaVersion));
        return;
    }
    // Reading the schema fails with "file is not a database" for foreign files.
    const QVariant version = scalar(QStringLiteral("PRAGMA user_version"));
    if (!version.isValid())
        throw DbError(QStringLiteral("无法读取数据库文件的版本"));
    if (version.toInt() != kSchemaVersion)
        throw DbError(fileVersionMismatchMessage(version.toInt(), kSchemaVersion));
    if (!exists(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name='UList'")))
        throw DbError(QStringLiteral("该文件不是本程序的数据库"));
}

void Database::addMissingIndexes()
{
    // A server database gains them with its later tables (upgradeServer).
    if (onServer())
        return;
    // Indexes speed up reading only; a file that cannot take one (read-only)
    // is used without it.
    static const QRegularExpression createIndex(QStringLiteral(R"(^\s*CREATE (?:UNIQUE )?INDEX (\w+) ON [^;]+)"),
                                                QRegularExpression::MultilineOption);
    for (auto it = createIndex.globalMatch(QString::fromUtf8(kSchemaSql)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (exists(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='index' AND name=?"), {m.captured(1)}))
            continue;
        try {
            execScript(m.captured(0));
        } catch (const DbError&) {
        }
    }
}

QString Database::schemaTableStatement(const QString& table)
{
    const QRegularExpression create(QStringLiteral(R"(^CREATE TABLE %1 \([^;]*\);)").arg(QRegularExpression::escape(table)),
                                    QRegularExpression::MultilineOption);
    return create.match(QString::fromUtf8(kSchemaSql)).captured(0);
}

void Database::addMissingTables()
{
    if (onServer())
        return upgradeServer();
    // A file that cannot take the table (read-only) is used without it; the
    // actions that need it then fail with the engine's message.
    for (const char* table : kAddedTables) {
        if (exists(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?"), {QString::fromLatin1(table)}))
            continue;
        try {
            execScript(schemaTableStatement(QString::fromLatin1(table)));
        } catch (const DbError&) {
        }
    }
}

// What a server database made by an earlier build lacks of this build's
// schema: the later tables and the indexes, as statements in the server's form.
QStringList Database::missingOnServer()
{
    QStringList have;
    for (const QString& t : tables())
        have << t.toLower();
    QStringList missing;
    for (const char* table : kAddedTables)
        if (!have.contains(QString::fromLatin1(table).toLower()))
            missing << Dialect::serverStatement(schemaTableStatement(QString::fromLatin1(table)));
    QStringList indexes;
    QSqlQuery& q = run(dialect_.indexesQuery());
    while (q.next())
        indexes << q.value(0).toString().toLower();
    q.finish();
    static const QRegularExpression createIndex(QStringLiteral(R"(^\s*CREATE (?:UNIQUE )?INDEX (\w+) ON [^;]+)"),
                                                QRegularExpression::MultilineOption);
    for (auto it = createIndex.globalMatch(QString::fromUtf8(kSchemaSql)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!indexes.contains(m.captured(1).toLower()))
            missing << Dialect::serverStatement(m.captured(0));
    }
    return missing;
}

void Database::upgradeServer()
{
    if (!exists(Dialect::serverOutdatedQuery()) && !exists(Dialect::caseFoldingNameColumnsQuery()) && missingOnServer().isEmpty())
        return;
    // All of it or nothing, as one action; another program upgrading at the
    // same moment makes this one collide and find nothing left to do.
    try {
        runAction([this] {
            Transaction tx(*this);
            if (exists(Dialect::serverOutdatedQuery()))
                execScript(Dialect::serverFunctions());
            QList<std::pair<QString, QString>> caseFolding;
            QSqlQuery& q = run(Dialect::caseFoldingNameColumnsQuery());
            while (q.next())
                caseFolding.append({q.value(0).toString(), q.value(1).toString()});
            q.finish();
            if (!caseFolding.isEmpty())
                for (const QString& statement : Dialect::nameColumnsByRule(caseFolding))
                    execScript(statement);
            for (const QString& statement : missingOnServer())
                execScript(statement);
            tx.commit();
        });
    } catch (const DbError& e) {
        throw DbError(QStringLiteral("服务器账簿由本程序的较早版本建立，需要更新，但更新没有成功：%1").arg(e.message()));
    }
}

namespace {

const char* const kChangesChannel = "quorvel_changes";

} // namespace

bool Database::connectionBroken()
{
    PGconn* conn = serverHandle(connection());
    if (conn && PQstatus(conn) == CONNECTION_OK)
        return false;
    if (!lost_) {
        lost_ = true;
        // Its socket is gone with the connection.
        delete followSocket_;
        followSocket_ = nullptr;
        emit serverConnectionLost();
    }
    return true;
}

bool Database::reconnectIfLost()
{
    if (!lost_ || transactionDepth_ > 0)
        return !lost_;
    // Not every second for ever: a server that stays away, or a password it
    // refuses, is tried again after a pause that grows (a refused password
    // after a long one: the user is asked for the new one, see reconnectWith).
    if (QDateTime::currentMSecsSinceEpoch() < nextReconnectMs_)
        return false;
    // The old socket is gone with the connection; the timer keeps trying.
    delete followSocket_;
    followSocket_ = nullptr;
    statements_.clear();
    if (QSqlDatabase::contains(connectionName_)) {
        {
            QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(connectionName_);
    }
    try {
        connectServer(connectionName_, path_);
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
            emit serverPasswordRefused();
        }
        return false;
    }
    failedReconnects_ = 0;
    nextReconnectMs_ = 0;
    passwordRefused_ = false;
    emit serverReconnected();
    // What the others did meanwhile was never announced here.
    emit changedElsewhere();
    return true;
}

bool Database::reconnectWith(const QString& password)
{
    setServerPassword(path_, password);
    nextReconnectMs_ = 0;
    return reconnectIfLost();
}

void Database::followOtherPrograms()
{
    if (!onServer() || followSocket_)
        return;
    following_ = true;
    PGconn* conn = serverHandle(connection());
    if (!conn)
        throw DbError(QStringLiteral("PostgreSQL 驱动不提供连接句柄"));
    QSqlQuery listen(connection());
    if (!listen.exec(QStringLiteral("LISTEN ") + QLatin1String(kChangesChannel)))
        throw DbError(engineMessage(listen.lastError()));
    if (!follower_) {
        follower_ = std::make_unique<QObject>();
        // Notices usually wake the socket; those that arrived while a statement
        // of this program was running were read with its answer and wait in
        // libpq, which the timer looks at every second (it also notices a
        // broken connection and connects again).
        auto* timer = new QTimer(follower_.get());
        QObject::connect(timer, &QTimer::timeout, this, [this] { drainNotifications(); });
        timer->start(1000);
    }
    followSocket_ = new QSocketNotifier(PQsocket(conn), QSocketNotifier::Read, follower_.get());
    QObject::connect(followSocket_, &QSocketNotifier::activated, this, [this] { drainNotifications(); });
}

void Database::drainNotifications()
{
    if (!open_ || !onServer() || transactionDepth_ > 0)
        return;
    if (lost_) {
        reconnectIfLost();
        return;
    }
    PGconn* conn = serverHandle(connection());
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
        emit changedElsewhere();
}

void Database::close()
{
    followSocket_ = nullptr;
    follower_.reset();
    statements_.clear();
    handle_ = nullptr;
    open_ = false;
    transactionDepth_ = 0;
    if (QSqlDatabase::contains(connectionName_)) {
        {
            QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(connectionName_);
    }
}

void Database::reopen()
{
    close();
    if (!onServer() && !QFileInfo(path_).isFile())
        throw DbError(dataFileMissingMessage(path_));
    open();
}

void Database::create(const QString& path)
{
    if (Dialect::isServerAddress(path)) {
        // The whole schema in one transaction: a failure leaves the database empty.
        const QString name = nextConnectionName();
        {
            QSqlDatabase db = connectServer(name, path);
            QSqlQuery q(db);
            QString message;
            if (!q.exec(Dialect(Dialect::Engine::Server).tablesQuery()))
                message = engineMessage(q.lastError());
            else if (q.next())
                message = QStringLiteral("数据库中已有数据表，不会覆盖：%1").arg(path);
            else if (!q.exec(QStringLiteral("BEGIN")) ||
                     !q.exec(Dialect(Dialect::Engine::Server).schemaScript()) || !q.exec(QStringLiteral("COMMIT"))) {
                message = cannotCreateDatabaseMessage(engineMessage(q.lastError()));
                q.exec(QStringLiteral("ROLLBACK"));
            }
            q = QSqlQuery();
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            if (!message.isEmpty())
                throw DbError(message);
        }
        return;
    }
    const QFileInfo info(path);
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
    int rc = sqlite3_open_v2(QFile::encodeName(temp).constData(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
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
    sqlite3_close(db);
    if (rc != SQLITE_OK) {
        QFile::remove(temp);
        throw DbError(cannotCreateDatabaseMessage(message));
    }
    if (!QFile::rename(temp, info.absoluteFilePath())) {
        QFile::remove(temp);
        throw DbError(cannotWriteFileMessage(info.absoluteFilePath()));
    }
}

void Database::fail(const QSqlError& error)
{
    // Only a change under way is lost with the connection: a read that fails
    // after an action committed must not say that the action was not saved.
    if (onServer() && connectionBroken())
        throw DbError((transactionDepth_ > 0
                           ? QStringLiteral("与服务器账簿的连接断开了，刚才的操作没有保存。程序会重新连接，请稍后再做一次。\n\n%1")
                           : QStringLiteral("与服务器账簿的连接断开了，账簿暂时无法读取。程序会重新连接，之后会重新显示。\n\n%1"))
                          .arg(engineMessage(error)));
    if (dialect_.isConflict(error))
        throw DbError(serverConflictMessage(), false, true);
    if (!onServer() && handle_) {
        const int code = sqlite3_extended_errcode(handle_);
        if (const QString readOnly = readOnlyRefusal(code); !readOnly.isEmpty())
            throw DbError(readOnly);
        if (isBusy(code))
            throw DbError(dataFileBusyMessage(), true);
    }
    throw DbError(engineMessage(error));
}

QSqlQuery& Database::run(const QString& sql, const QVariantList& params)
{
    if (!open_)
        throw DbError(databaseNotOpenMessage());
    if (lost_ && transactionDepth_ == 0 && !reconnectIfLost())
        throw DbError(serverUnreachableMessage());
    auto& slot = statements_[sql];
    if (!slot.query) {
        auto q = std::make_shared<QSqlQuery>(connection());
        // On the server a forward-only query streams its rows and keeps the
        // connection busy until read out; statements here nest, so each
        // result is fetched whole.
        q->setForwardOnly(!onServer());
        if (!q->prepare(dialect_.statement(sql))) {
            const QSqlError error = q->lastError();
            statements_.remove(sql);
            fail(error);
        }
        if (onServer()) {
            slot.writes = Dialect::statementWrites(sql);
            slot.reportsKey = Dialect::isInsert(sql);
        } else {
            // The engine itself says whether the statement can change the file.
            const QVariant h = q->result()->handle();
            sqlite3_stmt* stmt = h.isValid() && qstrcmp(h.typeName(), "sqlite3_stmt*") == 0
                                     ? *static_cast<sqlite3_stmt* const*>(h.constData())
                                     : nullptr;
            slot.writes = !stmt || !sqlite3_stmt_readonly(stmt);
        }
        slot.query = std::move(q);
    }
    if (slot.writes && transactionDepth_ == 0)
        throw DbError(QStringLiteral("写入数据库必须在事务中进行：%1").arg(sql.left(60)));
    QSqlQuery& q = *slot.query;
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
    if (slot.reportsKey) {
        while (q.next())
            lastInsertId_ = q.value(0).toLongLong();
        q.finish();
    }
    return q;
}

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
    if (onServer())
        return lastInsertId_;
    return handle_ ? sqlite3_last_insert_rowid(handle_) : 0;
}

QStringList Database::tables()
{
    QStringList names;
    QSqlQuery& q = run(dialect_.tablesQuery());
    while (q.next())
        names << (onServer() ? schemaSpelling(q.value(0).toString()) : q.value(0).toString());
    q.finish();
    return names;
}

QStringList Database::columns(const QString& table)
{
    QStringList names;
    QSqlQuery& q = run(dialect_.columnsQuery(), {table});
    while (q.next())
        names << (onServer() ? schemaSpelling(q.value(0).toString()) : q.value(0).toString());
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
    if (handle_)
        sqlite3_progress_handler(handle_, callback ? 20000 : 0, callback, context);
}

void Database::runServerScript(const QString& script)
{
    QSqlQuery q(connection());
    if (!q.exec(script))
        fail(q.lastError());
}

void Database::execScript(const QString& script)
{
    if (!open_)
        throw DbError(databaseNotOpenMessage());
    if (onServer())
        return runServerScript(script);
    char* err = nullptr;
    const int rc = sqlite3_exec(handle_, script.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const QString msg = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errmsg(handle_));
        sqlite3_free(err);
        if (isBusy(rc))
            throw DbError(dataFileBusyMessage(), true);
        const QString readOnly = readOnlyRefusal(sqlite3_extended_errcode(handle_));
        throw DbError(readOnly.isEmpty() ? msg : readOnly);
    }
}

void Database::setBusyWait(int ms)
{
    if (onServer()) {
        execScript(QStringLiteral("SET lock_timeout = %1").arg(ms));
        return;
    }
    if (handle_)
        sqlite3_busy_timeout(handle_, ms);
}

namespace {

// Writes a snapshot of `source` (main database) into `target` with the backup
// API: into a temporary name first, moved over `target` only once complete.
// The snapshot is as private as the file it copies (`sourceFile`).
// A server's books as a normal data file: copied into a new file beside the
// target (one consistent read of the server, checked on arrival), which then
// replaces the target in one step.
void snapshotServer(const QString& address, const QString& target)
{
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

void snapshotInto(sqlite3* source, const QString& sourceFile, const QString& target)
{
    const QFileInfo info(target);
    if (!info.absoluteDir().exists())
        throw DbError(folderMissingMessage(info.absolutePath()));
    const QString temp = info.absoluteFilePath() + QStringLiteral(".writing");
    QFile::remove(temp);
    if (!FileModes::createFile(temp))
        throw DbError(cannotWriteFileMessage(info.absoluteFilePath()));
    sqlite3* out = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(temp).constData(), &out, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    QString message;
    if (rc == SQLITE_OK) {
        sqlite3_backup* b = sqlite3_backup_init(out, "main", source, "main");
        if (!b) {
            rc = sqlite3_errcode(out);
        } else {
            // Another program's write holds the file for a moment: wait for it
            // (as every statement does) instead of failing at once.
            QDeadlineTimer deadline(kBusyWaitMs);
            for (;;) {
                rc = sqlite3_backup_step(b, -1);
                if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || deadline.hasExpired())
                    break;
                sqlite3_sleep(20);
            }
            sqlite3_backup_finish(b);
            rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
        }
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(out, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK)
        message = out ? QString::fromUtf8(sqlite3_errmsg(out)) : QStringLiteral("无法创建文件");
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
    FileModes::setMode(temp, FileModes::modeOf(sourceFile));
    // Replace the target only now and in one step, so a failure leaves it as it was.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(info.absoluteFilePath()).constData()) != 0) {
        QFile::remove(temp);
        throw DbError(cannotWriteFileMessage(info.absoluteFilePath()));
    }
}

} // namespace

void Database::backupTo(const QString& target)
{
    if (onServer())
        return snapshotServer(path_, target);
    if (!handle_)
        throw DbError(databaseNotOpenMessage());
    snapshotInto(handle_, path_, target);
}

void Database::snapshotFile(const QString& source, const QString& target)
{
    if (Dialect::isServerAddress(source))
        return snapshotServer(source, target);
    sqlite3* in = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(source).constData(), &in, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(in));
        sqlite3_close(in);
        throw DbError(backupFailedMessage(message));
    }
    sqlite3_busy_timeout(in, kBusyWaitMs);
    try {
        snapshotInto(in, source, target);
    } catch (...) {
        sqlite3_close(in);
        throw;
    }
    sqlite3_close(in);
}

QString Database::execOnFile(const QString& path, const QString& script)
{
    sqlite3* db = nullptr;
    char* err = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, script.toUtf8().constData(), nullptr, nullptr, &err);
    QString message;
    if (rc != SQLITE_OK)
        message = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_free(err);
    if (sqlite3_close(db) != SQLITE_OK && message.isEmpty())
        message = QStringLiteral("无法写入文件");
    return message;
}

QStringList Database::check()
{
    QStringList problems;
    if (onServer()) {
        // The server keeps its storage whole; what can differ is the catalog.
        try {
            const int version = Dialect::versionFromMark(scalar(dialect_.versionQuery()).toString());
            if (version != kSchemaVersion)
                problems << databaseVersionMismatchMessage(version, kSchemaVersion);
            const SchemaNames want = deliveredNames();
            QStringList have;
            for (const QString& t : tables())
                have << t.toLower();
            for (auto it = want.columns.begin(); it != want.columns.end(); ++it) {
                if (!have.contains(it.key())) {
                    // A later table comes when a program opens the book (upgradeServer).
                    const bool later = std::any_of(std::begin(kAddedTables), std::end(kAddedTables),
                                                   [&](const char* t) { return it.key() == QString::fromLatin1(t).toLower(); });
                    if (!later)
                        problems << missingTableMessage(it.key());
                    continue;
                }
                QStringList cols;
                for (const QString& c : columns(it.key()))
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
            QSqlQuery& q = run(dialect_.indexesQuery());
            while (q.next())
                indexes << q.value(0).toString();
            q.finish();
            for (const QString& i : want.indexes)
                // A later table's indexes come with it (tables are named first).
                if (!indexes.contains(i) && have.contains(i.section(u'_', 0, 0)))
                    problems << QStringLiteral("缺少索引 %1").arg(i);
            if (scalar(QStringLiteral("SELECT count(*) FROM information_schema.triggers WHERE trigger_schema=current_schema()")).toLongLong() > 0 ||
                scalar(QStringLiteral("SELECT count(*) FROM information_schema.views WHERE table_schema=current_schema()")).toLongLong() > 0)
                problems << QStringLiteral("数据库中有不属于本程序的触发器或视图");
        } catch (const DbError& e) {
            problems << e.message();
        }
        return problems;
    }
    try {
        QSqlQuery& q = run(QStringLiteral("PRAGMA integrity_check"));
        while (q.next()) {
            const QString line = q.value(0).toString();
            if (line != QLatin1String("ok"))
                problems << line;
        }
        q.finish();
        const int version = scalar(QStringLiteral("PRAGMA user_version")).toInt();
        if (version != kSchemaVersion)
            problems << fileVersionMismatchMessage(version, kSchemaVersion);
    } catch (const DbError& e) {
        problems << e.message();
    }
    return problems;
}

QStringList Database::checkFile(const QString& path)
{
    try {
        Database db(path);
        return db.check();
    } catch (const DbError& e) {
        return {e.message()};
    }
}

bool Database::browseOnly()
{
    // Only a backup file is opened to be looked at; a server book never is.
    if (onServer())
        return false;
    return (handle_ && sqlite3_db_readonly(handle_, "main") == 1) || scalar(QStringLiteral("PRAGMA query_only")).toInt() == 1;
}

void Database::beginTransaction()
{
    if (transactionDepth_ == 0) {
        if (lost_ && !reconnectIfLost())
            throw DbError(serverUnreachableMessage());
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

void Database::commitTransaction()
{
    if (transactionDepth_ > 1) {
        --transactionDepth_;
        return;
    }
    if (rollbackOnly_)
        throw DbError(actionUndoneMessage());
    if (onServer()) {
        // The notice is part of the transaction: the other programs get it
        // when, and only if, the commit succeeds.  Each statement is sent on
        // its own so that its answer is read: the server may refuse the COMMIT
        // itself (a serialization failure found at commit), and the driver
        // reports only the first answer of a script.
        // A transaction that an error already ended would "commit" as a
        // rollback without an error: it must not count as saved.
        PGconn* conn = serverHandle(connection());
        if (conn && PQtransactionStatus(conn) == PQTRANS_INERROR)
            throw DbError(actionUndoneMessage());
        // With the notice the transaction's number: when the connection
        // breaks during the COMMIT, the server may have committed all the
        // same, and only the number tells afterwards.
        QSqlQuery& q = run(QStringLiteral("SELECT pg_notify('%1', ''), txid_current()").arg(QLatin1String(kChangesChannel)));
        const qint64 transactionId = q.next() ? q.value(1).toLongLong() : 0;
        q.finish();
        try {
            execScript(QStringLiteral("COMMIT"));
        } catch (const DbError&) {
            conn = serverHandle(connection());
            const bool connectionLost = !conn || PQstatus(conn) != CONNECTION_OK;
            if (!connectionLost || transactionId == 0 || !committedMeanwhile(path_, transactionId))
                throw;
        }
    } else {
        execScript(QStringLiteral("COMMIT"));
    }
    transactionDepth_ = 0;
    emit committed();
}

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
    if (onServer() && open_) {
        // A COMMIT the server refused has ended the transaction already.
        PGconn* conn = serverHandle(connection());
        if (!conn || PQtransactionStatus(conn) != PQTRANS_IDLE)
            QSqlQuery(connection()).exec(QStringLiteral("ROLLBACK"));
    }
    else if (handle_ && !sqlite3_get_autocommit(handle_))
        sqlite3_exec(handle_, "ROLLBACK", nullptr, nullptr, nullptr);
    rollbackOnly_ = false;
}

Transaction::Transaction(Database& db) : db_(db)
{
    db_.beginTransaction();
}

Transaction::~Transaction()
{
    if (!done_)
        db_.rollbackTransaction();
}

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
