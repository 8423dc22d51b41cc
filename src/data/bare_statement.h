#pragma once
// A read run through the engine's own interface (SQLite's, or libpq on a server), for passes over many rows
// where a QSqlQuery's cost per row would dominate (every key of a million-row
// list, every record of a report).  Prepared on the connection with its values
// bound; the statement is released when the object goes, on every path.

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <string_view>

class Database;
struct sqlite3_stmt;
struct pg_result;

class BareStatement {
public:
    // Throws DbError with the engine's message when the statement cannot be prepared.
    BareStatement(Database& db, const QString& sql, const QVariantList& params = {});
    ~BareStatement();
    BareStatement(const BareStatement&) = delete;
    BareStatement& operator=(const BareStatement&) = delete;

    // Steps to the next row: false at the end; throws DbError on an error.
    bool next();
    qint64 integer(int column) const;
    // The text of a column as the engine holds it (UTF-8), valid until the next step.
    std::string_view text(int column) const;
    // A column as a QVariant of its stored type (NULL as an invalid QVariant).
    QVariant value(int column) const;

private:
    Database& db_;
    sqlite3_stmt* stmt_ = nullptr;
    // On a server: the whole result, read row by row.
    pg_result* result_ = nullptr;
    int row_ = -1;
};
