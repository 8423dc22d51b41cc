#pragma once
// The rows of a whole table streamed in key order as text, and rows written
// to a server table in one stream: what copying a book between engines and
// comparing the copy with its source are made of.  On a server both use
// libpq's COPY protocol (text format), which sends and receives rows without
// a round trip or a result held whole; on a file the rows are stepped through
// with SQLite's own interface.  Memory stays small whatever the table's length.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Database;

// A column value in the one text form both engines agree on: integers in
// decimal, floating numbers in their shortest exact form, text as UTF-8.
struct FieldText {
    bool null = false;
    std::string_view text;
};

class TableReader {
public:
    // "SELECT <columns> FROM <table> ORDER BY ID"; throws DbError.
    TableReader(Database& db, const QString& table, const QStringList& columns);
    ~TableReader();
    TableReader(const TableReader&) = delete;
    TableReader& operator=(const TableReader&) = delete;

    // The next row (false at the end); throws DbError on an error.
    bool next();
    int columns() const { return int(fields_.size()); }
    // Valid until the next step.
    const FieldText& field(int column) const { return fields_[size_t(column)]; }

    // How the engine steps through the rows.
    struct Engine;

private:
    std::unique_ptr<Engine> engine_;
    std::vector<FieldText> fields_;
};

// Rows for one table of a server database inside its open transaction
// ("COPY <table>(<columns>) FROM STDIN").  finish() ends the stream and
// reports what the server refused; destroyed unfinished, the stream is
// abandoned (the transaction then cannot commit).
class ServerTableWriter {
public:
    ServerTableWriter(Database& db, const QString& table, const QStringList& columns);
    ~ServerTableWriter();
    ServerTableWriter(const ServerTableWriter&) = delete;
    ServerTableWriter& operator=(const ServerTableWriter&) = delete;

    void add(const std::vector<FieldText>& row);
    void finish();

private:
    struct pg_conn* conn_;
    QByteArray buffer_;
    bool open_ = false;
    void flush();
};
