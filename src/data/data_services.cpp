/*
 * Implements the shared data routines on the open book, each of them running SQL through
 * Database::run, scalar or exists and reading the book name from ProgramState on every call. A
 * balance change always goes moveBalance, moveBalanceIn or moveBalanceIfPresent, then
 * shiftBalance, which runs a guarded UPDATE bounded by addableRange, then writeJournal, which
 * inserts the UList row with the balance after the move. Name lists find their table and columns
 * through nameListInfo and nameColumns. Pick lists and type-ahead share listOrder and
 * likeContainsPattern. Writes need an open transaction, since run throws for a writing statement
 * outside one.
 */
#include "data/data_services.h"

#include "data/program_state.h"
#include "data/pinyin.h"
#include "data/common_messages.h"
#include "data/account_types.h"

#include <QSqlRecord>
#include <array>
#include <limits>

namespace {

// Turns the catalog's char* table and column names into QString so they can be spliced into SQL
// text with arg(); only such fixed names go in this way, and values are always bound as
// parameters.
QString q(const char* s) { return QString::fromLatin1(s); }

} // namespace

// Prefixes each backslash, percent and underscore with a backslash and wraps the result in percent
// signs, e.g. "5%_a" becomes "%5\%\_a%". The reserve is only a lower bound, since each escape adds
// one character.
QString likeContainsPattern(const QString& text)
{
    QString e;
    e.reserve(text.size() + 2);
    for (QChar c : text) {
        // The backslash itself is escaped too, so a backslash typed by the user cannot escape the
        // character after it in the pattern.
        if (c == u'\\' || c == u'%' || c == u'_')
            e += u'\\';
        e += c;
    }
    return u'%' + e + u'%';
}

// Codes "2" and "4" sort by the name column under the GBK collation, with the term's flag false
// and true respectively. Codes "1" and "3" do the same on theCount, but only when hasCount holds.
// Any other code, including "1" for a list without counts, gives ID alone. Every result ends with
// ID, so equal keys keep their order of entry.
QList<ListOrderTerm> listOrder(const QString& nameColumn, bool hasCount, const QString& listSortOrder)
{
    // Trimmed, so a stored " 2" still selects the name order.
    const QString order = listSortOrder.trimmed();
    const ListOrderTerm id{QStringLiteral("ID"), QString(), false};
    const QString gbk = QStringLiteral("GBK"), count = QStringLiteral("theCount");
    if (order == QLatin1String("2"))
        return {{nameColumn, gbk, false}, id};
    if (order == QLatin1String("4"))
        return {{nameColumn, gbk, true}, id};
    if (hasCount && order == QLatin1String("1"))
        return {{count, QString(), false}, id};
    if (hasCount && order == QLatin1String("3"))
        return {{count, QString(), true}, id};
    // Natural order is the order of entry.
    return {id};
}

// Starts from the first of the day's month, and addMonths carries the year forward, so a day in
// December gives the first of the next January as the exclusive end.
std::pair<QString, QString> monthRange(QDate day)
{
    const QDate first(day.year(), day.month(), 1);
    return {first.toString(QStringLiteral("yyyy-MM-dd")), first.addMonths(1).toString(QStringLiteral("yyyy-MM-dd"))};
}

// The year is padded to four digits so it compares as yyyy-MM-dd text, e.g. 999 gives "0999-01-01"
// up to "1000-01-01".
std::pair<QString, QString> yearRange(int year)
{
    return {QStringLiteral("%1-01-01").arg(year, 4, 10, QLatin1Char('0')),
            QStringLiteral("%1-01-01").arg(year + 1, 4, 10, QLatin1Char('0'))};
}

// Indexed by the enum's value, so the words must stay in the order New, Edit, Undo, Delete,
// Import; at() throws std::out_of_range for any value outside the five.
const QString& journalEventWord(JournalEvent event)
{
    static const std::array<QString, 5> words{QStringLiteral("新增"), QStringLiteral("修改"), QStringLiteral("恢复"),
                                              QStringLiteral("删除"), QStringLiteral("导入")};
    return words.at(size_t(event));
}

// Leaves in, out and account at their defaults, because writeJournal fills them from the move
// itself.
JournalEntry accountOpening(const QString& date, const QString& remark, const QString& member, qint64 rowKey)
{
    return {.date = date, .type = QStringLiteral("开户"), .remark = remark, .member = member, .table = QStringLiteral("SAccount"),
            .rowKey = rowKey, .event = JournalEvent::New};
}

// Keeps references only, so the Database and the ProgramState must outlive this object.
TfrmDM::TfrmDM(Database& db, ProgramState& state) : db_(db), state_(state) {}

// Read again on every call, so a change of the current book in the state applies to every later
// statement.
const QString& TfrmDM::book() const
{
    return state_.CurrentBookName;
}

qint64 TfrmDM::myRetID() const
{
    return db_.lastInsertId();
}

Money TfrmDM::RetAMoney(const QString& account) const
{
    return balanceIn(book(), account);
}

// scalar yields an invalid QVariant when no row matches, so a missing account reads as 0 cents
// rather than failing.
Money TfrmDM::balanceIn(const QString& book, const QString& account) const
{
    const QVariant v = db_.scalar(QStringLiteral("SELECT AMoney FROM SAccount WHERE BName=? AND AName=?"),
                                  {book, account});
    return Money::fromCents(v.isValid() ? v.toLongLong() : 0);
}

// The table name is spliced into the text, so only the program's own table names may be passed.
// finish releases the cached statement for its next use.
QString TfrmDM::recordState(const QString& table, qint64 id) const
{
    QSqlQuery& q = db_.run(QStringLiteral("SELECT * FROM %1 WHERE ID=?").arg(table), {id});
    const QString state = q.next() ? rowState(q) : QString();
    q.finish();
    return state;
}

// A NULL column becomes a fixed marker character, so it differs from empty text. The columns are
// joined with the ASCII unit separator, so a comma or space inside a value cannot make two
// different rows give the same text.
QString TfrmDM::rowState(const QSqlQuery& q)
{
    QStringList columns;
    const int n = q.record().count();
    for (int i = 0; i < n; ++i)
        columns << (q.value(i).isNull() ? QStringLiteral("\u2400") : q.value(i).toString());
    return columns.join(u'\x1f');
}

// The kind selects table and column names through entryKindInfo; the date column is compared as
// text against the half-open month range.
Money TfrmDM::myRetMMoney(EntryKind kind, const QString& member, QDate day) const
{
    const EntryKindInfo& t = entryKindInfo(kind);
    const auto [from, to] = monthRange(day.isValid() ? day : QDate::currentDate());
    const QString sql = QStringLiteral("SELECT MONEYSUM(%1) FROM %2 WHERE BName=? AND %3=? AND %4>=? AND %4<?")
                            .arg(t.column(EntryRole::Amount), q(t.table), t.column(EntryRole::Member), t.column(EntryRole::Date));
    // Compared with a threshold only: a total beyond 64 bits counts as the largest.
    return MoneyTotal::fromSql(db_.scalar(sql, {book(), member, from, to})).saturated();
}

// Returns the balance after the move, or nullopt for an account absent from the book. The same
// UPDATE also adds `uses` to theCount.
std::optional<Money> TfrmDM::shiftBalance(const QString& book, const QString& account, Money moved, int direction, int uses)
{
    // The smallest 64-bit value has no positive counterpart, so taking it out cannot be negated
    // into an amount to add.
    if (direction < 0 && moved.cents() == std::numeric_limits<qint64>::min())
        throw DbError(balanceOutOfRangeMessage(account));
    const Money amount = direction < 0 ? -moved : moved;
    // The engine would turn a sum beyond 64 bits into an inexact REAL: the
    // update only runs while the new balance fits, and an account it skipped
    // for that reason stops the whole action.
    const auto [low, high] = addableRange(amount);
    const QString update = QStringLiteral("UPDATE SAccount SET AMoney=AMoney+?, theCount=theCount+? WHERE AName=? AND BName=?"
                                          " AND AMoney BETWEEN ? AND ?");
    const QVariantList params{amount.cents(), uses, account, book, low, high};
    std::optional<Money> after;
    // Where the engine can return the updated column, the new balance comes from the UPDATE
    // itself; otherwise it is read back with a second query, but only when a row changed.
    if (db_.dialect().readsWithWrite()) {
        QSqlQuery& q = db_.run(update + QStringLiteral(" RETURNING AMoney"), params);
        if (q.next())
            after = Money::fromCents(q.value(0).toLongLong());
        q.finish();
    } else if (db_.run(update, params).numRowsAffected() > 0) {
        after = balanceIn(book, account);
    }
    // No row changed means either that the account is missing, which returns nullopt, or that
    // BETWEEN excluded its balance, which throws. For example, adding 100 cents to a balance of
    // the 64-bit maximum minus 50 changes nothing, and then the account is found to exist.
    if (!after && db_.exists(QStringLiteral("SELECT 1 FROM SAccount WHERE AName=? AND BName=?"), {account, book}))
        throw DbError(balanceOutOfRangeMessage(account));
    return after;
}

// Uses the same bounded UPDATE as shiftBalance on a row chosen by ID within the open book. A row
// that does not exist is left alone silently; a row that exists but would overflow throws.
void TfrmDM::addToAmount(const char* table, const char* column, qint64 rowKey, Money amount, const QString& what)
{
    const auto [low, high] = addableRange(amount);
    QSqlQuery& update = db_.run(QStringLiteral("UPDATE %1 SET %2=%2+? WHERE ID=? AND BName=? AND %2 BETWEEN ? AND ?")
                                    .arg(q(table), q(column)),
                                {amount.cents(), rowKey, book(), low, high});
    if (update.numRowsAffected() == 0 &&
        db_.exists(QStringLiteral("SELECT 1 FROM %1 WHERE ID=? AND BName=?").arg(q(table)), {rowKey, book()}))
        throw DbError(QStringLiteral("%1将超出可记录的范围，操作未完成！").arg(what));
}

// For a = 100 the range is [min, max − 100]; for a = −100 it is [min + 100, max]. Subtracting a on
// the side with the room keeps the bounds themselves from overflowing.
std::pair<qint64, qint64> addableRange(Money amount)
{
    constexpr qint64 lo = std::numeric_limits<qint64>::min(), hi = std::numeric_limits<qint64>::max();
    const qint64 a = amount.cents();
    return a >= 0 ? std::pair{lo, hi - a} : std::pair{lo - a, hi};
}

// Only a positive direction counts as incoming; zero or negative records the amount under theOut.
// The event is stored as its word, and the key returned is whatever the connection reports for
// this insert.
qint64 TfrmDM::writeJournal(const QString& book, const QString& account, Money amount, int direction, JournalEntry e,
                            Money balance)
{
    const bool incoming = direction > 0;
    e.account = account;
    e.in = incoming ? amount : Money();
    e.out = incoming ? Money() : amount;
    db_.run(QStringLiteral("INSERT INTO UList(theDate,theType,Remark,theIn,theOut,AName,AMoney,FName,BName,theT,theID,theE)"
                           " VALUES(?,?,?,?,?,?,?,?,?,?,?,?)"),
            {e.date, e.type, e.remark, e.in.cents(), e.out.cents(), e.account, balance.cents(), e.member, book,
             e.table, e.rowKey, journalEventWord(e.event)});
    return db_.lastInsertId();
}

qint64 TfrmDM::moveBalance(const QString& account, Money amount, int direction, JournalEntry entry, int uses)
{
    return moveBalanceIn(book(), account, amount, direction, std::move(entry), uses);
}

qint64 TfrmDM::moveBalanceIn(const QString& book, const QString& account, Money amount, int direction, JournalEntry entry,
                             int uses)
{
    // value_or makes a missing account journal a balance of 0 after the move, while the move
    // itself changed nothing.
    const Money balance = shiftBalance(book, account, amount, direction, uses).value_or(Money());
    return writeJournal(book, account, amount, direction, std::move(entry), balance);
}

std::optional<qint64> TfrmDM::moveBalanceIfPresent(const QString& account, Money amount, int direction, JournalEntry entry,
                                                   int uses)
{
    // Unlike moveBalanceIn, a missing account stops here before any journal row is written.
    const std::optional<Money> balance = shiftBalance(book(), account, amount, direction, uses);
    if (!balance)
        return std::nullopt;
    return writeJournal(book(), account, amount, direction, std::move(entry), *balance);
}

// A member already present in the book is skipped, so repeated first use never duplicates it; the
// text columns the caller does not supply get "".
void TfrmDM::NewFamily(const QString& member)
{
    if (db_.exists(QStringLiteral("SELECT 1 FROM SFamily WHERE FName=? AND BName=?"), {member, book()}))
        return;
    db_.run(QStringLiteral("INSERT INTO SFamily(FName,BName,thePY,theGX,BirDate,Remark) VALUES(?,?,?,'','','')"),
            {member, book(), PinyinInitials(member)});
}

// A new account starts with a balance of 0, a count of 0, the enabled state and the cash type; an
// existing name is left as it is.
void TfrmDM::NewAccount(const QString& account, const QString& member)
{
    if (db_.exists(QStringLiteral("SELECT 1 FROM SAccount WHERE AName=? AND BName=?"), {account, book()}))
        return;
    db_.run(QStringLiteral("INSERT INTO SAccount(AName,BName,thePY,theState,theCount,Remark,AMoney,theType,FName)"
                           " VALUES(?,?,?,?,0,'',0,?,?)"),
            {account, book(), PinyinInitials(account), kStateOn, accountTypeWord(AccountType::Cash), member});
}

// Family and Account have their own inserts because their tables carry extra columns. Every other
// list gets the name, the book, the enabled state, a count of 0 and the pinyin initials.
void TfrmDM::mySaveNew(NameList list, const QString& name)
{
    if (list == NameList::Family)
        return NewFamily(name);
    if (list == NameList::Account)
        return NewAccount(name, QString());
    const NameListInfo& t = nameListInfo(list);
    if (db_.exists(QStringLiteral("SELECT 1 FROM %1 WHERE %2=? AND BName=?").arg(q(t.table), q(t.nameColumn)),
                   {name, book()}))
        return;
    db_.run(QStringLiteral("INSERT INTO %1(%2,BName,theState,theCount,thePY) VALUES(?,?,?,0,?)")
                .arg(q(t.table), q(t.nameColumn)),
            {name, book(), kStateOn, PinyinInitials(name)});
}

// Builds one SELECT with an EXISTS column per name, binding the name then the book for each, e.g.
// two names give two columns and four parameters. Empty input returns early, since a SELECT with
// no columns would be invalid.
std::vector<bool> TfrmDM::namesPresent(const std::vector<std::pair<NameList, QString>>& names) const
{
    if (names.empty())
        return {};
    QStringList probes;
    QVariantList params;
    for (const auto& [list, name] : names) {
        const NameListInfo& t = nameListInfo(list);
        probes << QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE %2=? AND BName=?)").arg(q(t.table), q(t.nameColumn));
        params << name << book();
    }
    QSqlQuery& query = db_.run(QStringLiteral("SELECT ") + probes.join(QStringLiteral(", ")), params);
    std::vector<bool> present(names.size(), false);
    if (query.next())
        for (size_t i = 0; i < names.size(); ++i)
            present[i] = query.value(int(i)).toBool();
    query.finish();
    return present;
}

// Adds up one count subquery per booking table that holds the list's names. Parameters follow the
// placeholders: book, name, then the filter value when that column has a filter. With no booking
// table it returns 0 without querying.
qint64 TfrmDM::bookingsNaming(NameList list, const QString& name) const
{
    QStringList counts;
    QVariantList params;
    for (const NameColumn& c : nameColumns(list)) {
        if (!isBookingTable(c.table))
            continue;
        QString count = QStringLiteral("(SELECT count(*) FROM %1 WHERE BName=? AND %2=?").arg(q(c.table), q(c.column));
        params << book() << name;
        if (c.filterColumn) {
            count += QStringLiteral(" AND %1=?").arg(q(c.filterColumn));
            params << QString::fromUtf8(c.filterValue);
        }
        counts << count + u')';
    }
    if (counts.isEmpty())
        return 0;
    return db_.scalar(QStringLiteral("SELECT ") + counts.join(QStringLiteral(" + ")), params).toLongLong();
}

// Runs one UPDATE per column from nameColumns, booking tables or not; a filtered column changes
// only the rows whose filter column holds the filter value.
void TfrmDM::renameName(NameList list, const QString& oldName, const QString& newName)
{
    for (const NameColumn& c : nameColumns(list)) {
        QString sql = QStringLiteral("UPDATE %1 SET %2=? WHERE %2=? AND BName=?").arg(q(c.table), q(c.column));
        QVariantList params{newName, oldName, book()};
        if (c.filterColumn) {
            sql += QStringLiteral(" AND %1=?").arg(q(c.filterColumn));
            params << QString::fromUtf8(c.filterValue);
        }
        db_.run(sql, params);
    }
}

// The affected-row count is read before finish, which releases the statement.
bool TfrmDM::myCountUp(NameList list, const QString& name)
{
    const NameListInfo& t = nameListInfo(list);
    if (!t.hasStateAndCount)
        return false;
    QSqlQuery& update = db_.run(QStringLiteral("UPDATE %1 SET theCount=theCount+1 WHERE BName=? AND %2=?").arg(q(t.table), q(t.nameColumn)),
                                {book(), name});
    const bool counted = update.numRowsAffected() > 0;
    update.finish();
    return counted;
}

// Chooses the row by ID, not by name, and lists without state and count are skipped silently.
void TfrmDM::myState(NameList list, const QString& stateWord, qint64 rowKey)
{
    const NameListInfo& t = nameListInfo(list);
    if (!t.hasStateAndCount)
        return;
    db_.run(QStringLiteral("UPDATE %1 SET theState=? WHERE ID=? AND BName=?").arg(q(t.table)), {stateWord, rowKey, book()});
}

bool TfrmDM::hasAny(NameList list) const
{
    return db_.exists(QStringLiteral("SELECT 1 FROM %1 WHERE BName=?").arg(q(nameListInfo(list).table)), {book()});
}

// Each PickList constructor sets exactly one of names and other. A name list shows only enabled
// names when the list keeps a state, ordered as listOrder says.
QStringList TfrmDM::pickList(PickList list) const
{
    QString sql;
    QVariantList params;
    if (list.names) {
        const NameListInfo& t = nameListInfo(*list.names);
        const QString name = q(t.nameColumn);
        sql = QStringLiteral("SELECT %1 FROM %2 WHERE BName=?").arg(name, q(t.table));
        params << book();
        if (t.hasStateAndCount) {
            sql += QStringLiteral(" AND theState=?");
            params << kStateOn;
        }
        sql += QStringLiteral(" ORDER BY ") + orderSql(listOrder(name, t.hasStateAndCount, state_.ListSortOrder));
    } else {
        // Books and account types keep their table order. The journal types come from a recursive
        // query that climbs from the smallest theType to the next larger one at each step; it
        // stops when the subquery yields NULL, which the outer WHERE then drops.
        switch (*list.other) {
        case PickList::Books:
            sql = QStringLiteral("SELECT BName FROM SBook ORDER BY ID");
            break;
        case PickList::AccountTypes:
            sql = QStringLiteral("SELECT theName FROM SAType ORDER BY ID");
            break;
        case PickList::JournalTypes:
            // Each distinct type by one index seek, not by reading the whole
            // journal (a million rows took seconds when the journal opened).
            sql = QStringLiteral("WITH RECURSIVE t(name) AS (SELECT MIN(theType) FROM UList UNION ALL "
                                 "SELECT (SELECT MIN(theType) FROM UList WHERE theType > t.name) FROM t WHERE t.name IS NOT NULL) "
                                 "SELECT name FROM t WHERE name IS NOT NULL ORDER BY name COLLATE GBK");
            break;
        }
    }
    QSqlQuery& query = db_.run(sql, params);
    QStringList names;
    while (query.next())
        names << query.value(0).toString();
    query.finish();
    return names;
}

// Asking for at most two is enough to tell one match from several.
std::optional<QString> TfrmDM::mySelectCom(NameList list, const QString& text) const
{
    const QStringList found = typeAheadMatches(list, text, 2);
    if (found.size() != 1)
        return std::nullopt;
    return found.first();
}

// mid(1) drops the leading percent sign, so "ab" becomes "ab%" and matches only at the start. The
// name must equal `name` exactly, and its state is not checked here.
bool TfrmDM::typeAheadLeadsTo(NameList list, const QString& text, const QString& name) const
{
    const NameListInfo& t = nameListInfo(list);
    const QString column = q(t.nameColumn);
    const QString leading = likeContainsPattern(text).mid(1);   // "x%": at the start only
    return db_.exists(QStringLiteral("SELECT 1 FROM %2 WHERE BName=? AND %1=? AND (%1 LIKE ? ESCAPE '\\' OR thePY LIKE ? ESCAPE '\\')")
                          .arg(column, q(t.table)),
                      {book(), name, leading, leading});
}

// Same filter as pickList plus a contains-match on the name or thePY, and the limit is bound as a
// parameter.
QStringList TfrmDM::typeAheadMatches(NameList list, const QString& text, int limit) const
{
    const NameListInfo& t = nameListInfo(list);
    const QString name = q(t.nameColumn);
    QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE BName=?").arg(name, q(t.table));
    QVariantList params{book()};
    if (t.hasStateAndCount) {
        sql += QStringLiteral(" AND theState=?");
        params << kStateOn;
    }
    sql += QStringLiteral(" AND (%1 LIKE ? ESCAPE '\\' OR thePY LIKE ? ESCAPE '\\')").arg(name);
    const QString pattern = likeContainsPattern(text);
    params << pattern << pattern;
    sql += QStringLiteral(" ORDER BY ") + orderSql(listOrder(name, t.hasStateAndCount, state_.ListSortOrder)) +
           QStringLiteral(" LIMIT ?");
    params << limit;
    QSqlQuery& query = db_.run(sql, params);
    QStringList found;
    while (query.next())
        found << query.value(0).toString();
    query.finish();
    return found;
}
