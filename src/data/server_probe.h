#pragma once
// Tries a server book before the program switches to it, and says in Chinese
// what is wrong: the server cannot be reached, the password, the database, the
// access rules, or a database that is not this program's.

#include "data/server_address.h"

#include <QString>

enum class ServerFault {
    None,
    HostUnknown,      // the name does not resolve
    Unreachable,      // nothing answers at host:port, or it refused
    PasswordNeeded,   // the server asks for a password and none was given
    PasswordWrong,
    NoAccess,         // no such user, or pg_hba.conf does not let this computer in
    NoDatabase,
    TlsRefused,       // TLS required here, the server offers none
    NotOurData,       // connected, but the database holds no books of this program
    OtherVersion,     // this program's data of another schema version
    Other,
};

// What libpq or the server said (English, or Chinese on a Chinese system) to
// the kind of fault; Other when nothing known matches.
ServerFault classifyConnectionError(const QString& text);

// The sentence the user reads; `detail` is the server's own words, added below.
QString serverFaultMessage(ServerFault fault, const ServerAddress& address, const QString& detail = QString());

struct ServerProbeResult {
    ServerFault fault = ServerFault::Other;
    QString message;   // what to show, also on success
    bool ok() const { return fault == ServerFault::None; }
};

// Connects (waiting at most `timeoutSeconds`), checks that the database holds
// this program's data of this version, and disconnects.
ServerProbeResult probeServer(const ServerAddress& address, const QString& password, int timeoutSeconds = 5);
