#pragma once
// The booking kinds, described once: a kind is a row of this table that says
// everything the program needs to know about it — table and columns, the
// fields with their labels, pick lists and byte limits, the accounts it moves
// and in which direction, the journal word, the list conditions, settlement
// and amount changes, and what is particular (the monthly limit, two accounts
// that must differ).  Services, reports, lists, plans, alerts and windows all
// read these rows; none of them names a booking table or column itself.
//
// Debts, claims and investments are rows of the same table, with no code
// path of their own in the services:
//   debt:       table Borrow, the contact in the Category role (BPro, PD),
//               one side {Account, +1}, journal word "债务", opening condition
//               Outstanding under OnlyOpenDebts, menu Outstanding/Settled/All,
//               settlement {BorrowR, BID, BMoney, RMoney, refusal message},
//               changes {BList, BID, "增加债务", "减少债务"};
//   claim:      the same over Debt/DebtR/DList with side {Account, -1};
//   investment: TTable, category TName (TD), side {Account, -1}, journal word
//               from the category, settlement {TTableR, TID, TMoney, RMoney},
//               changes {TList, TID, "增加投资", "减少投资"}.

#include "data/catalog.h"
#include "data/program_state.h"
#include "data/refusal.h"
#include "data/text_limits.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The rows of the descriptor table.  The first five are the kinds of alerts
// and plans, in the order of their kind buttons.
enum class EntryKind { Income, Expense, Debt, Claim, Investment, Transfer };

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
    int maxBytes = 0;                    // the longest text typed; 0: no limit (dates, amounts)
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
    EntryKind gainKind = EntryKind::Income;    // the record a gain books (a deleted loss is undone by one)
    EntryKind lossKind = EntryKind::Expense;   // the record a loss books (a deleted gain is undone by one)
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
    // The child rows' own columns: the day, the amount settled and, for
    // returns, the gain.
    const char* childDateColumn = "RDate";
    const char* childAmountColumn = "RMoney";
    const char* childGainColumn = "SMoney";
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
    // The change rows' own columns: the day and the signed amount.
    const char* dateColumn = "theDate";
    const char* amountColumn = "theMoney";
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
    bool hasAlerts;                // members' monthly alerts watch this kind
    bool plannable;                // plans can book this kind
    bool warnsMonthLimit;          // a new booking past its category's monthly limit warns
    int remarkColumnWidth;
    std::optional<Settlement> settlement = {};
    std::optional<AmountChanges> changes = {};
    bool deletesAll = true;        // the pop-up offers 全部删除

    const EntryField* field(EntryRole role) const;
    QString column(EntryRole role) const;   // "" when the kind has no such field
};
const EntryKindInfo& entryKindInfo(EntryKind kind);

// Refuses a remark longer than the kind's remark field allows (`maxBytes`
// overrides the field's limit: an import keeps more).
std::optional<Refusal> remarkTooLong(const EntryKindInfo& kind, const QString& remark, int maxBytes = 0);

// Every kind, in the order of the enum.
const std::vector<EntryKind>& entryKinds();
// The kinds of the monthly alerts and of plans.
const std::vector<EntryKind>& alertKinds();
const std::vector<EntryKind>& planKinds();
// The kind whose word ("收入", "债务", ...) alerts and plans store.
std::optional<EntryKind> entryKindOf(const QString& word);
// The word alerts and plans store for a kind: its caption.
inline const QString& entryKindWord(EntryKind kind) { return entryKindInfo(kind).caption; }
