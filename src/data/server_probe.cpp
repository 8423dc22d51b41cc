/*
 * Turns libpq connection failures into fault kinds and user messages, and tests a server address
 * with a temporary QPSQL connection. probeServer opens the connection, then checks in order for
 * the program's table, the schema version and whether TLS is in use. Its uniquely named connection
 * is removed on every return path. classifyConnectionError matches English and Chinese server
 * wording by substring, so the order of its tests decides which fault wins.
 */
#include "data/server_probe.h"

#include "data/database.h"
#include "data/dialect.h"
#include "data/schema.h"


#include <QDir>
#include <QSqlDatabase>
#include <QSysInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {

// True when any one of the words occurs, ignoring case.
bool has(const QString& text, std::initializer_list<const char*> words)
{
    for (const char* w : words)
        if (text.contains(QString::fromUtf8(w), Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

ServerFault classifyConnectionError(const QString& text)
{
    // Server-side answers first: a refused password also reads "connection to
    // server ... failed".
    if (has(text, {"password authentication failed", "Password 认证失败", "密码认证失败"}))
        return ServerFault::PasswordWrong;
    if (has(text, {"no password supplied"}))
        return ServerFault::PasswordNeeded;
    if (has(text, {"pg_hba.conf"}))
        return ServerFault::NoAccess;
    // Both parts are required, so a message that names a role without "does not exist" falls
    // through to the later tests.
    if (has(text, {"role \"", "角色 \""}) && has(text, {"does not exist", "不存在"}))
        return ServerFault::NoAccess;
    if (has(text, {"database \"", "数据库 \""}) && has(text, {"does not exist", "不存在"}))
        return ServerFault::NoDatabase;
    if (has(text, {"does not support SSL", "不支持 SSL"}))
        return ServerFault::TlsRefused;
    if (has(text, {"root certificate file", "根证书文件"}))
        return ServerFault::NoServerCertificate;
    if (has(text, {"could not translate host name", "无法解释主机名", "Name or service not known", "未知的名称或服务"}))
        return ServerFault::HostUnknown;
    if (has(text, {"Connection refused", "拒绝连接", "timeout expired", "超时满", "No route to host",
                   "Network is unreachable", "No such file or directory", "没有那个文件或目录",
                   "could not connect", "connection to server", "连接到"}))
        return ServerFault::Unreachable;
    // A text that matches nothing, including an empty one, is Other.
    return ServerFault::Other;
}

QString serverFaultMessage(ServerFault fault, const ServerAddress& a, const QString& detail)
{
    // A socket folder is shown without a port; a network host is shown as "nas:5433".
    const QString where = a.host + (a.host.startsWith(u'/') ? QString() : u':' + QString::number(a.port));
    QString text;
    switch (fault) {
    case ServerFault::None:
        text = QStringLiteral("连接成功：%1").arg(a.displayName());
        break;
    case ServerFault::HostUnknown:
        text = QStringLiteral("找不到服务器“%1”，请检查服务器地址。").arg(a.host);
        break;
    case ServerFault::Unreachable:
        text = QStringLiteral("无法连接服务器 %1：服务器没有响应或拒绝连接。请确认服务器已开启，地址和端口正确。").arg(where);
        break;
    case ServerFault::PasswordNeeded:
        text = QStringLiteral("服务器要求输入用户“%1”的密码。").arg(a.user);
        break;
    case ServerFault::PasswordWrong:
        text = QStringLiteral("用户名或密码错误（用户“%1”）。").arg(a.user);
        break;
    case ServerFault::NoAccess:
        text = QStringLiteral("服务器不允许此计算机或用户“%1”连接数据库“%2”，请服务器的管理员检查用户和 pg_hba.conf。")
                   .arg(a.user, a.database);
        break;
    case ServerFault::NoDatabase:
        text = QStringLiteral("服务器上没有数据库“%1”。").arg(a.database);
        break;
    case ServerFault::TlsRefused:
        text = QStringLiteral("服务器不支持加密连接（TLS），而此连接要求加密。");
        break;
    case ServerFault::NoServerCertificate:
        text = QStringLiteral("此计算机上没有服务器的证书，无法验证服务器。请把服务器的证书（服务器数据目录中的 server.crt）"
                              "复制到本机的 %1，再连接；或选择“必须加密”（加密但不验证服务器）。")
                   .arg(QDir::toNativeSeparators(serverCertificatePath()));
        break;
    case ServerFault::NotOurData:
        text = QStringLiteral("数据库“%1”不是本程序的数据（其中没有账簿）。可用“上传到服务器…”把数据文件放到空数据库中。").arg(a.database);
        break;
    case ServerFault::OtherVersion:
        text = QStringLiteral("数据库“%1”的数据版本与本程序不符。").arg(a.database);
        break;
    case ServerFault::Other:
        text = QStringLiteral("无法打开服务器账簿 %1。").arg(a.displayName());
        break;
    }
    const QString said = detail.trimmed();
    // The server's own wording is appended only to failures, never to a success.
    if (!said.isEmpty() && fault != ServerFault::None)
        text += QStringLiteral("\n\n服务器的回答：") + said;
    return text;
}

QString serverCertificatePath()
{
    // PGSSLROOTCERT, when set, replaces libpq's default root certificate file
    // ~/.postgresql/root.crt.
    const QString named = qEnvironmentVariable("PGSSLROOTCERT");
    return named.isEmpty() ? QDir::home().filePath(QStringLiteral(".postgresql/root.crt")) : named;
}

QString applicationName()
{
    // Only letters, digits and a few marks: it goes into a connection option
    // between quotes, and the server keeps at most 63 bytes of it.
    QString host = QSysInfo::machineHostName();
    // Keeps ASCII letters, digits, '-', '.' and '_', so "my pc" becomes "mypc". Because only ASCII
    // remains, left(60) also stays under 63 bytes.
    host.removeIf([](QChar c) { return !(c.unicode() < 128 && (c.isLetterOrNumber() || c == u'-' || c == u'.' || c == u'_')); });
    return (QStringLiteral("Quorvel ") + (host.isEmpty() ? QStringLiteral("?") : host)).left(60);
}

QString encryptionWords(bool encrypted)
{
    return encrypted ? QStringLiteral("（加密连接）") : QStringLiteral("（未加密）");
}

bool connectionEncrypted(Database& db)
{
    // An SSL row that is missing or null reads as false.
    return db.scalar(QStringLiteral("SELECT ssl FROM pg_stat_ssl WHERE pid=pg_backend_pid()")).toBool();
}

ServerProbeResult probeServer(const ServerAddress& address, const QString& password, int timeoutSeconds)
{
    // A fresh UUID in the name keeps this probe from colliding with any other named connection.
    const QString name = QStringLiteral("probe-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    ServerProbeResult result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        if (!db.isValid()) {
            result.message = QStringLiteral("本程序缺少 PostgreSQL 驱动（Debian 软件包 libqt6sql6-psql），无法连接服务器账簿。");
            // The handle is dropped before removeDatabase, so no copy of the connection is still
            // in use when it is removed.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            return result;
        }
        db.setHostName(address.host);
        db.setPort(address.port);
        db.setDatabaseName(address.database);
        db.setUserName(address.user);
        db.setPassword(password);
        // The application name is single-quoted, which is why applicationName() strips quotes and
        // spaces.
        db.setConnectOptions(QStringLiteral("sslmode=%1;connect_timeout=%2;application_name='%3'")
                                 .arg(address.sslMode)
                                 .arg(timeoutSeconds)
                                 .arg(applicationName()));
        if (!db.open()) {
            const QString said = db.lastError().databaseText();
            result.fault = classifyConnectionError(said);
            result.message = serverFaultMessage(result.fault, address, said);
        } else {
            // What opening the book will check: the program's tables, then the schema version.
            const Dialect server(Dialect::Engine::Server);
            QSqlQuery q(db);
            // The unquoted table name is folded to lower case on the server, so the lookup uses
            // 'ulist'.
            const bool ours = q.exec(QStringLiteral("SELECT to_regclass('ulist') IS NOT NULL")) && q.next() && q.value(0).toBool();
            if (!ours)
                result.fault = ServerFault::NotOurData;
            else if (!q.exec(server.versionQuery()) || !q.next() ||
                     Dialect::versionFromMark(q.value(0).toString()) != kSchemaVersion)
                result.fault = ServerFault::OtherVersion;
            else
                result.fault = ServerFault::None;
            // Encryption is checked even when the data check failed, but it is added to the
            // message only on success.
            result.encrypted = q.exec(QStringLiteral("SELECT ssl FROM pg_stat_ssl WHERE pid=pg_backend_pid()")) && q.next() &&
                               q.value(0).toBool();
            result.message = serverFaultMessage(result.fault, address);
            if (result.fault == ServerFault::None)
                result.message += encryptionWords(result.encrypted);
            // The query and the connection are released before the block ends, so removeDatabase
            // below finds no live user of the connection.
            q = QSqlQuery();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}
