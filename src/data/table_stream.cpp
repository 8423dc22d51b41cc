/*
 * Opens the back end's row stream, with one field per requested column.
 */
#include "data/table_stream.h"

#include "data/database.h"

TableReader::TableReader(Database& db, const QString& table, const QStringList& columns)
    : rows_(db.backend().tableRows(table, columns)), fields_(size_t(columns.size()))
{
}
