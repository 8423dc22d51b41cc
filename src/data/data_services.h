#pragma once
// TfrmDM: the shared data routines every window uses on the open book —
// balances, the fund-flow journal, names created on first use, usage counts,
// states, pick lists and type-ahead.  None of them opens a transaction: the
// caller wraps a whole action in one Transaction, so the balance, the record
// and the journal row are written together or not at all.

#include "data/booking_kinds.h"
#include "data/list_query.h"
#include "data/catalog.h"
#include "data/database.h"
#include "data/money.h"
#include "data/refusal.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

struct ProgramState;


// Everything a pick list can show: a name list, or one of the other lists.
struct PickList {
    enum Other { Books, AccountTypes, JournalTypes };
    static constexpr NameList Family = NameList::Family, Account = NameList::Account, Income = NameList::Income,
                              Expense = NameList::Expense, Investment = NameList::Investment, Contact = NameList::Contact;
    constexpr PickList(NameList list) : names(list) {}
    constexpr PickList(Other list) : other(list) {}
    std::optional<NameList> names;
    std::optional<Other> other;
    bool operator==(const PickList&) const = default;
};

// What happened to the row a journal row follows, stored in the journal as
// its word: "新增", "修改", "恢复" (an edit undoing the row as it was),
// "删除", "导入".
enum class JournalEvent { New, Edit, Undo, Delete, Import };
const QString& journalEventWord(JournalEvent event);

// One journal row as the booking windows describe it.
struct JournalEntry {
    QString date;             // yyyy-mm-dd
    QString type;             // category name or one of the journal words ("转账", "调账", ...)
    QString remark;
    Money in;                 // amount that came into the account
    Money out;                // amount that left it
    QString account;
    QString member;
    QString table;            // "InTable", "ChangeT", ... the table of the causing row
    qint64 rowKey = 0;        // ID of that row
    JournalEvent event = JournalEvent::New;
};

// The journal row of an account's opening balance ("开户"), for the account
// row `rowKey` just written with a balance of 0.
JournalEntry accountOpening(const QString& date, const QString& remark, const QString& member, qint64 rowKey);

class TfrmDM {
public:
    TfrmDM(Database& db, ProgramState& state);

    Database& db() const { return db_; }
    ProgramState& state() const { return state_; }
    const QString& book() const;

    // Key of the row the last insert wrote.
    qint64 myRetID() const;

    // Balance of an account of the open book; 0 when the account does not exist.
    Money RetAMoney(const QString& account) const;
    // Every column of one row of `table` (one of the program's own tables) as
    // one text; empty when the row is gone.  An edit compares it with the row
    // as it was when the edit began, to see another program's change.
    QString recordState(const QString& table, qint64 id) const;
    // The same text of the row `q` stands on (read with SELECT *).
    static QString rowState(const QSqlQuery& q);

    // Month total of one member's bookings of a kind: the month of `day`
    // (today when invalid).
    Money myRetMMoney(EntryKind kind, const QString& member, QDate day = {}) const;

    // The one way a balance changes: moves `amount` into (+1) or out of (-1)
    // an account, adds `uses` to its use count, and journals the move (the
    // entry's account, in and out are set from the move) with the balance
    // after it.  Returns the journal row's key.  A missing account moves
    // nothing and journals a balance of 0.  A balance that would leave the
    // 64-bit range throws DbError, so the action's transaction rolls back whole.
    qint64 moveBalance(const QString& account, Money amount, int direction, JournalEntry entry, int uses = 0);
    // The same move in a named book rather than the open one (a new book
    // filled from another before anything opens it).
    qint64 moveBalanceIn(const QString& book, const QString& account, Money amount, int direction, JournalEntry entry,
                         int uses = 0);
    // The same for an account that may not exist yet: for a missing one
    // nothing is written and nothing is returned.
    std::optional<qint64> moveBalanceIfPresent(const QString& account, Money amount, int direction, JournalEntry entry,
                                               int uses = 0);
    // Adds to an amount column of one row of the open book (an outstanding
    // amount) under the same rule; `what` names it in the message ("债务金额").
    void addToAmount(const char* table, const char* column, qint64 rowKey, Money amount, const QString& what);

    // Names created on first use, with their pinyin initials.
    void NewFamily(const QString& member);
    void NewAccount(const QString& account, const QString& member);
    void mySaveNew(NameList list, const QString& name);   // categories and contacts
    // Which of the names exist in their lists of the open book, asked in one statement.
    std::vector<bool> namesPresent(const std::vector<std::pair<NameList, QString>>& names) const;
    // How many bookings of the open book hold `name` of `list`.
    qint64 bookingsNaming(NameList list, const QString& name) const;

    // Rewrites a name of the list everywhere the open book refers to it
    // (not in the list's own table).
    void renameName(NameList list, const QString& oldName, const QString& newName);

    // Raises the use count of the name in the open book only; whether the
    // name was there to count (false also for a list without counts).
    bool myCountUp(NameList list, const QString& name);
    // Sets "启用" or "停用" on one row of a name list of the open book.
    void myState(NameList list, const QString& state, qint64 rowKey);

    // Whether the open book has any name in the list (enabled or not).
    bool hasAny(NameList list) const;

    // Names of a pick list in the book's list sort order (enabled names only).
    QStringList pickList(PickList list) const;

    // Type-ahead: the one enabled name of the book whose name or initials contain
    // the text (letter case ignored; family members need no state); nothing when
    // none or several match.
    std::optional<QString> mySelectCom(NameList list, const QString& text) const;
    // The enabled names that type-ahead would match, at most `limit`, in the
    // order of the pick lists.
    QStringList typeAheadMatches(NameList list, const QString& text, int limit) const;
    // Whether `name` begins with `text`, or its pinyin code does: only then
    // does type-ahead fill the name in; a match further inside is offered.
    bool typeAheadLeadsTo(NameList list, const QString& text, const QString& name) const;

private:
    std::optional<Money> shiftBalance(const QString& book, const QString& account, Money amount, int direction, int uses);
    qint64 writeJournal(const QString& book, const QString& account, Money amount, int direction, JournalEntry entry,
                        Money balance);
    Money balanceIn(const QString& book, const QString& account) const;

    Database& db_;
    ProgramState& state_;
};

// The balances to which `amount` can be added without leaving 64 bits.
std::pair<qint64, qint64> addableRange(Money amount);

// State words.
inline const QString kStateOn = QStringLiteral("启用");
inline const QString kStateOff = QStringLiteral("停用");

// A LIKE pattern matching text that contains `text`; its wild cards are
// escaped, so the statement needs ESCAPE '\'.
QString likeContainsPattern(const QString& text);

// The ORDER BY of a name list in the book's list sort order ("1"-"5"): by use
// count or by name (GBK order), else the order of entry.  Lists without a use
// count sort only by name.
QList<ListOrderTerm> listOrder(const QString& nameColumn, bool hasCount, const QString& listSortOrder);

// Half-open date range of the month of a day: ["yyyy-mm-01", first day of next month).
std::pair<QString, QString> monthRange(QDate day);
// Half-open date range of a year.
std::pair<QString, QString> yearRange(int year);
