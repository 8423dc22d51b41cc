#pragma once
// Bookings: the record, the balances of the accounts it moves and its journal
// rows, always written together by one path, whether typed, imported or
// planned.  One service with no branch on the kind: a booking kind is a row
// of the descriptor table (data/booking_kinds.h).
// A change of amount moves the account in the record's own direction for an
// increase and against it for a decrease.

#include "data/booking_kinds.h"
#include "data/data_services.h"
#include "data/list_query.h"
#include "data/program_state.h"
#include "data/settlement_sql.h"

#include <optional>
#include <vector>



// Where a new booking comes from: its journal event, and whether it raises the
// use counts of its names (only what the user types does; planned and
// imported bookings do not).
// A transfer typed in its window gets " source->target" after its remark; an
// imported one keeps the remark of its file.  A typed transfer writes the
// source's journal row first, an imported one the receiving account's.
// A planned booking creates no name: a name deleted since planning refuses it.
// An import keeps a longer remark than the field lets a user type.
struct BookingSource {
    JournalEvent event = JournalEvent::New;
    bool countsUse = true;
    bool remarkNamesAccounts = true;
    bool receivingFirst = false;
    bool createsNames = true;
    int remarkBytes = kRemarkBytes;
};
inline const BookingSource kTyped{};
inline const BookingSource kPlanned{.countsUse = false, .createsNames = false};
inline const BookingSource kImported{.event = JournalEvent::Import, .countsUse = false, .remarkNamesAccounts = false,
                                     .receivingFirst = true, .remarkBytes = kImportedRemarkBytes};

// A booking as the entry fields hold it; the amount is the typed text.
struct EntryFields {
    QString date;        // yyyy-mm-dd
    QString category;    // the kind's own name; unused when it has none
    QString amount;
    QString account;     // the first account side
    QString target;      // the second account side
    QString member;
    QString remark;
};

// A stored booking.
struct EntryRecord {
    qint64 id = 0;
    QString date, category, account, target, member, remark;
    Money amount;
};

// The list condition: SQL fragments over the kind's own columns, each with
// its bound values.  Empty lists everything of the book.
// The filter dialog's criteria; an unset criterion does not filter.
struct EntryFilter {
    std::optional<std::pair<QDate, QDate>> dates;
    std::optional<QString> category;
    std::optional<QString> account;
    std::optional<QString> member;
    std::optional<QString> remark;
};

class EntryService {
public:
    EntryService(TfrmDM& dm, EntryKind kind);
    const EntryKindInfo& info() const { return info_; }

    // The list: rows (ID first, then the fields' columns), count and total
    // under the same condition, in the book's entry order.
    ListQuery listQuery(const ListCondition& c) const;
    struct Summary { qint64 count = 0; MoneyTotal total; };
    Summary summary(const ListCondition& c) const;

    // Conditions of the pop-up menu and the opening default.
    ListCondition condition(ConditionKind kind, QDate today) const;
    ListCondition thisMonth(QDate today) const { return condition(ConditionKind::ThisMonth, today); }
    ListCondition history(QDate today) const { return condition(ConditionKind::BeforeThisMonth, today); }
    ListCondition openingCondition(QDate today) const;
    ListCondition filter(const EntryFilter& f) const;

    std::optional<EntryRecord> record(qint64 id) const;
    // A booking as an edit begins with it: the fields the form shows and the
    // whole row as one text, both from one read.  Nothing when it is gone.
    struct Edited {
        EntryRecord record;
        QString state;
    };
    std::optional<Edited> readForEdit(qint64 id) const;

    // A new booking: names created when missing, use counts (typed only),
    // balances, record and journal rows with the source's event, in one
    // transaction (part of the caller's when one is open).  `newId` receives the record's key; `warning` the
    // monthly-limit message when the kind warns and the month passed it.
    std::optional<Refusal> add(const EntryFields& f, qint64* newId = nullptr, QString* warning = nullptr,
                               const BookingSource& source = kTyped);
    // The checks of add without writing anything: why add would refuse the
    // booking, or nothing.
    std::optional<Refusal> check(const EntryFields& f, const BookingSource& source = kTyped) const;
    // A typed name that the save would add to its list.
    struct NewName {
        EntryRole role;
        NameList list;
        QString name;
    };
    // The names a save of these fields would create, in the kind's order,
    // each once; none when the save would be refused anyway.
    std::vector<NewName> newNames(const EntryFields& f, bool editing) const;
    // The stored booking is undone ("恢复") and the new one applied ("修改").
    // Refused when the record no longer exists, and, given the row's state as
    // the edit began (readForEdit), when another program changed it since:
    // the row is compared inside the edit's own transaction.
    std::optional<Refusal> edit(qint64 id, const EntryFields& f, const std::optional<QString>& expectedState = std::nullopt);
    // Refused when the record no longer exists (or is settled in part).
    std::optional<Refusal> remove(qint64 id);
    // Why the record could not be deleted now (asked before the question).
    std::optional<Refusal> removeRefusal(qint64 id) const;
    // Deletes every listed booking, reversing each; `removed` receives how
    // many.  Refused, nothing deleted, when one of them may not be deleted.
    std::optional<Refusal> removeAll(const ListCondition& c, int* removed = nullptr);

private:
    std::optional<Refusal> validate(const EntryFields& f, bool editing, Money* amount, int remarkBytes = kRemarkBytes) const;
    // Makes the booking's names that its lists lack, in the kind's order;
    // `known` are roles whose names were already found.
    void ensureNames(const EntryFields& f, const std::vector<EntryRole>& known = {});
    // Why a booking that may create no name cannot be written: its names
    // missing from their lists, read inside the caller's transaction.
    std::optional<Refusal> missingName(const EntryFields& f) const;
    // Moves the balances of a booking forward (+1) or back (-1) and journals it.
    void move(const EntryRecord& r, int sense, JournalEvent event, bool receivingFirst = false);
    // The sides in the order their journal rows are written.
    std::vector<AccountSide> orderedSides(int sense, bool receivingFirst) const;
    // The journal row of one side's move (its account, in and out set by the caller).
    JournalEntry journalEntry(const EntryRecord& r, JournalEvent event) const;
    void store(qint64 id, const EntryFields& f, Money amount);
    // The record as stored, read inside the caller's transaction.
    std::optional<EntryRecord> readRecord(qint64 id) const;
    // The record's fields from a row that holds its columns.
    EntryRecord recordFrom(const QSqlQuery& q, qint64 id) const;
    QString monthLimitWarning(const EntryFields& f) const;

    TfrmDM& dm_;
    Database& db_;
    const EntryKindInfo& info_;
};

// The text of a role in a booking.
const QString& entryText(const EntryFields& f, EntryRole role);
const QString& entryText(const EntryRecord& r, EntryRole role);

// Refusals of an edit that another program overtook.
inline const QString kEditGone = QStringLiteral("该记录已被其他用户删除，修改没有保存。");
inline const QString kEditOvertaken = QStringLiteral("该记录已被其他用户修改，修改没有保存。已重新读取该记录，请重新修改。");
