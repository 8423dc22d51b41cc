#pragma once
// libpq's connection under a QPSQL connection, for the work Qt's driver does
// not offer (notices, COPY, bare reads); null for any other connection.

struct pg_conn;
class QSqlDatabase;

pg_conn* serverHandle(const QSqlDatabase& db);
