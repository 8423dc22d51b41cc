/*
 * Backs the phone web page with database work: pairing codes and device tokens kept only as
 * hashes, logins of a device to a book, and booking, listing and removing entries of three kinds.
 * A phone first trades a one-time code for a token (pair); device turns a token back into a device
 * id; login checks a book's password and records the device in PhoneLogin; form, add, list and
 * remove then work on one book through a BookScope built for each request. Entries a phone books
 * are linked in PhoneEntry by book, device, table and id, which decides what list marks as its own
 * and what remove allows. Writes run inside runAction with a Transaction that commits only at the
 * end.
 */
#include "web/phone_service.h"

#include "alerts/alert_check.h"
#include "books/password.h"
#include "budgets/budget_service.h"
#include "data/pinyin.h"
#include "masterdata/preferences_service.h"

#include <QRandomGenerator>
#include <QSet>

namespace {

// Times are stored as UTC text in this fixed-width form, so the text comparisons in SQL
// (Expires<?, Expires>=?) order them as times.
const QString kTimeFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss");

// The kinds a phone books, in the order of the page's buttons.
const std::vector<std::pair<QString, EntryKind>>& phoneKinds()
{
    // The string names are what phoneKind and phoneKindName map between; a kind missing here has
    // no phone name, and list shows only these kinds.
    static const std::vector<std::pair<QString, EntryKind>> kinds = {
        {QStringLiteral("expense"), EntryKind::Expense},
        {QStringLiteral("income"), EntryKind::Income},
        {QStringLiteral("transfer"), EntryKind::Transfer},
    };
    return kinds;
}

// A book as a phone's request sees it: its own state (name, sort orders,
// defaults) over the shared connection, so the desktop's open book is
// never touched.
struct BookScope {
    // Declared before dm, so state is built first and already exists when dm is made from it.
    ProgramState state;
    TfrmDM dm;

    BookScope(Database& db, const QString& book) : dm(db, state)
    {
        state.CurrentBookName = book;
        // The book's own sort order replaces ListSortOrder only when its SBook row holds a
        // non-empty thePX; otherwise the state's initial value stays.
        const QVariant order = db.scalar(QStringLiteral("SELECT thePX FROM SBook WHERE BName=?"), {book});
        if (order.isValid() && !order.toString().isEmpty())
            state.ListSortOrder = order.toString();
        // Read after CurrentBookName is set; with no stored defaults the state keeps its initial
        // values.
        if (const std::optional<BookDefaults> d = PreferencesService(dm).defaults()) {
            state.DefaultFamilyMember = d->DefaultFamilyMember;
            state.DefaultAccount = d->DefaultAccount;
            state.DefaultIncomeCategory = d->DefaultIncomeCategory;
            state.DefaultExpenseCategory = d->DefaultExpenseCategory;
        }
    }
};

// Pairs each name with PinyinInitials of it, keeping the order pickList gives.
QList<PhoneName> namesWithInitials(const TfrmDM& dm, NameList list)
{
    QList<PhoneName> out;
    for (const QString& name : dm.pickList(list))
        out.append({name, PinyinInitials(name)});
    return out;
}

QString hashOf(const QString& secret) { return Password::tokenHash(secret); }

// Empty for kinds without alerts; each due alert becomes its caption, a full-width colon and its
// amounts, so two captions match only when both parts match.
QStringList alertCaptions(const TfrmDM& dm, EntryKind kind, QDate today)
{
    QStringList captions;
    if (entryKindInfo(kind).hasAlerts)
        for (const AlertMessage& m : dueAlerts(dm, kind, today))
            captions << m.caption + QStringLiteral("：") + m.amounts;
    return captions;
}

} // namespace

std::optional<EntryKind> phoneKind(const QString& name)
{
    // Linear lookups over three entries: an unknown name gives nullopt, and a kind that is not
    // listed gives an empty string.
    for (const auto& [n, kind] : phoneKinds())
        if (n == name)
            return kind;
    return std::nullopt;
}

QString phoneKindName(EntryKind kind)
{
    for (const auto& [n, k] : phoneKinds())
        if (k == kind)
            return n;
    return {};
}

PhoneService::PhoneService(Database& db) : db_(db) {}

QString PhoneService::newPairingCode(const QDateTime& now)
{
    QString code;
    // Digits are drawn one at a time from the system generator, so leading zeros count and every
    // code has exactly kPairingDigits characters.
    for (int i = 0; i < kPairingDigits; ++i)
        code += QChar(u'0' + QRandomGenerator::system()->bounded(10));
    // Expiry is kPairingMinutes after now, in UTC.
    const QString expires = now.toUTC().addSecs(kPairingMinutes * 60).toString(kTimeFormat);
    // Only the code's hash is written; the plain code leaves this method as its return value and
    // is not put in the table.
    db_.runAction([&] {
        Transaction tx(db_);
        // Codes that ended are of no use to anyone.
        db_.run(QStringLiteral("DELETE FROM PhonePairing WHERE Expires<?"), {now.toUTC().toString(kTimeFormat)});
        db_.run(QStringLiteral("INSERT INTO PhonePairing(CodeHash,Expires) VALUES(?,?)"), {hashOf(code), expires});
        tx.commit();
    });
    return code;
}

std::optional<QString> PhoneService::pair(const QString& code, const QString& name, const QDateTime& now)
{
    // A code of the wrong length is refused before the database is touched.
    if (code.size() != kPairingDigits)
        return std::nullopt;
    const QString token = Password::newToken();
    bool paired = false;
    const QString stamp = now.toUTC().toString(kTimeFormat);
    db_.runAction([&] {
        // Reset at the start of the action, so if runAction runs the lambda more than once the
        // flag reflects only the last run.
        paired = false;
        Transaction tx(db_);
        // Expires>=now keeps a code good up to and including its expiry second; an unknown or
        // expired code leaves paired false and nothing is written.
        const QVariant id = db_.scalar(QStringLiteral("SELECT ID FROM PhonePairing WHERE CodeHash=? AND Expires>=?"),
                                       {hashOf(code), stamp});
        if (!id.isValid())
            return;
        // One use: the code goes with the device it made.
        db_.run(QStringLiteral("DELETE FROM PhonePairing WHERE ID=?"), {id});
        // The phone's name is cut to 40 characters and only the token's hash is stored; Created
        // and LastSeen both start at the pairing time.
        db_.run(QStringLiteral("INSERT INTO PhoneDevice(DName,TokenHash,Created,LastSeen) VALUES(?,?,?,?)"),
                {name.left(40), hashOf(token), stamp, stamp});
        tx.commit();
        paired = true;
    });
    if (!paired)
        return std::nullopt;
    // The plain token is handed back only after the commit; it cannot be read back from the table
    // later.
    return token;
}

std::optional<qint64> PhoneService::device(const QString& token) const
{
    // An empty token is refused without a query; any other token is hashed and looked up.
    if (token.isEmpty())
        return std::nullopt;
    const QVariant id = db_.scalar(QStringLiteral("SELECT ID FROM PhoneDevice WHERE TokenHash=?"), {hashOf(token)});
    if (!id.isValid())
        return std::nullopt;
    return id.toLongLong();
}

QList<PhoneDeviceRow> PhoneService::devices() const
{
    QList<PhoneDeviceRow> rows;
    QSqlQuery& q = db_.run(QStringLiteral("SELECT ID, DName, Created, LastSeen FROM PhoneDevice ORDER BY ID"));
    while (q.next())
        rows.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
    q.finish();
    return rows;
}

void PhoneService::revoke(qint64 device)
{
    // The device and all of its book logins go in one transaction, so device() no longer finds its
    // token and loggedIn is false for every book.
    db_.runAction([&] {
        Transaction tx(db_);
        db_.run(QStringLiteral("DELETE FROM PhoneDevice WHERE ID=?"), {device});
        db_.run(QStringLiteral("DELETE FROM PhoneLogin WHERE DID=?"), {device});
        tx.commit();
    });
}

QStringList PhoneService::books() const
{
    QStringList names;
    QSqlQuery& q = db_.run(QStringLiteral("SELECT BName FROM SBook ORDER BY ID"));
    while (q.next())
        names << q.value(0).toString();
    q.finish();
    return names;
}

std::optional<Refusal> PhoneService::login(qint64 device, const QString& book, const QString& password)
{
    // An unknown book and a wrong password give the same refusal, aimed at the password field.
    const auto stored = storedPassword(book);
    if (!stored || !Password::matches(stored->second, password))
        return Refusal{kWrongBookPassword, InputField::Password};
    // The login is recorded under the book name as read from SBook.
    admit(device, stored->first);
    return std::nullopt;
}

std::optional<std::pair<QString, QString>> PhoneService::storedPassword(const QString& book) const
{
    QSqlQuery& q = db_.run(QStringLiteral("SELECT BName, BPass FROM SBook WHERE BName=?"), {book});
    std::optional<std::pair<QString, QString>> out;
    if (q.next())
        out = std::pair{q.value(0).toString(), q.value(1).toString()};
    q.finish();
    return out;
}

void PhoneService::admit(qint64 device, const QString& book)
{
    db_.runAction([&] {
        Transaction tx(db_);
        // The login row is added only when missing, so repeated logins leave one row; LastSeen is
        // updated every time, from the current clock rather than from a time passed in.
        if (!db_.exists(QStringLiteral("SELECT 1 FROM PhoneLogin WHERE DID=? AND BName=?"), {device, book}))
            db_.run(QStringLiteral("INSERT INTO PhoneLogin(BName,DID) VALUES(?,?)"), {book, device});
        db_.run(QStringLiteral("UPDATE PhoneDevice SET LastSeen=? WHERE ID=?"),
                {QDateTime::currentDateTimeUtc().toString(kTimeFormat), device});
        tx.commit();
    });
}

bool PhoneService::loggedIn(qint64 device, const QString& book) const
{
    return db_.exists(QStringLiteral("SELECT 1 FROM PhoneLogin WHERE DID=? AND BName=?"), {device, book});
}

PhoneForm PhoneService::form(const QString& book, QDate today) const
{
    // The lists and defaults come from a BookScope for the requested book, never from the state of
    // the desktop's open book.
    BookScope scope(db_, book);
    PhoneForm f;
    f.incomeCategories = namesWithInitials(scope.dm, NameList::Income);
    f.expenseCategories = namesWithInitials(scope.dm, NameList::Expense);
    f.accounts = namesWithInitials(scope.dm, NameList::Account);
    f.members = namesWithInitials(scope.dm, NameList::Family);
    f.defaultMember = scope.state.DefaultFamilyMember;
    f.defaultAccount = scope.state.DefaultAccount;
    f.defaultIncome = scope.state.DefaultIncomeCategory;
    f.defaultExpense = scope.state.DefaultExpenseCategory;
    f.today = today.toString(QStringLiteral("yyyy-MM-dd"));
    return f;
}

PhoneSaved PhoneService::add(qint64 device, const QString& book, EntryKind kind, const EntryFields& fields, QDate today)
{
    BookScope scope(db_, book);
    EntryService service(scope.dm, kind);
    const EntryKindInfo& info = service.info();
    PhoneSaved out;

    // A phone picks from the book's lists; it never makes a name by a slip of
    // the thumb (a new name is made at the desktop).
    std::vector<std::pair<NameList, QString>> names;
    std::vector<const EntryField*> named;
    // Only fields that take a name from a list and are not blank after trimming are collected;
    // names and named stay index-aligned for the message below.
    for (const EntryField& field : info.fields) {
        const QString& text = entryText(fields, field.role);
        if (field.names && !text.trimmed().isEmpty()) {
            names.emplace_back(*field.names, text.trimmed());
            named.push_back(&field);
        }
    }
    // The service's own checks come first, in the window's order and words.
    if ((out.refusal = service.check(fields)))
        return out;
    // namesPresent answers in the order of names; the first missing name is refused with its
    // field's title, and nothing is written.
    const std::vector<bool> present = scope.dm.namesPresent(names);
    for (size_t i = 0; i < present.size(); ++i)
        if (!present[i]) {
            out.refusal = Refusal{QStringLiteral("“%1”不是已有的%2！").arg(names[i].second, named[i]->title),
                                  InputField::None};
            return out;
        }

    // Alerts due before the booking are noted so that only alerts newly due after it are reported.
    const QStringList alertsBefore = alertCaptions(scope.dm, kind, today);
    db_.runAction([&] {
        // out is reset inside the action, so a repeated run carries nothing from an earlier
        // attempt.
        out = PhoneSaved{};
        Transaction tx(db_);
        out.refusal = service.add(fields, &out.id, &out.warning);
        if (out.refusal)
            return;
        // The link to the device, book and table is written before the single commit, so the entry
        // and its link are committed together.
        db_.run(QStringLiteral("INSERT INTO PhoneEntry(BName,DID,theT,theID) VALUES(?,?,?,?)"),
                {book, device, QString::fromLatin1(info.table), out.id});
        tx.commit();
    });
    if (out.refusal)
        return out;
    // One balance line for each account side of the kind, read after the commit.
    for (const AccountSide& side : info.sides) {
        const QString account = entryText(fields, side.role).trimmed();
        out.balances << QStringLiteral("%1 余额 %2").arg(account, scope.dm.RetAMoney(account).toDisplay());
    }
    for (const QString& alert : alertCaptions(scope.dm, kind, today))
        if (!alertsBefore.contains(alert))
            out.alerts << alert;
    // A budget note only for kinds that have budgets; the date is parsed as yyyy-MM-dd, and text
    // that does not parse gives an invalid QDate.
    if (BudgetService::hasBudgets(kind)) {
        const BookingBudgetNote note = BudgetService(scope.dm).afterBooking(
            kind, fields.category.trimmed(), fields.member.trimmed(), QDate::fromString(fields.date, QStringLiteral("yyyy-MM-dd")));
        out.budgetStatus = note.status;
        out.budgetMessage = note.messages.join(u'\n');
    }
    return out;
}

PhoneList PhoneService::list(qint64 device, const QString& book, const std::pair<QString, QString>& dates) const
{
    PhoneList out;
    for (const auto& [name, kind] : phoneKinds()) {
        const EntryKindInfo& info = entryKindInfo(kind);
        // The same seven roles in a fixed order, with an empty literal for a role the kind has no
        // column for, so value indexes 1 to 7 mean the same for every kind.
        QStringList columns{QStringLiteral("t.ID")};
        const std::vector<EntryRole> roles = {EntryRole::Date, EntryRole::Category, EntryRole::Amount, EntryRole::Account,
                                              EntryRole::Target, EntryRole::Member, EntryRole::Remark};
        for (EntryRole role : roles) {
            const QString column = info.column(role);
            columns << (column.isEmpty() ? QStringLiteral("''") : QStringLiteral("t.") + column);
        }
        const QString date = QStringLiteral("t.") + info.column(EntryRole::Date);
        // The subquery counts this device's PhoneEntry links for the row, so own is true only for
        // entries this device booked. Dates run from dates.first inclusive to dates.second
        // exclusive, compared as text.
        const QString sql =
            QStringLiteral("SELECT %1, (SELECT COUNT(*) FROM PhoneEntry p WHERE p.BName=t.BName AND p.theT=? AND "
                           "p.theID=t.ID AND p.DID=?) FROM %2 t WHERE t.BName=? AND %3>=? AND %3<? ORDER BY %3 DESC, t.ID DESC")
                .arg(columns.join(u','), QLatin1String(info.table), date);
        QSqlQuery& q = db_.run(sql, {QString::fromLatin1(info.table), device, book, dates.first, dates.second});
        while (q.next()) {
            PhoneEntryRow r;
            r.kind = name;
            r.id = q.value(0).toLongLong();
            r.date = q.value(1).toString();
            r.category = q.value(2).toString();
            r.amount = Money::fromCents(q.value(3).toLongLong());
            r.account = q.value(4).toString();
            r.target = q.value(5).toString();
            r.member = q.value(6).toString();
            r.remark = q.value(7).toString();
            r.own = q.value(8).toLongLong() > 0;
            // Income and expense are summed; transfers add to neither total.
            if (kind == EntryKind::Income)
                out.income += r.amount;
            else if (kind == EntryKind::Expense)
                out.expense += r.amount;
            out.rows.append(r);
        }
        q.finish();
    }
    // Each kind's rows come newest first; the stable sort by date then merges the kinds newest
    // first, keeping within one date the button order of kinds and falling IDs.
    std::stable_sort(out.rows.begin(), out.rows.end(),
                     [](const PhoneEntryRow& a, const PhoneEntryRow& b) { return a.date > b.date; });
    return out;
}

std::optional<Refusal> PhoneService::remove(qint64 device, const QString& book, EntryKind kind, qint64 id)
{
    BookScope scope(db_, book);
    EntryService service(scope.dm, kind);
    const QString table = QString::fromLatin1(service.info().table);
    std::optional<Refusal> refusal;
    db_.runAction([&] {
        refusal.reset();
        Transaction tx(db_);
        // Refused with kNotOwnEntry unless this device booked this entry in this book; a refusal
        // leaves the transaction uncommitted.
        if (!db_.exists(QStringLiteral("SELECT 1 FROM PhoneEntry WHERE BName=? AND DID=? AND theT=? AND theID=?"),
                        {book, device, table, id})) {
            refusal = Refusal{kNotOwnEntry, InputField::None};
            return;
        }
        // The entry service's own refusal also stops before the link is removed.
        if ((refusal = service.remove(id)))
            return;
        // The link goes only after service.remove succeeded, in the same transaction.
        db_.run(QStringLiteral("DELETE FROM PhoneEntry WHERE BName=? AND theT=? AND theID=?"), {book, table, id});
        tx.commit();
    });
    return refusal;
}
