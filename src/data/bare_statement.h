#pragma once
// A read run through the engine's own interface (SQLite's, or libpq on a server), for passes over many rows
// where a QSqlQuery's cost per row would dominate (every key of a million-row
// list, every record of a report).  Prepared on the connection with its values
// bound; the statement is released when the object goes, on every path.

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <string_view>

#include "data/storage_backend.h"

class Database;

class BareStatement {
public:
    // Throws DbError with the engine's message when the statement cannot be prepared.
    BareStatement(Database& db, const QString& sql, const QVariantList& params = {});
    ~BareStatement() = default;
    BareStatement(const BareStatement&) = delete;
    BareStatement& operator=(const BareStatement&) = delete;

    // Steps to the next row: false at the end; throws DbError on an error.
    bool next() { return rows_->next(); }
    qint64 integer(int column) const { return rows_->integer(column); }
    // The text of a column as the engine holds it (UTF-8), valid until the next step.
    std::string_view text(int column) const { return rows_->text(column); }
    // A column as a QVariant of its stored type (NULL as an invalid QVariant).
    QVariant value(int column) const { return rows_->value(column); }

private:
    std::unique_ptr<BareRows> rows_;
};
