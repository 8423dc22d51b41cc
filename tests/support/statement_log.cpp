/*
 * Collects, through SQLite's statement trace, the SQL text each prepared statement runs on a file
 * connection. The trace is removed when the log is destroyed.
 */
#include "support/statement_log.h"

#include "data/database.h"

#include <sqlite3.h>

namespace {

int record(unsigned type, void* log, void* stmt, void*)
{
    // sqlite3_sql gives the text as prepared, with "?" left in place of bound values.
    if (type == SQLITE_TRACE_STMT)
        static_cast<StatementLog*>(log)->statements << QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(stmt)));
    return 0;
}

} // namespace

// A server's statements are not traced here: the log stays empty there.
StatementLog::StatementLog(Database& db) : db_(db)
{
    if (db.handle())
        sqlite3_trace_v2(db.handle(), SQLITE_TRACE_STMT, record, this);
}

StatementLog::~StatementLog()
{
    if (db_.handle())
        sqlite3_trace_v2(db_.handle(), 0, nullptr, nullptr);
}

int StatementLog::count(const QString& part) const
{
    int n = 0;
    // A statement counts once however often it contains the part.
    for (const QString& s : statements)
        n += s.contains(part, Qt::CaseInsensitive);
    return n;
}
