#include "data/table_stream.h"

#include "data/database.h"
#include "data/server_handle.h"

#include <QLocale>
#include <QSqlError>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace {

// The shortest decimal text that reads back as exactly `v` (as the server
// writes a double precision value).
std::string shortestText(double v)
{
    return QString::number(v, 'g', QLocale::FloatingPointShortest).toStdString();
}

[[noreturn]] void serverFailure(PGconn* conn, PGresult* result = nullptr)
{
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const QString message = QString::fromUtf8(result && *PQresultErrorMessage(result) ? PQresultErrorMessage(result)
                                                                                      : PQerrorMessage(conn))
                                .trimmed();
    const bool conflict = state && Dialect(Dialect::Engine::Server)
                                       .isConflict(QSqlError(QString(), QString(), QSqlError::StatementError, QString::fromLatin1(state)));
    PQclear(result);
    if (conflict)
        throw DbError(serverConflictMessage(), false, true);
    throw DbError(message);
}

PGconn* serverConnection(Database& db)
{
    PGconn* conn = serverHandle(db.connection());
    if (!conn)
        throw DbError(QStringLiteral("数据库未打开"));
    return conn;
}

// Starts a COPY on the connection: false with the server's refusal thrown.
void startCopy(PGconn* conn, const QString& sql, ExecStatusType expected)
{
    PGresult* r = PQexec(conn, sql.toUtf8().constData());
    if (PQresultStatus(r) != expected)
        serverFailure(conn, r);
    PQclear(r);
}

// Reads what the server answers after a COPY and throws when it refused.
void endCopy(PGconn* conn)
{
    PGresult* failed = nullptr;
    while (PGresult* r = PQgetResult(conn)) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK && !failed)
            failed = r;
        else
            PQclear(r);
    }
    if (failed)
        serverFailure(conn, failed);
}

} // namespace

struct TableReader::Engine {
    virtual ~Engine() = default;
    virtual bool next(std::vector<FieldText>& fields) = 0;
};

namespace {

class FileRows : public TableReader::Engine {
public:
    FileRows(Database& db, const QString& sql) : db_(db.handle())
    {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db_, text.constData(), int(text.size()), &stmt_, nullptr) != SQLITE_OK) {
            const QString message = QString::fromUtf8(sqlite3_errmsg(db_));
            sqlite3_finalize(stmt_);
            stmt_ = nullptr;
            throw DbError(message);
        }
        numbers_.resize(size_t(sqlite3_column_count(stmt_)));
    }
    ~FileRows() override { sqlite3_finalize(stmt_); }

    bool next(std::vector<FieldText>& fields) override
    {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_DONE)
            return false;
        if (rc != SQLITE_ROW)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(db_)));
        for (size_t i = 0; i < fields.size(); ++i) {
            const int c = int(i);
            switch (sqlite3_column_type(stmt_, c)) {
            case SQLITE_NULL:
                fields[i] = {true, {}};
                break;
            case SQLITE_INTEGER:
                numbers_[i] = std::to_string(sqlite3_column_int64(stmt_, c));
                fields[i] = {false, numbers_[i]};
                break;
            case SQLITE_FLOAT:
                numbers_[i] = shortestText(sqlite3_column_double(stmt_, c));
                fields[i] = {false, numbers_[i]};
                break;
            default: {
                const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, c));
                fields[i] = {false, std::string_view(p ? p : "", size_t(sqlite3_column_bytes(stmt_, c)))};
            }
            }
        }
        return true;
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    std::vector<std::string> numbers_;
};

// "COPY (...) TO STDOUT": one row a message, fields split at tabs, backslash
// escapes undone in place.
class ServerRows : public TableReader::Engine {
public:
    ServerRows(Database& db, const QString& sql) : conn_(serverConnection(db))
    {
        startCopy(conn_, QStringLiteral("COPY (%1) TO STDOUT").arg(sql), PGRES_COPY_OUT);
        copying_ = true;
    }
    ~ServerRows() override
    {
        PQfreemem(line_);
        if (!copying_)
            return;
        // Abandoned half-way: the rest is read and dropped, so that the
        // connection can go on.
        char* rest = nullptr;
        while (PQgetCopyData(conn_, &rest, 0) > 0)
            PQfreemem(rest);
        while (PGresult* r = PQgetResult(conn_))
            PQclear(r);
    }

    bool next(std::vector<FieldText>& fields) override
    {
        PQfreemem(line_);
        line_ = nullptr;
        const int n = PQgetCopyData(conn_, &line_, 0);
        if (n == -1) {
            copying_ = false;
            endCopy(conn_);
            return false;
        }
        if (n < 0) {
            copying_ = false;
            serverFailure(conn_);
        }
        char* p = line_;
        char* const end = line_ + n - (n > 0 && line_[n - 1] == '\n' ? 1 : 0);
        for (size_t i = 0; i < fields.size(); ++i) {
            if (end - p >= 2 && p[0] == '\\' && p[1] == 'N' && (p + 2 == end || p[2] == '\t')) {
                fields[i] = {true, {}};
                p += p + 2 == end ? 2 : 3;
                continue;
            }
            char* const start = p;
            char* out = p;
            while (p < end && *p != '\t') {
                if (*p == '\\' && p + 1 < end) {
                    const char e = p[1];
                    p += 2;
                    switch (e) {
                    case 't': *out++ = '\t'; break;
                    case 'n': *out++ = '\n'; break;
                    case 'r': *out++ = '\r'; break;
                    case 'b': *out++ = '\b'; break;
                    case 'f': *out++ = '\f'; break;
                    case 'v': *out++ = '\v'; break;
                    default: *out++ = e;
                    }
                    continue;
                }
                *out++ = *p++;
            }
            fields[i] = {false, std::string_view(start, size_t(out - start))};
            if (p < end)
                ++p;   // the tab
        }
        return true;
    }

private:
    PGconn* conn_;
    char* line_ = nullptr;
    bool copying_ = false;
};

} // namespace

TableReader::TableReader(Database& db, const QString& table, const QStringList& columns)
    : fields_(size_t(columns.size()))
{
    const QString sql = QStringLiteral("SELECT %1 FROM %2 ORDER BY ID").arg(columns.join(u','), table);
    if (db.onServer())
        engine_ = std::make_unique<ServerRows>(db, sql);
    else
        engine_ = std::make_unique<FileRows>(db, sql);
}

TableReader::~TableReader() = default;

bool TableReader::next() { return engine_->next(fields_); }

ServerTableWriter::ServerTableWriter(Database& db, const QString& table, const QStringList& columns)
    : conn_(serverConnection(db))
{
    startCopy(conn_, QStringLiteral("COPY %1(%2) FROM STDIN").arg(table, columns.join(u',')), PGRES_COPY_IN);
    open_ = true;
    buffer_.reserve(1 << 20);
}

ServerTableWriter::~ServerTableWriter()
{
    if (!open_)
        return;
    PQputCopyEnd(conn_, "abandoned");
    while (PGresult* r = PQgetResult(conn_))
        PQclear(r);
}

void ServerTableWriter::add(const std::vector<FieldText>& row)
{
    for (size_t i = 0; i < row.size(); ++i) {
        if (i > 0)
            buffer_ += '\t';
        if (row[i].null) {
            buffer_ += "\\N";
            continue;
        }
        for (const char c : row[i].text) {
            switch (c) {
            case '\\': buffer_ += "\\\\"; break;
            case '\t': buffer_ += "\\t"; break;
            case '\n': buffer_ += "\\n"; break;
            case '\r': buffer_ += "\\r"; break;
            default: buffer_ += c;
            }
        }
    }
    buffer_ += '\n';
    if (buffer_.size() >= (1 << 20))
        flush();
}

void ServerTableWriter::flush()
{
    if (buffer_.isEmpty())
        return;
    if (PQputCopyData(conn_, buffer_.constData(), int(buffer_.size())) != 1) {
        open_ = false;
        serverFailure(conn_);
    }
    buffer_.clear();
}

void ServerTableWriter::finish()
{
    flush();
    open_ = false;
    if (PQputCopyEnd(conn_, nullptr) != 1)
        serverFailure(conn_);
    endCopy(conn_);
}
