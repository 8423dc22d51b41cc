#pragma once
// Income, expense and transfer bookings: the record, the balances of its
// accounts and its journal rows, always together.  One service, one
// descriptor per kind (table, columns, captions, messages, the direction a
// booking moves its account); a transfer moves two accounts.

#include "data/data_services.h"

#include <optional>

enum class EntryKind { Income, Expense, Transfer };

struct EntryKindInfo {
    EntryKind kind;
    const char* windowClass;       // "TfrmInTable"
    const char* filterClass;       // "TfrmInTable_Q"
    QString caption;               // "收入"
    QString filterCaption;         // "收入查询"
    QString detailGroup;           // "收入"
    const char* table;             // "InTable"
    const char* dateColumn;        // "IDate"
    const char* nameColumn;        // "IName"; nullptr for transfers
    const char* accountColumn;     // "AName"; the source ("OldN") for transfers
    const char* targetColumn;      // "NewN" for transfers, else nullptr
    const char* amountColumn;      // "IMoney"
    NameList categoryList;         // where the category lives (Income / Expense)
    int direction;                 // +1: a booking raises its account; -1: lowers it
    QString dateLabel;             // "收入日期"
    QString categoryTitle;         // "收入类别" (list column and filter box)
    QStringList columnTitles;      // visible list columns, in order
    std::optional<BookingKind> alertKind;
};
const EntryKindInfo& entryKindInfo(EntryKind kind);

// A booking as the entry fields hold it; the amount is the typed text.
struct EntryFields {
    QString date;        // yyyy-mm-dd
    QString category;    // income/expense category; unused for transfers
    QString amount;
    QString account;     // the source of a transfer
    QString target;      // the target of a transfer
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
struct ListCondition {
    QString sql;            // "" or " AND ..."
    QVariantList params;
    void add(const QString& fragment, const QVariantList& values)
    {
        sql += fragment;
        params += values;
    }
};

// The filter dialog's criteria; an unset criterion does not filter.
struct EntryFilter {
    std::optional<std::pair<QDate, QDate>> dates;
    std::optional<QString> category;
    std::optional<QString> account;
    std::optional<QString> member;
    std::optional<QString> remark;
};

struct EntryRefusal {
    enum Field { Category, Amount, Account, Target, Member, Date };
    QString message;
    Field field;
};

class EntryService {
public:
    EntryService(TfrmDM& dm, EntryKind kind);
    const EntryKindInfo& info() const { return info_; }

    // The list: rows (ID first, then the visible columns), count and total
    // under the same condition, in the book's entry order.
    QString listSql(const ListCondition& c) const;
    QVariantList listParams(const ListCondition& c) const;
    struct Summary { qint64 count = 0; MoneyTotal total; };
    Summary summary(const ListCondition& c) const;

    // Conditions of the pop-up menu and the opening default.
    ListCondition thisMonth(QDate today) const;
    ListCondition history(QDate today) const;
    ListCondition openingCondition(QDate today) const;   // this month when the book says so
    ListCondition filter(const EntryFilter& f) const;

    std::optional<EntryRecord> record(qint64 id) const;

    // New booking: names created when missing, use counts, balance(s),
    // record and journal rows, in one transaction.  `warning` receives the
    // expense monthly-limit message when the category's month total passes it.
    std::optional<EntryRefusal> add(const EntryFields& f, qint64* newId = nullptr, QString* warning = nullptr);
    // The stored booking is undone ("恢复") and the new one applied ("修改").
    std::optional<EntryRefusal> edit(qint64 id, const EntryFields& f);
    void remove(qint64 id);
    // Deletes every listed booking, reversing each; returns how many.
    int removeAll(const ListCondition& c);

private:
    std::optional<EntryRefusal> validate(const EntryFields& f, bool editing, Money* amount) const;
    void ensureNames(const EntryFields& f);
    // Moves the balance(s) of a booking forward (+1) or back (-1) and journals it.
    void move(const EntryRecord& r, int sense, const QString& event);
    QString monthLimitWarning(const EntryFields& f) const;
    QString column(const char* c) const { return QString::fromLatin1(c); }

    TfrmDM& dm_;
    Database& db_;
    const EntryKindInfo& info_;
};
