#include "data/server_handle.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>
#include <libpq-fe.h>

PGconn* serverHandle(const QSqlDatabase& db)
{
    // Qt names the handle's type after the struct, "pg_conn*".
    const QVariant h = db.isValid() ? db.driver()->handle() : QVariant();
    if (!h.isValid() || (qstrcmp(h.typeName(), "pg_conn*") != 0 && qstrcmp(h.typeName(), "PGconn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(h.constData());
}
