/*
 * Reads, deletes, corrects and re-balances rows of the UList table, and every statement also
 * matches BName against the service's book, so rows of other books are never touched. Each writing
 * method opens a Transaction and commits it only after its last statement. Amounts are kept as
 * integer cents in the table and turned into Money when read. removeListed can hand back the
 * accounts of the rows it deleted, so the caller can pass them to recompute.
 */
#include "bookkeeping/journal_service.h"

#include "data/database.h"

std::optional<JournalRow> JournalService::row(qint64 id) const
{
    // The columns come back in the order JournalRow's fields take them. An id that belongs to
    // another book gives no row, and so nullopt.
    QSqlQuery& q = db_.run(QStringLiteral("SELECT theDate, theType, Remark, AName, FName, theIn, theOut, AMoney FROM UList "
                                          "WHERE ID = ? AND BName = ?"),
                           {id, book_});
    if (!q.next())
        return std::nullopt;
    JournalRow r{id, q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                 q.value(4).toString(), Money::fromCents(q.value(5).toLongLong()), Money::fromCents(q.value(6).toLongLong()),
                 Money::fromCents(q.value(7).toLongLong())};
    // Ends the read on the query that db_.run returned before the copied row is handed back.
    q.finish();
    return r;
}

void JournalService::remove(qint64 id)
{
    Transaction tx(db_);
    db_.run(QStringLiteral("DELETE FROM UList WHERE ID = ? AND BName = ?"), {id, book_});
    tx.commit();
}

int JournalService::removeListed(const ListFilter& filter, QStringList* accounts)
{
    Transaction tx(db_);
    // The accounts are read before the delete and with the same condition and parameters, so the
    // list names exactly the accounts of the rows the delete removes.
    if (accounts) {
        accounts->clear();
        // Grouped rather than DISTINCT: the server sorts a distinct list
        // only by what it selects, and the GBK order is an expression of it.
        QSqlQuery& q = db_.run(QStringLiteral("SELECT AName FROM UList WHERE BName = ?") + filter.conditionSql() +
                                   QStringLiteral(" GROUP BY AName ORDER BY AName COLLATE GBK"),
                               QVariantList{book_} + filter.conditionParams());
        while (q.next())
            *accounts << q.value(0).toString();
        q.finish();
    }
    QSqlQuery& q = db_.run(QStringLiteral("DELETE FROM UList WHERE BName = ?") + filter.conditionSql(),
                           QVariantList{book_} + filter.conditionParams());
    const int n = q.numRowsAffected();
    tx.commit();
    return n;
}

std::optional<Refusal> JournalService::edit(qint64 id, const JournalEdit& e)
{
    // A blank or all-space amount counts as zero. Any other text must parse as money, and nullopt
    // marks text that is not a number.
    auto amount = [](const QString& text) -> std::optional<Money> {
        if (text.trimmed().isEmpty())
            return Money();
        return Money::parse(text.trimmed());
    };
    const std::optional<Money> in = amount(e.in);
    // Income is checked before expense, so when both are bad the refusal points at income (index
    // 0). Nothing is written until both amounts are valid.
    if (!in)
        return Refusal{moneyFormatError(QStringLiteral("收入"), e.in), InputField::Amount, 0};
    const std::optional<Money> out = amount(e.out);
    if (!out)
        return Refusal{moneyFormatError(QStringLiteral("支出"), e.out), InputField::Amount, 1};
    Transaction tx(db_);
    db_.run(QStringLiteral("UPDATE UList SET theDate = ?, theType = ?, Remark = ?, theIn = ?, theOut = ?, AName = ?, FName = ? "
                           "WHERE ID = ? AND BName = ?"),
            {e.date, e.type, e.remark, in->cents(), out->cents(), e.account, e.member, id, book_});
    tx.commit();
    return std::nullopt;
}

int JournalService::recompute(const QStringList& accounts)
{
    Transaction tx(db_);
    int walked = 0;
    for (const QString& account : accounts) {
        // Each account's rows are collected first and the query is finished before any UPDATE
        // runs, so the updates never interleave with an open read.
        struct Step { qint64 id, in, out, stored; };
        std::vector<Step> steps;
        QSqlQuery& q = db_.run(QStringLiteral("SELECT ID, theIn, theOut, AMoney FROM UList WHERE BName = ? AND AName = ? ORDER BY ID"),
                               {book_, account});
        while (q.next())
            steps.push_back({q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toLongLong(), q.value(3).toLongLong()});
        q.finish();
        // The balance starts at zero for each account. For example, rows with in/out of 100/0 and
        // then 0/30 get balances 100 and 70. If a row with stored 500 moved nothing and a row with
        // 20 in follows it, those get 500 and 520.
        qint64 balance = 0;
        for (const Step& s : steps) {
            if (s.in == 0 && s.out == 0) {
                // A row that moved nothing keeps its balance; the walk goes on from it.
                balance = s.stored;
                continue;
            }
            balance += s.in - s.out;
            db_.run(QStringLiteral("UPDATE UList SET AMoney = ? WHERE ID = ?"), {balance, s.id});
        }
        // Every row read counts, including the ones that moved nothing and were left unchanged.
        walked += int(steps.size());
    }
    tx.commit();
    return walked;
}
