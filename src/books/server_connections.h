#pragma once
// The server books this computer has connected to, newest first, kept in the
// user's settings (never a password: that lives in the keyring).

#include "data/server_address.h"

#include <QList>
#include <QString>

class ServerConnectionList {
public:
    // The user's own settings by default, or the given ini file (tests).
    explicit ServerConnectionList(const QString& iniFile = QString());

    QList<ServerAddress> all() const;
    // Puts `address` first; a connection to the same database as the same
    // user replaces its older entry.
    void remember(const ServerAddress& address);
    void forget(const ServerAddress& address);

    static constexpr int kMaxRemembered = 10;

    // The data source the program opens at start: a server address, or empty
    // for the program folder's data file.
    QString lastSource() const;
    void setLastSource(const QString& source);

private:
    void store(const QList<ServerAddress>& list);
    QString iniFile_;
};

// The key a server's password is kept under in the keyring.
QString keyringKeyFor(const ServerAddress& address);
