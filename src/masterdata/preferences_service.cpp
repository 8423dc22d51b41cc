/*
 * Reads and writes the open book's rows, keyed by BName equal to dm.book(): its sort codes in
 * SBook and its defaults in SMRX. Each write runs in its own Transaction, committed after the
 * update. setDefaults also copies the values into the program state, so the running session uses
 * them at once.
 */
#include "masterdata/preferences_service.h"

#include "data/program_state.h"

PreferencesService::PreferencesService(TfrmDM& dm) : dm_(dm), db_(dm.db()) {}

std::pair<int, int> PreferencesService::sortOrders() const
{
    QSqlQuery& q = db_.run(QStringLiteral("SELECT thePX, theJZPX FROM SBook WHERE BName=?"), {dm_.book()});
    // {0, 0} is returned when the book has no SBook row.
    std::pair<int, int> codes{0, 0};
    if (q.next())
        codes = {q.value(0).toInt(), q.value(1).toInt()};
    q.finish();
    return codes;
}

void PreferencesService::setSortOrders(int listOrder, int entryOrder)
{
    Transaction tx(db_);
    db_.run(QStringLiteral("UPDATE SBook SET thePX=?, theJZPX=? WHERE BName=?"), {listOrder, entryOrder, dm_.book()});
    tx.commit();
}

std::optional<BookDefaults> PreferencesService::defaults() const
{
    QSqlQuery& q = db_.run(QStringLiteral("SELECT %1 FROM SMRX WHERE BName=?").arg(preferenceColumnList()), {dm_.book()});
    std::optional<BookDefaults> found;
    if (q.next()) {
        QVariantList stored;
        // Values are read by position, in preferenceColumns order.
        for (size_t i = 0; i < preferenceColumns().size(); ++i)
            stored << q.value(int(i));
        found = BookDefaults{};
        setPreferences(*found, stored);
    }
    q.finish();
    return found;
}

void PreferencesService::setDefaults(const BookDefaults& d)
{
    QStringList assignments;
    // Each assignment has the form "column=?" in preferenceColumns order. preferenceValues must
    // yield values in the same order, and the book name is appended last for the WHERE.
    for (const PreferenceColumn& c : preferenceColumns())
        assignments << QString::fromLatin1(c.column) + QStringLiteral("=?");
    Transaction tx(db_);
    db_.run(QStringLiteral("UPDATE SMRX SET %1 WHERE BName=?").arg(assignments.join(QStringLiteral(", "))),
            preferenceValues(d) << dm_.book());
    tx.commit();
    // Runs only after commit has returned.
    copyPreferences(d, dm_.state());
}
