/*
 * Turns a list's parts into SQL text; orderSql also serves readers that build their own SELECT.
 */
#include "data/list_query.h"

QString orderSql(const QList<ListOrderTerm>& order)
{
    QStringList terms;
    for (const ListOrderTerm& t : order)
        terms << t.expression + (t.collation.isEmpty() ? QString() : QStringLiteral(" COLLATE ") + t.collation)
                     + (t.descending ? QStringLiteral(" DESC") : QString());
    return terms.join(QStringLiteral(", "));
}

QList<ListOrderTerm> endingOnId(QList<ListOrderTerm> order)
{
    // Compares case-insensitively, so a trailing "id" counts; an empty order becomes ID ascending.
    if (order.isEmpty() || order.last().expression.compare(QLatin1String("ID"), Qt::CaseInsensitive) != 0)
        order << ListOrderTerm{QStringLiteral("ID"), QString(), false};
    return order;
}

QString ListQuery::statement() const
{
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QStringLiteral(", ")), from);
    // A condition is added without brackets, so it must read whole.
    if (!condition.isEmpty())
        sql += QStringLiteral(" WHERE ") + condition;
    if (!order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + orderSql(order);
    return sql;
}
