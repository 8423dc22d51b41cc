#pragma once
// Where a book on a PostgreSQL server lives: the parts a person types into the
// connection dialog, and the libpq address ("postgresql://user@host:port/db?
// sslmode=prefer") that the data layer and account-tool take.  A password is
// never part of an address: the program keeps it in the desktop's keyring, the
// tool reads PGPASSWORD or ~/.pgpass.

#include <QString>
#include <optional>

struct ServerAddress {
    QString host;               // name, IPv4/IPv6 address, or a Unix socket folder ("/run/postgresql")
    int port = 5432;
    QString database;
    QString user;
    QString sslMode = QStringLiteral("prefer");

    // The libpq URI; parts are percent-encoded, a socket folder goes in "host=".
    QString uri() const;
    // Parses what uri() writes (and libpq's other spellings of the same parts);
    // nullopt when `text` is no PostgreSQL address or carries a password.
    static std::optional<ServerAddress> fromUri(const QString& text);
    // "user@host:port/database", for the title bar, 关于 and remembered lists.
    QString displayName() const;

    friend bool operator==(const ServerAddress&, const ServerAddress&) = default;
};

// Hosts of this computer or the household's own network (loopback, private
// and link-local ranges, single-label names, *.local / *.lan / *.home.arpa,
// socket folders).  Anything else is reached over the internet.
bool isLocalNetworkHost(const QString& host);

// The TLS mode a new connection starts with: "prefer" at home, "require" for a
// server that is reached over the internet.
QString defaultSslMode(const QString& host);

// The libpq modes the dialog offers, in its order.
inline constexpr const char* kSslModes[] = {"disable", "prefer", "require", "verify-ca", "verify-full"};
