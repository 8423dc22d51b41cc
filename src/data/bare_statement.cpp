/*
 * Passes sql and params to the backend's bareRows; rows_ owns the result.
 */
#include "data/bare_statement.h"

#include "data/database.h"

BareStatement::BareStatement(Database& db, const QString& sql, const QVariantList& params)
    : rows_(db.backend().bareRows(sql, params))
{
}
