/*
 * Does the bookkeeping of one entry kind, described by its EntryKindInfo: list and summary
 * queries, filter conditions, validation, and adding, editing and deleting records. Every write
 * runs in a Transaction that keeps the kind's row, the balances of the accounts its sides name
 * (through TfrmDM moves with journal rows) and the name lists in step. A record is undone by
 * moving it with sense -1 and applied with +1, so add, edit, remove and removeAll share move and
 * store. Every query is limited to the current book by BName.
 */
#include "bookkeeping/entry_service.h"

#include "data/name_text.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <array>

namespace {

// Dates are validated in this format and stored as that text, so comparing the text in SQL also
// orders by date.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

QString l1(const char* s) { return QString::fromLatin1(s); }

// The names as the book stores them: without surrounding blanks.
EntryFields withCleanNames(const EntryFields& typed)
{
    // Only the four name fields are cleaned; date, amount and remark keep exactly what was typed.
    EntryFields f = typed;
    for (QString* name : {&f.category, &f.account, &f.target, &f.member})
        *name = NameText::clean(*name);
    return f;
}

template <class Booking>
auto textOf(Booking& b, EntryRole role) -> decltype((b.date))
{
    static QString none;   // bookings hold the amount apart
    switch (role) {
    case EntryRole::Date: return b.date;
    case EntryRole::Category: return b.category;
    case EntryRole::Account: return b.account;
    case EntryRole::Target: return b.target;
    case EntryRole::Member: return b.member;
    case EntryRole::Remark: return b.remark;
    // Amount falls through to the shared empty string, since a booking keeps its amount apart from
    // its text fields.
    case EntryRole::Amount: break;
    }
    return none;
}

} // namespace

// For EntryFields the amount is the typed text; for an EntryRecord the amount role gives the empty
// string.
const QString& entryText(const EntryFields& f, EntryRole role) { return role == EntryRole::Amount ? f.amount : textOf(f, role); }
const QString& entryText(const EntryRecord& r, EntryRole role) { return textOf(r, role); }

EntryService::EntryService(TfrmDM& dm, EntryKind kind) : dm_(dm), db_(dm.db()), info_(entryKindInfo(kind)) {}

ListQuery EntryService::listQuery(const ListCondition& c) const
{
    QStringList columns{QStringLiteral("ID")};
    for (const EntryField& f : info_.fields) {
        columns << QStringLiteral("%1 AS %2").arg(l1(f.column), f.title);
        // The settled column is placed directly after the field named by settledAfter.
        if (info_.settlement && f.role == info_.settlement->settledAfter)
            columns << QStringLiteral("%1 AS %2").arg(l1(info_.settlement->settledColumn), info_.settlement->settledTitle);
    }
    if (const QString state = settlementStateSql(info_); !state.isEmpty())
        columns << state + QStringLiteral(" AS ") + info_.settlement->stateTitle;
    // c.sql starts with " AND" and c.params follow the book, matching the order of the
    // placeholders.
    ListQuery q{columns, l1(info_.table), QStringLiteral("BName=?") + c.sql, QVariantList{dm_.book()} + c.params, {}};
    const QString date = info_.column(EntryRole::Date);
    const QString order = dm_.state().EntrySortOrder.trimmed();
    const ListOrderTerm id{QStringLiteral("ID"), QString(), false}, idDown{QStringLiteral("ID"), QString(), true};
    // EntrySortOrder "2" sorts by date then ID ascending, "3" by ID descending, "4" by date then
    // ID descending; any other value, blank or "1", sorts by ID ascending.
    if (order == QLatin1String("2"))
        q.order = {{date, QString(), false}, id};
    else if (order == QLatin1String("3"))
        q.order = {idDown};
    else if (order == QLatin1String("4"))
        q.order = {{date, QString(), true}, idDown};
    else
        q.order = {id};
    return q;
}

EntryService::Summary EntryService::summary(const ListCondition& c) const
{
    // The condition follows the book test exactly as in listQuery, so the count and total cover
    // the listed rows.
    QSqlQuery& q = db_.run(QStringLiteral("SELECT count(*), MONEYSUM(%1) FROM %2 WHERE BName=?")
                               .arg(info_.column(EntryRole::Amount), l1(info_.table)) + c.sql,
                           QVariantList{dm_.book()} + c.params);
    Summary s;
    if (q.next())
        s = {q.value(0).toLongLong(), MoneyTotal::fromSql(q.value(1))};
    q.finish();
    return s;
}

ListCondition EntryService::condition(ConditionKind kind, QDate today) const
{
    const QString date = info_.column(EntryRole::Date);
    // Kinds with a settlement test their outstanding column; others test the amount itself, so
    // Outstanding means a positive amount and Settled a zero one.
    const QString outstanding = info_.settlement ? l1(info_.settlement->outstandingColumn) : info_.column(EntryRole::Amount);
    ListCondition c;
    switch (kind) {
    case ConditionKind::All:
        break;
    case ConditionKind::ThisMonth: {
        const auto [from, to] = monthRange(today);
        // monthRange's first value is included and its second excluded; %1 fills both uses of the
        // date column.
        c.add(QStringLiteral(" AND %1>=? AND %1<?").arg(date), {from, to});
        break;
    }
    case ConditionKind::BeforeThisMonth:
        // Everything dated before the first value of this month's monthRange.
        c.add(QStringLiteral(" AND %1<?").arg(date), {monthRange(today).first});
        break;
    case ConditionKind::Outstanding:
        c.add(QStringLiteral(" AND %1>0").arg(outstanding), {});
        break;
    case ConditionKind::Settled:
        c.add(QStringLiteral(" AND %1=0").arg(outstanding), {});
        break;
    }
    return c;
}

ListCondition EntryService::openingCondition(QDate today) const
{
    // openingFlag is a pointer to a member of the state chosen per kind; while that member is
    // false the list opens without a condition.
    return dm_.state().*info_.openingFlag ? condition(info_.openingCondition, today) : ListCondition{};
}

ListCondition EntryService::filter(const EntryFilter& f) const
{
    ListCondition c;
    // BETWEEN includes both ends; the dates go in as text in kDateFormat, as they are stored.
    if (f.dates)
        c.add(QStringLiteral(" AND %1 BETWEEN ? AND ?").arg(info_.column(EntryRole::Date)),
              {f.dates->first.toString(kDateFormat), f.dates->second.toString(kDateFormat)});
    const std::pair<EntryRole, const std::optional<QString>*> names[] = {
        {EntryRole::Category, &f.category}, {EntryRole::Account, &f.account}, {EntryRole::Member, &f.member}};
    // A name criterion for a role the kind has no field for is dropped.
    for (const auto& [role, value] : names)
        if (*value && info_.field(role))
            c.add(QStringLiteral(" AND %1=?").arg(info_.column(role)), {**value});
    // The remark is matched with likeContainsPattern's result, backslash being the escape
    // character.
    if (f.remark)
        c.add(QStringLiteral(" AND %1 LIKE ? ESCAPE '\\'").arg(info_.column(EntryRole::Remark)), {likeContainsPattern(*f.remark)});
    return c;
}

std::optional<EntryRecord> EntryService::readRecord(qint64 id) const
{
    QStringList columns;
    for (const EntryField& f : info_.fields)
        columns << l1(f.column);
    // Only the kind's own columns are read, and only from a row of the current book.
    QSqlQuery& q = db_.run(QStringLiteral("SELECT %1 FROM %2 WHERE ID=? AND BName=?").arg(columns.join(QStringLiteral(", ")), l1(info_.table)),
                           {id, dm_.book()});
    std::optional<EntryRecord> r;
    if (q.next())
        r = recordFrom(q, id);
    q.finish();
    return r;
}

EntryRecord EntryService::recordFrom(const QSqlQuery& q, qint64 id) const
{
    EntryRecord r{id};
    const QSqlRecord columns = q.record();
    for (const EntryField& f : info_.fields) {
        // Columns are found by name, so the same code reads readRecord's explicit column list and
        // readForEdit's SELECT *.
        const QVariant v = q.value(columns.indexOf(l1(f.column)));
        // Amounts are held as integer cents in both the table and the record.
        if (f.role == EntryRole::Amount)
            r.amount = Money::fromCents(v.toLongLong());
        else
            textOf(r, f.role) = v.toString();
    }
    return r;
}

std::optional<EntryRecord> EntryService::record(qint64 id) const
{
    return readRecord(id);
}

std::optional<EntryService::Edited> EntryService::readForEdit(qint64 id) const
{
    // SELECT * so that TfrmDM::rowState sees the whole row along with the record.
    QSqlQuery& q = db_.run(QStringLiteral("SELECT * FROM %1 WHERE ID=? AND BName=?").arg(l1(info_.table)), {id, dm_.book()});
    std::optional<Edited> e;
    if (q.next())
        e = Edited{recordFrom(q, id), TfrmDM::rowState(q)};
    q.finish();
    return e;
}

std::optional<Refusal> EntryService::validate(const EntryFields& f, bool editing, Money* amount, int remarkBytes) const
{
    auto fieldOf = [](EntryRole role) {
        switch (role) {
        case EntryRole::Date: return InputField::Date;
        case EntryRole::Category: return InputField::Category;
        case EntryRole::Amount: return InputField::Amount;
        case EntryRole::Account: return InputField::Account;
        case EntryRole::Target: return InputField::Target;
        case EntryRole::Member: return InputField::Member;
        case EntryRole::Remark: return InputField::Remark;
        }
        return InputField::None;
    };
    // The same-account test compares the last side with every earlier side in the order of sides.
    const EntryRole lastSide = info_.sides.back().role;
    for (EntryRole role : info_.checkOrder) {
        const EntryField& field = *info_.field(role);
        const QString& text = entryText(f, role);
        // On edit a field may have its own empty message; otherwise the common one applies.
        const QString empty = editing && !field.emptyMessageOnEdit.isEmpty() ? field.emptyMessageOnEdit : field.emptyMessage;
        if (role == EntryRole::Date) {
            // The date is checked by parsing, so an empty and a malformed date get the same
            // message.
            if (!QDate::fromString(text, kDateFormat).isValid())
                return Refusal{empty, InputField::Date};
        } else if (text.isEmpty()) {
            return Refusal{empty, fieldOf(role)};
        }
        // A maxBytes of 0 or less means the field has no byte limit.
        if (field.maxBytes > 0 && tooManyBytes(text, field.maxBytes))
            return Refusal{tooLongMessage(field.title, field.maxBytes), fieldOf(role)};
        // amount must point to a Money whenever Amount is in checkOrder; it is written only after
        // a successful parse.
        if (role == EntryRole::Amount) {
            const std::optional<Money> parsed = Money::parse(text);
            if (!parsed)
                return Refusal{moneyFormatError(QStringLiteral("金额"), text), InputField::Amount};
            *amount = *parsed;
        }
        // Account names compare without letter case, as the book stores them.
        if (role == lastSide && !info_.sameAccountMessage.isEmpty())
            for (size_t i = 0; i + 1 < info_.sides.size(); ++i)
                if (NameText::same(entryText(f, info_.sides[i].role), text))
                    return Refusal{info_.sameAccountMessage, fieldOf(role)};
    }
    // A remark is never stored cut: what is longer than the source allows is refused.
    if (remarkBytes > 0)
        return remarkTooLong(info_, f.remark, remarkBytes);
    return std::nullopt;
}

void EntryService::ensureNames(const EntryFields& f, const std::vector<EntryRole>& known)
{
    std::vector<std::pair<NameList, QString>> names;
    // Roles in known were already found by the caller and are not looked up again.
    for (EntryRole role : info_.namesCreated)
        if (std::find(known.begin(), known.end(), role) == known.end())
            names.emplace_back(*info_.field(role)->names, entryText(f, role));
    // One batched lookup; present[i] answers names[i].
    const std::vector<bool> present = dm_.namesPresent(names);
    for (size_t i = 0; i < names.size(); ++i) {
        if (present[i])
            continue;
        // These look again: two fields may name one new name.
        const auto& [list, name] = names[i];
        // A new account is made with the booking's member; any other list takes the name through
        // mySaveNew.
        if (list == NameList::Account)
            dm_.NewAccount(name, f.member);   // a new account belongs to the booking's member
        else
            dm_.mySaveNew(list, name);
    }
}

std::vector<EntryService::NewName> EntryService::newNames(const EntryFields& typed, bool editing) const
{
    const EntryFields f = withCleanNames(typed);
    Money amount;
    // Invalid input yields no names, just like input whose names all exist; add applies
    // kTyped.remarkBytes, edit no remark limit.
    if (validate(f, editing, &amount, editing ? 0 : kTyped.remarkBytes))
        return {};
    std::vector<NewName> wanted;
    std::vector<std::pair<NameList, QString>> names;
    for (EntryRole role : info_.namesCreated) {
        const NameList list = *info_.field(role)->names;
        const QString& name = entryText(f, role);
        // Two fields may name one new name (both accounts of a transfer): asked once.
        if (std::any_of(wanted.begin(), wanted.end(),
                        [&](const NewName& n) { return n.list == list && NameText::same(n.name, name); }))
            continue;
        // wanted and names grow together, so present[i] below answers wanted[i].
        wanted.push_back({role, list, name});
        names.emplace_back(list, name);
    }
    const std::vector<bool> present = dm_.namesPresent(names);
    std::vector<NewName> out;
    for (size_t i = 0; i < wanted.size(); ++i)
        if (!present[i])
            out.push_back(wanted[i]);
    return out;
}

std::optional<Refusal> EntryService::missingName(const EntryFields& f) const
{
    std::vector<const EntryField*> fields;
    std::vector<std::pair<NameList, QString>> names;
    for (const EntryField& field : info_.fields)
        if (field.names) {
            // Every field with a name list is checked, the member included.
            fields.push_back(&field);
            names.emplace_back(*field.names, entryText(f, field.role));
        }
    const std::vector<bool> present = dm_.namesPresent(names);
    // Each missing name becomes its field title with the name in quotation marks; several are
    // joined with 、 into one Refusal.
    QStringList missing;
    for (size_t i = 0; i < names.size(); ++i)
        if (!present[i])
            missing << QStringLiteral("%1“%2”").arg(fields[i]->title, names[i].second);
    if (missing.isEmpty())
        return std::nullopt;
    return Refusal{missing.join(u'、') + QStringLiteral("已不存在（已被删除或改名）")};
}

std::vector<AccountSide> EntryService::orderedSides(int sense, bool receivingFirst) const
{
    // stable_partition puts sides whose direction times sense is positive first and keeps their
    // order: sides A (-1) and B (+1) with sense +1 become B, A; with sense -1 they stay A, B.
    std::vector<AccountSide> sides = info_.sides;
    if (receivingFirst)
        std::stable_partition(sides.begin(), sides.end(), [sense](const AccountSide& s) { return s.direction * sense > 0; });
    return sides;
}

JournalEntry EntryService::journalEntry(const EntryRecord& r, JournalEvent event) const
{
    // With no journalWord, the record's category names the journal row's type.
    return {.date = r.date, .type = info_.journalWord.isEmpty() ? r.category : info_.journalWord, .remark = r.remark,
            .member = r.member, .table = l1(info_.table), .rowKey = r.id, .event = event};
}

void EntryService::move(const EntryRecord& r, int sense, JournalEvent event, bool receivingFirst)
{
    // Sense -1 reverses every side, which undoes an earlier move of the same record.
    for (const AccountSide& side : orderedSides(sense, receivingFirst)) {
        // The amount goes in on one side and out on the other, as stored (also when negative).
        dm_.moveBalance(entryText(r, side.role), r.amount, side.direction * sense, journalEntry(r, event));
    }
}

void EntryService::store(qint64 id, const EntryFields& f, Money amount)
{
    QStringList columns;
    QVariantList values;
    for (const EntryField& field : info_.fields) {
        columns << l1(field.column);
        values << (field.role == EntryRole::Amount ? QVariant(amount.cents()) : QVariant(entryText(f, field.role)));
    }
    if (id == 0) {
        // Example: three columns give "INSERT INTO t(BName, a, b, c) VALUES(?,?,?,?)"; the first ?
        // takes the book, each repeated ",?" one column.
        db_.run(QStringLiteral("INSERT INTO %1(BName, %2) VALUES(?%3)")
                    .arg(l1(info_.table), columns.join(QStringLiteral(", ")), QStringLiteral(",?").repeated(columns.size())),
                QVariantList{dm_.book()} + values);
    } else {
        // join("=?, ") plus the "=?" of the format gives "a=?, b=?, c=?"; the values come first,
        // then the ID and the book for the WHERE.
        db_.run(QStringLiteral("UPDATE %1 SET %2=? WHERE ID=? AND BName=?").arg(l1(info_.table), columns.join(QStringLiteral("=?, "))),
                values + QVariantList{id, dm_.book()});
    }
}

std::optional<Refusal> EntryService::add(const EntryFields& typed, qint64* newId, QString* warning, const BookingSource& source)
{
    const EntryFields input = withCleanNames(typed);
    Money amount;
    // source.remarkBytes is the remark limit of where the booking came from; 0 checks no remark
    // limit.
    if (auto refusal = validate(input, false, &amount, source.remarkBytes))
        return refusal;
    EntryFields f = input;
    // Example: remark "x" with accounts A then B is stored as "x A->B"; this is added after
    // validation, so the stored remark can exceed the typed limit.
    if (info_.remarkNamesAccounts && source.remarkNamesAccounts)
        f.remark = f.remark + u' ' + entryText(f, info_.sides.front().role) + QStringLiteral("->") +
                   entryText(f, info_.sides.back().role);

    Transaction tx(db_);
    // Without name creation, any name absent from the book refuses the booking before anything is
    // written.
    if (!source.createsNames) {
        if (auto refusal = missingName(f))
            return refusal;
    }
    // The record first: its journal rows name it.
    store(0, f, amount);
    // The ID myRetID gives right after store is taken as the new record's ID.
    const qint64 id = dm_.myRetID();
    const EntryRecord r{id, f.date, f.category, f.account, f.target, f.member, f.remark, amount};
    // What a booking raises finds its own names on the way: each account by
    // its move (one statement that also counts its use and gives the new
    // balance), a counted category by its count.  Only the names not found
    // are looked up, and made in the kind's order, then raised.  On a server
    // every statement is a round trip, and every look at a row this
    // transaction changed walks all its versions.
    const bool counts = info_.countsUse && source.countsUse;
    auto counted = [&](EntryRole role) {
        const EntryField* field = info_.field(role);
        // A field counts only when both the kind and the source count use, its list has
        // hasStateAndCount, and it is not the member.
        return counts && field->names && role != EntryRole::Member && nameListInfo(*field->names).hasStateAndCount;
    };
    // Sides in journal order; the receiving side first when the source asks for it.
    const std::vector<AccountSide> sides = orderedSides(+1, source.receivingFirst);
    auto uses = [&](const AccountSide& side) { return counted(side.role) ? 1 : 0; };
    // The journal keeps the order of the sides: the moves stop at the first
    // account not found, which is made with the other new names.
    size_t moved = 0;
    std::vector<EntryRole> found, countLater;
    for (; moved < sides.size(); ++moved) {
        const AccountSide& side = sides[moved];
        // Example: known account A and new account B: A moves here, the loop stops at B with moved
        // at 1, ensureNames makes B, and the loop below moves B.
        if (!dm_.moveBalanceIfPresent(entryText(r, side.role), amount, side.direction, journalEntry(r, source.event), uses(side)))
            break;
        found.push_back(side.role);
    }
    for (const EntryField& field : info_.fields) {
        const bool side = std::any_of(sides.begin(), sides.end(), [&](const AccountSide& s) { return s.role == field.role; });
        if (side || !counted(field.role))
            continue;
        // A counted name not found yet is counted only after ensureNames has had the chance to
        // make it.
        if (dm_.myCountUp(*field.names, entryText(f, field.role)))
            found.push_back(field.role);
        else
            countLater.push_back(field.role);
    }
    // found holds the roles already proven present, which ensureNames then skips.
    if (source.createsNames)
        ensureNames(f, found);
    // Sides from the first one not found onward move after ensureNames, through moveBalance rather
    // than the IfPresent form.
    for (size_t i = moved; i < sides.size(); ++i)
        dm_.moveBalance(entryText(r, sides[i].role), amount, sides[i].direction, journalEntry(r, source.event), uses(sides[i]));
    for (EntryRole role : countLater)
        dm_.myCountUp(*info_.field(role)->names, entryText(f, role));
    // Read before the commit: once it is saved, a read that fails (the
    // server connection broke) must not make the booking look unsaved.
    const QString limitWarning = warning ? monthLimitWarning(f) : QString();
    tx.commit();

    // newId and warning are written only after the commit.
    if (newId)
        *newId = id;
    if (warning)
        *warning = limitWarning;
    return std::nullopt;
}

std::optional<Refusal> EntryService::check(const EntryFields& typed, const BookingSource& source) const
{
    Money amount;
    // The same validation as add, on the same cleaned names, with nothing written.
    return validate(withCleanNames(typed), false, &amount, source.remarkBytes);
}

QString EntryService::monthLimitWarning(const EntryFields& f) const
{
    if (!info_.warnsMonthLimit)
        return {};
    const NameListInfo& list = nameListInfo(*info_.field(EntryRole::Category)->names);
    // The limit comes from the category's row; a missing row or a value of 0 or less means no
    // limit and no warning.
    const QVariant limit = db_.scalar(QStringLiteral("SELECT theMC FROM %1 WHERE %2=? AND BName=?").arg(l1(list.table), l1(list.nameColumn)),
                                      {f.category, dm_.book()});
    if (!limit.isValid() || limit.toLongLong() <= 0)
        return {};
    const QDate day = QDate::fromString(f.date, kDateFormat);
    const auto [from, to] = monthRange(day);
    const QString date = info_.column(EntryRole::Date);
    // The month's total includes the booking just stored, since add calls this inside its
    // transaction.
    const MoneyTotal spent = MoneyTotal::fromSql(
        db_.scalar(QStringLiteral("SELECT MONEYSUM(%1) FROM %2 WHERE BName=? AND %3>=? AND %3<? AND %4=?")
                       .arg(info_.column(EntryRole::Amount), l1(info_.table), date, info_.column(EntryRole::Category)),
                   {dm_.book(), from, to, f.category}));
    const std::optional<Money> fits = spent.money();
    // Example: a limit of 50000 cents with a month total of 50001 gives the warning; a total that
    // MoneyTotal cannot give as Money also warns.
    if (fits && fits->cents() <= limit.toLongLong())
        return {};
    return day.toString(QStringLiteral("yyyy-MM")) + u' ' + f.category + QStringLiteral(" 已超月上限！");
}

std::optional<Refusal> EntryService::edit(qint64 id, const EntryFields& typed, const std::optional<QString>& expectedState)
{
    const EntryFields f = withCleanNames(typed);
    Money amount;
    // remarkBytes 0 here: the remark limit is checked below, and only when the remark changed.
    if (auto refusal = validate(f, true, &amount, 0))
        return refusal;

    // What is undone is read inside the action: a change made meanwhile by
    // another program is never undone twice, nor written over.
    Transaction tx(db_);
    const auto old = readRecord(id);
    // With expectedState the caller read the record for editing, so its loss gets the edit
    // message.
    if (!old)
        return Refusal{expectedState ? kEditGone : kRecordGone};
    // A state unlike the one read for editing means another change came first, and this edit is
    // refused.
    if (expectedState && dm_.recordState(l1(info_.table), id) != *expectedState)
        return Refusal{kEditOvertaken};
    // A longer remark the program stored (a transfer's accounts, an import's
    // file) may be kept as it is; a changed one keeps to the field's limit.
    if (f.remark != old->remark)
        if (auto refusal = remarkTooLong(info_, f.remark))
            return refusal;
    ensureNames(f);
    // The old record is undone with sense -1 before store, so its accounts get back exactly what
    // it once moved.
    move(*old, -1, JournalEvent::Undo);
    store(id, f, amount);
    // The new values are moved under the same ID with the Edit event.
    move({id, f.date, f.category, f.account, f.target, f.member, f.remark, amount}, +1, JournalEvent::Edit);
    tx.commit();
    return std::nullopt;
}

std::optional<Refusal> EntryService::removeRefusal(qint64 id) const
{
    // A record whose key appears in the settlement's child table cannot be deleted.
    if (info_.settlement &&
        db_.exists(QStringLiteral("SELECT 1 FROM %1 WHERE %2=?").arg(l1(info_.settlement->childTable), l1(info_.settlement->keyColumn)), {id}))
        return Refusal{info_.settlement->removeRefusal};
    return std::nullopt;
}

std::optional<Refusal> EntryService::remove(qint64 id)
{
    Transaction tx(db_);
    // Read inside the transaction, so the amounts undone are those stored now.
    const auto r = readRecord(id);
    if (!r)
        return Refusal{kRecordGone};
    if (auto refusal = removeRefusal(id))
        return refusal;
    // The balances are moved back before the row is deleted.
    move(*r, -1, JournalEvent::Delete);
    db_.run(QStringLiteral("DELETE FROM %1 WHERE ID=? AND BName=?").arg(l1(info_.table)), {id, dm_.book()});
    tx.commit();
    return std::nullopt;
}

std::optional<Refusal> EntryService::removeAll(const ListCondition& c, int* removed)
{
    Transaction tx(db_);
    QList<qint64> ids;
    const ListQuery list = listQuery(c);
    // listQuery puts ID in column 0, so these are the IDs of the rows the condition lists.
    QSqlQuery& q = db_.run(list.statement(), list.params);
    while (q.next())
        ids << q.value(0).toLongLong();
    q.finish();
    // The rule of a single delete holds for each: nothing goes when one may not.
    for (qint64 id : ids)
        if (auto refusal = removeRefusal(id))
            return refusal;
    // Only rows actually deleted are counted.
    int count = 0;
    for (qint64 id : ids) {
        const auto r = readRecord(id);
        // A row gone between listing and deleting is skipped.
        if (!r)
            continue;
        move(*r, -1, JournalEvent::Delete);
        db_.run(QStringLiteral("DELETE FROM %1 WHERE ID=? AND BName=?").arg(l1(info_.table)), {id, dm_.book()});
        ++count;
    }
    tx.commit();
    if (removed)
        *removed = count;
    return std::nullopt;
}
