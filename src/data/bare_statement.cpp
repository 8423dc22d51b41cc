#include "data/bare_statement.h"

#include "data/database.h"
#include "data/common_messages.h"

#include "data/server_handle.h"

#include <QSqlError>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdlib>
#include <vector>

namespace {

[[noreturn]] void fail(Database& db)
{
    const QString readOnly = readOnlyRefusal(sqlite3_extended_errcode(db.handle()));
    throw DbError(readOnly.isEmpty() ? QString::fromUtf8(sqlite3_errmsg(db.handle())) : readOnly);
}

// Postgres type numbers of the columns read as integers or exact decimals.
constexpr Oid kInt8 = 20, kInt2 = 21, kInt4 = 23, kFloat4 = 700, kFloat8 = 701, kNumeric = 1700, kBool = 16, kBytea = 17;

QByteArray parameterText(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? "1" : "0";
    case QMetaType::QByteArray:
        return v.toByteArray();
    default:
        return v.toString().toUtf8();
    }
}

} // namespace

BareStatement::BareStatement(Database& db, const QString& sql, const QVariantList& params) : db_(db)
{
    if (db.onServer()) {
        PGconn* conn = serverHandle(db.connection());
        if (!conn)
            throw DbError(databaseNotOpenMessage());
        std::vector<QByteArray> texts;
        std::vector<const char*> values;
        texts.reserve(size_t(params.size()));
        for (const QVariant& v : params) {
            texts.push_back(v.isNull() ? QByteArray() : parameterText(v));
            values.push_back(v.isNull() ? nullptr : texts.back().constData());
        }
        const QByteArray text = Dialect::numberedParameters(db.dialect().statement(sql)).toUtf8();
        result_ = PQexecParams(conn, text.constData(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
        if (PQresultStatus(result_) != PGRES_TUPLES_OK) {
            const char* state = PQresultErrorField(result_, PG_DIAG_SQLSTATE);
            const bool conflict = state && db.dialect().isConflict(QSqlError(QString(), QString(), QSqlError::StatementError,
                                                                             QString::fromLatin1(state)));
            const QString message = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
            PQclear(result_);
            result_ = nullptr;
            if (conflict)
                throw DbError(serverConflictMessage(), false, true);
            throw DbError(message);
        }
        return;
    }
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db.handle(), text.constData(), int(text.size()), &stmt_, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        fail(db);
    }
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params[i];
        const int at = i + 1;
        switch (v.isNull() ? QMetaType::UnknownType : v.typeId()) {
        case QMetaType::UnknownType:
            sqlite3_bind_null(stmt_, at);
            break;
        case QMetaType::Double:
            sqlite3_bind_double(stmt_, at, v.toDouble());
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::Bool:
            sqlite3_bind_int64(stmt_, at, v.toLongLong());
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            sqlite3_bind_blob(stmt_, at, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray s = v.toString().toUtf8();
            sqlite3_bind_text(stmt_, at, s.constData(), int(s.size()), SQLITE_TRANSIENT);
        }
        }
    }
}

BareStatement::~BareStatement()
{
    sqlite3_finalize(stmt_);
    PQclear(result_);
}

bool BareStatement::next()
{
    if (result_)
        return ++row_ < PQntuples(result_);
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        fail(db_);
    return false;
}

qint64 BareStatement::integer(int column) const
{
    if (result_)
        return std::strtoll(PQgetvalue(result_, row_, column), nullptr, 10);
    return sqlite3_column_int64(stmt_, column);
}

std::string_view BareStatement::text(int column) const
{
    if (result_)
        return std::string_view(PQgetvalue(result_, row_, column), size_t(PQgetlength(result_, row_, column)));
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return p ? std::string_view(p, size_t(sqlite3_column_bytes(stmt_, column))) : std::string_view();
}

QVariant BareStatement::value(int column) const
{
    if (result_) {
        if (PQgetisnull(result_, row_, column))
            return QVariant();
        const std::string_view t = text(column);
        switch (PQftype(result_, column)) {
        case kInt8:
        case kInt2:
        case kInt4:
            return qint64(integer(column));
        case kFloat4:
        case kFloat8:
            return std::strtod(t.data(), nullptr);
        case kBool:
            return qint64(t == "t" ? 1 : 0);
        case kBytea:
            return QByteArray::fromHex(QByteArray(t.data() + 2, qsizetype(t.size()) - 2));
        case kNumeric:   // exact sums: their decimal text, as MoneyTotal reads them
        default:
            return QString::fromUtf8(t.data(), qsizetype(t.size()));
        }
    }
    switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(stmt_, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt_, column);
    case SQLITE_TEXT: {
        const std::string_view t = text(column);
        return QString::fromUtf8(t.data(), qsizetype(t.size()));
    }
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt_, column)), sqlite3_column_bytes(stmt_, column));
    default:
        return QVariant();
    }
}
