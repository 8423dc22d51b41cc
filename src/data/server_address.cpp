/*
 * Converts between the dialog's connection parts and a libpq URI, and sorts hosts into home
 * network or internet to choose the default TLS mode. uri() writes what fromUri() reads back.
 * fromUri() refuses any address that carries a password.
 */
#include "data/server_address.h"

#include "data/dialect.h"

#include <QHostAddress>
#include <QUrl>
#include <QUrlQuery>

namespace {

const QString kScheme = QStringLiteral("postgresql://");
const QString kShortScheme = QStringLiteral("postgres://");

bool knownSslMode(const QString& mode)
{
    for (const char* m : kSslModes)
        if (mode == QLatin1String(m))
            return true;
    return false;
}

} // namespace

QString ServerAddress::uri() const
{
    // Only letters, digits and these marks stay literal, so a user "a b" is written as "a%20b".
    const QByteArray keep("-._~");
    QString text = kScheme;
    if (!user.isEmpty())
        text += QString::fromLatin1(QUrl::toPercentEncoding(user, keep)) + u'@';
    const bool socketFolder = host.startsWith(u'/');
    if (!socketFolder) {
        QHostAddress ip;
        if (ip.setAddress(host) && ip.protocol() == QAbstractSocket::IPv6Protocol)
            text += u'[' + host + u']';
        else
            text += QString::fromLatin1(QUrl::toPercentEncoding(host, keep));
    }
    text += u':' + QString::number(port);
    text += u'/' + QString::fromLatin1(QUrl::toPercentEncoding(database, keep));
    QStringList params;
    if (socketFolder)
        params << QStringLiteral("host=") + QString::fromLatin1(QUrl::toPercentEncoding(host, keep + "/"));
    params << QStringLiteral("sslmode=") + sslMode;
    return text + u'?' + params.join(u'&');
}

std::optional<ServerAddress> ServerAddress::fromUri(const QString& text)
{
    if (!Dialect::isServerAddress(text))
        return std::nullopt;
    // QUrl reads the authority, path and query the way libpq writes them.
    QString normal = text;
    // QUrl is given the long scheme so both spellings parse the same way.
    if (normal.startsWith(kShortScheme))
        normal = kScheme + normal.mid(kShortScheme.size());
    const QUrl url(normal, QUrl::StrictMode);
    if (!url.isValid() || !url.password().isEmpty())
        return std::nullopt;
    ServerAddress a;
    a.user = url.userName(QUrl::FullyDecoded);
    a.host = url.host(QUrl::FullyDecoded);
    a.port = url.port(5432);
    a.database = url.path(QUrl::FullyDecoded).mid(1);
    const QUrlQuery query(url);
    // Query keys override the authority's parts; a "password" key refuses the whole address, and
    // unknown keys are ignored.
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key == u"host")
            a.host = value;
        else if (key == u"port")
            a.port = value.toInt();
        else if (key == u"dbname")
            a.database = value;
        else if (key == u"user")
            a.user = value;
        else if (key == u"sslmode")
            a.sslMode = value;
        else if (key == u"password")
            return std::nullopt;
    }
    // A non-numeric "port" becomes 0 through toInt and is refused here, as is an sslmode that is
    // not in kSslModes.
    if (!knownSslMode(a.sslMode) || a.port <= 0 || a.port > 65535)
        return std::nullopt;
    if (a.host.isEmpty())
        a.host = QStringLiteral("localhost");
    return a;
}

QString ServerAddress::displayName() const
{
    QString text;
    if (!user.isEmpty())
        text += user + u'@';
    text += host;
    // The default port is left out: "me@nas/books".
    if (port != 5432)
        text += u':' + QString::number(port);
    return text + u'/' + database;
}

bool isLocalNetworkHost(const QString& rawHost)
{
    const QString host = rawHost.trimmed().toLower();
    if (host.isEmpty() || host.startsWith(u'/') || host == u"localhost")
        return true;
    QHostAddress ip;
    if (ip.setAddress(host)) {
        if (ip.isLoopback() || ip.isLinkLocal() || ip.isUniqueLocalUnicast())
            return true;
        // IPv4 ranges only. An IPv6 address matches none of them and is judged by the checks
        // above.
        static const QPair<QHostAddress, int> privateRanges[] = {
            QHostAddress::parseSubnet(QStringLiteral("10.0.0.0/8")),
            QHostAddress::parseSubnet(QStringLiteral("172.16.0.0/12")),
            QHostAddress::parseSubnet(QStringLiteral("192.168.0.0/16")),
            QHostAddress::parseSubnet(QStringLiteral("100.64.0.0/10")),   // carrier-grade NAT, VPNs at home
        };
        for (const auto& range : privateRanges)
            if (ip.isInSubnet(range))
                return true;
        return false;
    }
    // A dotted name counts as local only when it ends in one of these suffixes.
    if (!host.contains(u'.'))
        return true;   // a name on the home network ("nas", "desktop")
    for (const char* suffix : {".local", ".lan", ".home.arpa", ".internal"})
        if (host.endsWith(QLatin1String(suffix)))
            return true;
    return false;
}

QString defaultSslMode(const QString& host)
{
    return isLocalNetworkHost(host) ? QStringLiteral("prefer") : QStringLiteral("require");
}
