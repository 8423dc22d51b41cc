#pragma once
// Bookings: the record, the balances of the accounts it moves and its journal
// rows, always written together by one path, whether typed, imported or
// planned.  One service with no branch on the kind: a booking kind is a row
// of descriptors (EntryKindInfo) that says everything — table and columns,
// the fields with their labels and pick lists, the accounts it moves and in
// which direction, the journal word, the list conditions, and what is
// particular (the monthly limit, two accounts that must differ).
//
// Debts, claims and investments are rows of the same table, with no code
// path of their own in the service:
//   debt:       table Borrow, the contact in the Category role (BPro, PD),
//               one side {Account, +1}, journal word "债务", opening condition
//               Outstanding under OnlyOpenDebts, menu Outstanding/Settled/All,
//               settlement {BorrowR, BID, BMoney, RMoney, refusal message},
//               changes {BList, BID, "增加债务", "减少债务"};
//   claim:      the same over Debt/DebtR/DList with side {Account, -1};
//   investment: TTable, category TName (TD), side {Account, -1}, journal word
//               from the category, settlement {TTableR, TID, TMoney, RMoney},
//               changes {TList, TID, "增加投资", "减少投资"}.
// A change of amount moves the account in the record's own direction for an
// increase and against it for a decrease.

#include "data/data_services.h"
#include "data/list_query.h"
#include "data/program_state.h"

#include <optional>
#include <vector>

// The rows of the descriptor table.
enum class EntryKind { Income, Expense, Transfer, Debt, Claim, Investment };

// What a field of a booking is, whichever column holds it.  Category is the
// kind's own name (an income category, a contact of a debt ...).
enum class EntryRole { Date, Category, Amount, Account, Target, Member, Remark };

struct EntryField {
    EntryRole role;
    QString label;                       // detail label, "收入日期："
    QString title;                       // list column title, "日期"
    const char* column;                  // "IDate"
    std::optional<NameList> names;       // a free-text pick list of this list; the name is created when missing
    QString emptyMessage;                // refusal of an empty field; empty: no check
    QString emptyMessageOnEdit = {};     // when an edit words it differently
    QString ProgramState::*preset = nullptr;   // what 新增 puts in; none: the field keeps its text
};

// An account the booking moves: the field naming it and the direction of a
// new booking (+1 raises the balance, -1 lowers it).
struct AccountSide {
    EntryRole role;
    int direction;
};

// The list conditions a kind offers.
enum class ConditionKind { All, ThisMonth, BeforeThisMonth, Outstanding, Settled };

struct MenuCondition {
    const char* objectName;   // "D1"
    QString caption;          // "本月记账 &B"
    ConditionKind kind;
};

// A name criterion of the filter dialog, in the order the condition is built.
struct FilterCriterion {
    EntryRole role;
    QString title;            // the box's caption
    bool typeAhead;           // free text with completion; false: pick-only lookup
};

// How a record is paid off by child rows (repayments, collections, returns).
// A settlement moves the account in `direction` and lowers the outstanding
// amount; a return also books a gain (or loss) with its income or expense
// record.
struct Settlement {
    const char* childTable;        // "BorrowR"
    const char* keyColumn;         // "BID": the record's ID in the child table
    const char* outstandingColumn; // "BMoney"
    const char* settledColumn;     // "RMoney": paid so far, or the gains of a return
    QString removeRefusal;         // a record with child rows is not deleted
    QString settledTitle;          // list title of the settled column, "已还金额"
    int direction;                 // +1: the money comes in (collection, return)
    QString word;                  // journal kind of the amount, "还债" / "收回本金"
    QString amountTitle;           // "还债金额" / "收回本金"
    QString emptyMessage;          // "还债金额 不能为空！"
    QString tooLargeMessage;       // "还债金额 不能大于债务金额！"
    QString notPositiveMessage;    // "还债金额 不能小于或等于零！" / "收回本金 不能小于零！"
    bool allowsZero;               // a return may bring back no principal
    QString accountMessage;        // "请选择 帐户名称！"
    QString deleteRemark;          // journal remark of a deleted repayment; empty: the row's own
    // The dialogs and the records window.
    const char* dialogClass;       // "TfrmBorrow_R"
    QString dialogCaption;         // "还债"
    QString dateLabel;             // "日        期："
    const char* recordsClass;      // "TfrmBorrow_V"
    QString recordsCaption;        // "还债记录"
    QString settleItem;            // "还债 &R"
    QString recordsItem;           // "还债记录 &V"
    // Returns only: the gain with its income or expense record.
    bool hasGain = false;
    QString gainWord = {};         // "收益"
    QString gainTitle = {};        // "收益金额"
    QString gainIncomeRemark = {}; // "投资收益"
    QString lossExpenseRemark = {};// "投资亏损"
    QString undoRemark = {};       // the offsetting record of a deleted return, "删除投资记录"
    // Claims only: writing the record off.
    QString writeOffItem = {};     // "坏账 &H"
    QString writeOffQuestion = {};
    QString recordsDateTitle = QStringLiteral("日期");
    // Where the list shows the settled column: after the amount (returns of
    // investments) or after the family member (repayments, collections).
    EntryRole settledAfter = EntryRole::Member;
    // Claims only: the list's last column says whether a claim is open,
    // collected or written off ("未收", "已收", "坏账"); empty: no such column.
    QString stateTitle = {};
    QStringList stateWords = {};
};

// Where increases and decreases of a record's amount are kept.  An increase
// moves the account in the record's own direction, a decrease against it.
struct AmountChanges {
    const char* table;             // "BList"
    const char* keyColumn;         // "BID"
    QString increaseWord;          // journal kind, "增加债务"
    QString decreaseWord;          // "减少债务"
    const char* dialogClass;       // "TfrmB_ZJ"
    QString increaseItem;          // "增加债务金额 &Z"
    QString decreaseItem;          // "减少债务金额 &J"
    QString listItem;              // "增减债务记录 &B"
    QString infoGroup;             // "债务信息"
    bool trimsDecreaseRemark;      // investments drop the blanks around a decrease's remark
    QString infoAmountLabel = {};  // the record's amount in the info group; empty: the field's own label
};

struct EntryKindInfo {
    const char* windowClass;       // "TfrmInTable"
    const char* filterClass;       // "TfrmInTable_Q"
    QString caption;               // "收入"
    QString filterCaption;         // "收入查询"
    QString detailGroup;           // "收入"
    const char* table;             // "InTable"
    std::vector<EntryField> fields;        // in the order the detail group and the list show them
    std::vector<EntryRole> checkOrder;     // the order of the save checks
    std::vector<EntryRole> namesCreated;   // the order typed names are made sure of
    std::vector<AccountSide> sides;        // journal rows in this order
    QString journalWord;           // a fixed journal kind; empty: the Category field's value
    bool countsUse;                // a new booking raises the use counts of its name and accounts
    QString sameAccountMessage;    // refuses one account on two sides; empty: allowed
    bool remarkNamesAccounts;      // a new booking's remark gets " source->target"
    bool ProgramState::*openingFlag;        // opens with the opening condition when set
    ConditionKind openingCondition;
    std::vector<MenuCondition> menuConditions;
    std::vector<FilterCriterion> filterCriteria;
    QString filterDateTitle;       // "收入日期"
    std::optional<BookingKind> alertKind;
    bool warnsMonthLimit;          // a new booking past its category's monthly limit warns
    int remarkColumnWidth;
    std::optional<Settlement> settlement = {};
    std::optional<AmountChanges> changes = {};
    bool deletesAll = true;        // the pop-up offers 全部删除

    const EntryField* field(EntryRole role) const;
    QString column(EntryRole role) const;   // "" when the kind has no such field
};
const EntryKindInfo& entryKindInfo(EntryKind kind);

// The remark of the change row a claim's write-off leaves: "坏账".
inline const QString kWriteOffRemark = QStringLiteral("坏账");

// The journal events.
inline const QString kEventNew = QStringLiteral("新增");

// Where a new booking comes from: its journal event, and whether it raises the
// use counts of its names (only what the user types does; planned and
// imported bookings do not).
// A transfer typed in its window gets " source->target" after its remark; an
// imported one keeps the remark of its file.  A typed transfer writes the
// source's journal row first, an imported one the receiving account's.
// A planned booking creates no name: a name deleted since planning refuses it.
struct BookingSource {
    QString event;
    bool countsUse = true;
    bool remarkNamesAccounts = true;
    bool receivingFirst = false;
    bool createsNames = true;
};
inline const BookingSource kTyped{.event = kEventNew};
inline const BookingSource kPlanned{.event = kEventNew, .countsUse = false, .createsNames = false};
inline const BookingSource kImported{.event = QStringLiteral("导入"), .countsUse = false, .remarkNamesAccounts = false,
                                     .receivingFirst = true};
inline const QString kEventImport = QStringLiteral("导入");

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

    // A new booking: names created when missing, use counts (typed only),
    // balances, record and journal rows with the source's event, in one
    // transaction (part of the caller's when one is open).  `newId` receives the record's key; `warning` the
    // monthly-limit message when the kind warns and the month passed it.
    std::optional<Refusal> add(const EntryFields& f, qint64* newId = nullptr, QString* warning = nullptr,
                               const BookingSource& source = kTyped);
    // The checks of add without writing anything: why add would refuse the
    // booking, or nothing.
    std::optional<Refusal> check(const EntryFields& f) const;
    // The stored booking is undone ("恢复") and the new one applied ("修改").
    // Refused when the record no longer exists.
    std::optional<Refusal> edit(qint64 id, const EntryFields& f);
    // Refused when the record no longer exists (or is settled in part).
    std::optional<Refusal> remove(qint64 id);
    // Why the record could not be deleted now (asked before the question).
    std::optional<Refusal> removeRefusal(qint64 id) const;
    // Deletes every listed booking, reversing each; `removed` receives how
    // many.  Refused, nothing deleted, when one of them may not be deleted.
    std::optional<Refusal> removeAll(const ListCondition& c, int* removed = nullptr);

private:
    std::optional<Refusal> validate(const EntryFields& f, bool editing, Money* amount) const;
    void ensureNames(const EntryFields& f);
    // Why a booking that may create no name cannot be written: its names
    // missing from their lists, read inside the caller's transaction.
    std::optional<Refusal> missingName(const EntryFields& f) const;
    // Moves the balances of a booking forward (+1) or back (-1) and journals it.
    void move(const EntryRecord& r, int sense, const QString& event, bool receivingFirst = false);
    void store(qint64 id, const EntryFields& f, Money amount);
    // The record as stored, read inside the caller's transaction.
    std::optional<EntryRecord> readRecord(qint64 id) const;
    QString monthLimitWarning(const EntryFields& f) const;

    TfrmDM& dm_;
    Database& db_;
    const EntryKindInfo& info_;
};

// The text of a role in a booking.
const QString& entryText(const EntryFields& f, EntryRole role);
const QString& entryText(const EntryRecord& r, EntryRole role);

// Refusal of an action on a record that another action removed meanwhile.
inline const QString kRecordGone = QStringLiteral("该记录已不存在，可能已被删除！");
