#pragma once
// Bills of banks and payment apps turned into incomes and expenses of the
// open book: the columns are mapped (presets recognise the common layouts by
// their titles), each line is read into a bill row with its direction, amount
// and status, rows that must not be booked are marked with the reason
// (failed or refunded trades, neither income nor expense, imported before,
// repeated in the file), and the rest is written all or nothing.  Every
// record written is remembered in BillImport, so the same bill imported again
// adds nothing and the last import can be taken back.

#include "bookkeeping/entry_service.h"
#include "data/money.h"
#include "data/refusal.h"
#include "import/bill_file.h"
#include "import/bill_parser.h"
#include "import/import_service.h"

#include <QDateTime>
#include <array>
#include <functional>
#include <optional>
#include <vector>

// A row's category: the bill's own (a mapped category column, or the book's
// category a rule maps it onto), else the first rule that matches, else the
// book's default, else 其他收入 / 其他支出.
// A user's category rule: a row whose description or counterpart contains
// `text` gets `category`; with `field` kBillRuleCategory, a row whose own
// category is `text` gets `category` instead.  `kind` limits a rule to
// incomes ("收入") or expenses ("支出"), empty applies to both.  Rules are
// tried in order.
struct BillRule {
    QString text;
    QString category;
    QString kind;
    QString field;
    bool operator==(const BillRule&) const = default;
};
inline const QString kBillRuleCategory = QStringLiteral("账单分类");
// The categories of rows that neither the bill, a rule nor the book's
// defaults name (both are among a new book's categories).
inline const QString kBillOtherIncome = QStringLiteral("其他收入");
inline const QString kBillOtherExpense = QStringLiteral("其他支出");

struct BillOptions {
    QString account;             // for every row without its own
    QString member;
    QString defaultIncomeCategory;
    QString defaultExpenseCategory;
    std::vector<BillRule> rules;
};

class BillImportService {
public:
    // programFolder holds Data/db.hlx and Backup/ (the snapshot's place).
    BillImportService(TfrmDM& dm, const QString& programFolder);

    // Accounts, members, categories, remarks, duplicates and the default
    // inclusion of every row, after the options or a row's choices changed.
    void classify(BillSheet& sheet, const BillOptions& options) const;

    // The first reason the included rows cannot be booked, with row and column.
    std::optional<Refusal> check(const BillSheet& sheet) const;

    // Books every included row through the import's write (snapshot in
    // Backup/, one transaction) and remembers each record with its bill line.
    // `written.batch` names the import.
    struct Result {
        ImportService::Written written;
        qint64 batch = 0;
        bool ok() const { return written.ok(); }
    };
    Result import(const BillSheet& sheet, const ImportService::Progress& progress = {});

    // The last bill import of the open book that can still be taken back.
    struct LastImport {
        qint64 batch = 0;
        QString when;           // yyyy-MM-dd hh:mm:ss
        int count = 0;
    };
    std::optional<LastImport> lastImport() const;
    // Deletes exactly the records of the last import (balances back, journal
    // rows "删除") in one transaction; refused when one of them was changed
    // or deleted since.  Categories the import created that nothing else
    // uses go with it.
    std::optional<Refusal> undoLast(int* removed = nullptr);

    // Whether the open book's account of that name is a credit card.
    bool isCreditCard(const QString& account) const;

    // Whether the open book has the category (enabled or not).
    bool hasCategory(EntryKind kind, const QString& name) const;

private:
    // How many earlier imports of the book match the row.
    qint64 importedBefore(const BillSheet& sheet, const BillRow& row) const;

    TfrmDM& dm_;
    Database& db_;
    QString programFolder_;
};

// The program folder of a data file: the folder above Data/, or the file's
// own folder when it is elsewhere.
QString programFolderOfDataFile(const QString& dataFile);

// Messages.
inline const QString kBillNothingToUndo = QStringLiteral("没有可以撤销的账单导入！");
inline const QString kBillNothingToImport = QStringLiteral("没有要导入的记录！");
