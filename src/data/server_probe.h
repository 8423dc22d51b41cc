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
    NoServerCertificate, // verify-full, and this computer lacks the server's certificate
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
    bool encrypted = false;   // connected over TLS
    bool ok() const { return fault == ServerFault::None; }
};

// Where libpq looks for the server's certificate when it verifies the server:
// PGSSLROOTCERT, or ~/.postgresql/root.crt.
QString serverCertificatePath();

// What a connection tells the server about itself (pg_stat_activity shows it):
// the program and this computer's name.
QString applicationName();

// How the user reads whether a connection is encrypted: "（加密连接）" or "（未加密）".
QString encryptionWords(bool encrypted);

class Database;
// Whether the open server connection of `db` is encrypted (TLS).
bool connectionEncrypted(Database& db);

// Connects (waiting at most `timeoutSeconds`), checks that the database holds
// this program's data of this version, and disconnects.
ServerProbeResult probeServer(const ServerAddress& address, const QString& password, int timeoutSeconds = 5);
