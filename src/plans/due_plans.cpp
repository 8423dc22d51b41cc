/*
 * Answers whether the book has any plan whose PState is 否 and whose PDate is on or before the
 * given day's text.
 */
#include "plans/due_plans.h"

#include "data/database.h"

bool hasDuePlans(Database& db, const QString& book, const QString& today)
{
    return db.exists(QStringLiteral("SELECT 1 FROM UPlan WHERE BName=? AND PState=? AND PDate<=?"),
                     {book, QStringLiteral("否"), today});
}
