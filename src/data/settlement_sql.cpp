#include "data/settlement_sql.h"

namespace {

QString l1(const char* s) { return QString::fromLatin1(s); }

// A claim written off left a change row of its loss with no account.
QString writeOffRowsSql(const EntryKindInfo& k, const QString& what)
{
    return QStringLiteral("SELECT %1 FROM %2 w WHERE w.%3=%4.ID AND w.AName='' AND w.Remark='%5'")
        .arg(what, l1(k.changes->table), l1(k.changes->keyColumn), l1(k.table), kWriteOffRemark);
}

bool keepsState(const EntryKindInfo& k) { return k.settlement && !k.settlement->stateTitle.isEmpty() && k.changes; }

} // namespace

QString settlementStateSql(const EntryKindInfo& k)
{
    if (!keepsState(k))
        return {};
    const Settlement& s = *k.settlement;
    auto literal = [](const QString& word) { return QLatin1Char('\'') + word + QLatin1Char('\''); };
    return QStringLiteral("CASE WHEN %1<>0 THEN %2 WHEN EXISTS (%3) THEN %4 ELSE %5 END")
        .arg(l1(s.outstandingColumn), literal(s.stateWords.value(0)), writeOffRowsSql(k, QStringLiteral("1")),
             literal(s.stateWords.value(2)), literal(s.stateWords.value(1)));
}

QString writtenOffSql(const EntryKindInfo& k)
{
    if (!keepsState(k))
        return {};
    // Every loss row lowered the claim: the amount written off is their total, turned positive.
    return QStringLiteral("COALESCE(-(%1), 0)").arg(writeOffRowsSql(k, QStringLiteral("MONEYSUM(w.%1)").arg(l1(k.changes->amountColumn))));
}
