/*
 * Keeps the remembered server addresses as a list of URI strings in QSettings, newest first, plus
 * the data source opened at start. Each call opens a new QSettings object for the chosen file, and
 * each write syncs at once, so nothing but the file path is held between calls. remember and
 * forget read the whole list through all, edit it and write it back through store.
 */
#include "books/server_connections.h"

#include <QSettings>
#include <memory>

namespace {

const QString kKey = QStringLiteral("ServerConnections/list");
const QString kLastKey = QStringLiteral("ServerConnections/lastSource");

std::unique_ptr<QSettings> open(const QString& iniFile)
{
    // An empty path uses the user's native settings store; any other path is an ini file.
    if (iniFile.isEmpty())
        return std::make_unique<QSettings>(QStringLiteral("Quorvel"), QStringLiteral("Account"));
    return std::make_unique<QSettings>(iniFile, QSettings::IniFormat);
}

bool sameBook(const ServerAddress& a, const ServerAddress& b)
{
    // The TLS mode is not compared, so remembering the same book with another mode replaces the
    // old entry.
    return a.host == b.host && a.port == b.port && a.database == b.database && a.user == b.user;
}

} // namespace

ServerConnectionList::ServerConnectionList(const QString& iniFile) : iniFile_(iniFile) {}

QList<ServerAddress> ServerConnectionList::all() const
{
    QList<ServerAddress> list;
    // Entries that fromUri cannot parse are skipped, and the next store drops them from the file.
    for (const QString& uri : open(iniFile_)->value(kKey).toStringList())
        if (const auto a = ServerAddress::fromUri(uri))
            list << *a;
    return list;
}

void ServerConnectionList::remember(const ServerAddress& address)
{
    QList<ServerAddress> list = all();
    list.removeIf([&](const ServerAddress& a) { return sameBook(a, address); });
    list.prepend(address);
    // With 10 entries and a new address, prepending gives 11 and the oldest is dropped; a known
    // address is removed first, so it just moves to the front.
    while (list.size() > kMaxRemembered)
        list.removeLast();
    store(list);
}

void ServerConnectionList::forget(const ServerAddress& address)
{
    QList<ServerAddress> list = all();
    list.removeIf([&](const ServerAddress& a) { return sameBook(a, address); });
    store(list);
}

void ServerConnectionList::store(const QList<ServerAddress>& list)
{
    QStringList uris;
    for (const ServerAddress& a : list)
        uris << a.uri();
    auto settings = open(iniFile_);
    settings->setValue(kKey, uris);
    settings->sync();
}

QString ServerConnectionList::lastSource() const
{
    return open(iniFile_)->value(kLastKey).toString();
}

void ServerConnectionList::setLastSource(const QString& source)
{
    auto settings = open(iniFile_);
    // An empty source removes the key instead of storing an empty string.
    if (source.isEmpty())
        settings->remove(kLastKey);
    else
        settings->setValue(kLastKey, source);
    settings->sync();
}

QString keyringKeyFor(const ServerAddress& address)
{
    // Gives "user@host:port/database". The TLS mode is left out, as in sameBook, so changing the
    // mode keeps the stored password.
    return address.user + u'@' + address.host + u':' + QString::number(address.port) + u'/' + address.database;
}
