#pragma once
// The rows of a whole table streamed in key order as text: what copying a
// book between engines and comparing the copy with its source are made of.
// On a server the rows come by libpq's COPY protocol (text format), without
// a round trip or a result held whole; on a file they are stepped through
// with SQLite's own interface.  Memory stays small whatever the table's
// length.  Rows are written with the back end's TableWriter.

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "data/storage_backend.h"

class Database;

class TableReader {
public:
    // "SELECT <columns> FROM <table> ORDER BY ID"; throws DbError.
    TableReader(Database& db, const QString& table, const QStringList& columns);

    // The next row (false at the end); throws DbError on an error.
    bool next() { return rows_->next(fields_); }
    int columns() const { return int(fields_.size()); }
    // Valid until the next step.
    const FieldText& field(int column) const { return fields_[size_t(column)]; }
    const std::vector<FieldText>& row() const { return fields_; }

private:
    std::unique_ptr<TextRows> rows_;
    std::vector<FieldText> fields_;
};
