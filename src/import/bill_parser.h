#pragma once
// A bill read into rows: the columns a layout's titles suggest, each line
// under the titles with its date, direction, amount, status and refund, and
// the lines that are no records (free text, the summary under the rows).
// Nothing here looks at a book: classifying and booking the rows is the
// bill import's work.

#include "data/booking_kinds.h"
#include "data/money.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

// What a column of a bill holds.  Later roles are added at the end: the
// remembered mappings keep their positions.
enum class BillRole {
    Date, Amount, Direction, Income, Expense, Counterpart, Description, Category, Status, TradeNo, Method,
    Time,      // the time of day when the bill gives it in a column of its own
    Remark,    // the bill's own 备注
    Refund,    // the amount refunded of a trade (成功退款（元）)
};
inline constexpr int kBillRoleCount = 14;
// Remembered mappings from before the last three roles have this many columns.
inline constexpr int kBillOldRoleCount = 11;

struct BillRoleInfo {
    BillRole role;
    QString caption;          // "交易时间"
    QStringList titles;       // titles that name it, best first (compared without blanks, either parentheses)
};
const std::vector<BillRoleInfo>& billRoles();
const BillRoleInfo& billRoleInfo(BillRole role);

// Which column (0-based) holds each role; -1 none.  The direction comes from
// separate income and expense columns when either is mapped, else from a
// direction column (收/支) when mapped, else from the amount's sign
// (negative: expense).
struct BillMapping {
    std::array<int, kBillRoleCount> columns;
    // A credit card's bill gives money spent as a positive amount and a
    // repayment as a negative one: the signs of the amount column are turned
    // round for the whole file.
    bool flipSign = false;
    BillMapping() { columns.fill(-1); }
    int column(BillRole r) const { return columns[size_t(r)]; }
    void set(BillRole r, int column) { columns[size_t(r)] = column; }
    bool operator==(const BillMapping&) const = default;
};

// The mapping the titles suggest.
BillMapping presetMapping(const QStringList& titles);
// Titles of a credit card's bill: a day of the trade and a day it was posted
// (交易日, 记账日).
bool creditCardLayout(const QStringList& titles);
// A key that names a layout of titles (for the remembered mappings).
QString billLayoutKey(const QStringList& titles);

enum class BillRowState {
    Import,       // booked when included (the default)
    Skipped,      // failed, closed or refunded trade: shown, booked only when ticked
    Duplicate,    // imported before or repeated in the file: booked only when ticked
    Neutral,      // neither income nor expense: never booked
    NotARecord,   // a line of free text among the rows: never booked
    Error,        // cannot be read: stops the import while included
    Footer,       // a summary line under the last row (合计, #..., dashes): never booked, listed
};

struct BillRow {
    int line = 0;                // 1-based line of the file
    QStringList cells;
    // Read from the mapped cells.
    QString date;                // yyyy-mm-dd
    QString time;                // the date with the time of day when the bill gives it
    std::optional<EntryKind> kind;
    Money amount;                // net of a refund the bill gives in a column of its own
    QString counterpart, description, columnCategory, status, tradeNo, method, billRemark;
    // Refunds: the amount refunded, from its column or the status
    // ("已退款(￥10.00)"); whether it took the whole amount back; whether the
    // amount above is net of it (a refund column).
    std::optional<Money> refunded;
    bool refundedInFull = false;
    bool netOfRefund = false;
    // Neither income nor expense by the bill, but a refund that went through
    // (不计收支, 退款成功): booked as an income when it belongs to a purchase.
    bool neutralRefund = false;
    QString problem;             // why the line cannot be read (an error row), naming the column
    // Chosen per row in the dialog; empty: the file's.
    QString accountOverride, memberOverride;
    std::optional<bool> includeOverride;
    // Worked out by classify().
    QString account, member, category, remark;
    bool newCategory = false;    // the book has no such category: booking creates it
    BillRowState state = BillRowState::Import;
    QString reason;              // why the row is not booked by default
    QString note;                // what the preview adds about a booked row (a refund taken off)
    bool include = false;
};

struct BillSheet {
    QList<QStringList> lines;    // the whole file
    int titleLine = -1;          // 0-based
    QStringList titles;
    BillMapping mapping;
    QString source;              // where the bill comes from: the app's name or the layout (matches earlier imports)
    QString sourceName;          // the same for people: the kind of the layout or the file's name
    QList<BillRow> rows;

    int importCount() const;
    // Categories the included rows would create, as "收入:name"/"支出:name" pairs.
    QList<std::pair<EntryKind, QString>> newCategories() const;
};

// The source of a bill: "支付宝" or "微信" when the text before the titles or
// the file name says so, else "表头:" + the layout key.  Earlier imports are
// matched by it, so it never changes for a layout.
QString billSource(const QList<QStringList>& lines, int titleLine, const QString& fileName);
// The source as the preview and the command name it: "支付宝", "微信支付",
// "银行卡" for a bank's layout, else the file's name.
QString billSourceName(const QList<QStringList>& lines, int titleLine, const QString& fileName);

// The rows of the lines under the title line read with the mapping.
BillSheet readBill(const QList<QStringList>& lines, int titleLine, const BillMapping& mapping, const QString& source);

// Statuses of trades that moved no money, and of trades whose money went
// back (in full unless the row says how much).
bool billFailedStatus(const QString& status);
bool billRefundStatus(const QString& status);
