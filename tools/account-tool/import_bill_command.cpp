// account-tool import-bill DATAFILE FILE --book NAME --account NAME --member NAME [--dry-run]
// Imports a bill of a bank or a payment app into a book, as the bill-import
// dialog does with its presets, and prints every line's fate.
// account-tool undo-bill DATAFILE --book NAME
// Takes the last bill import of the book back, as 撤销上次导入 does.

#include "command.h"

#include "program/single_instance.h"
#include "data/catalog.h"
#include "data/database.h"
#include "import/bill_import_service.h"
#include "import/bill_settings.h"

#include <QDir>
#include <algorithm>

namespace {

int runImportBill(const QStringList& args);
int runUndoBill(const QStringList& args);

const ToolCommand kImportBill{
    "import-bill",
    "import-bill DATAFILE FILE --book NAME --account NAME --member NAME [--dry-run]\n"
    "                 import a bank or payment-app bill (CSV, .xlsx, .xls); prints what was imported, skipped and why;\n"
    "                 exits 1 when the file or a line of it is refused",
    runImportBill};
const ToolCommandRegistrar kRegistrar(kImportBill);
const ToolCommand kUndoBill{"undo-bill", "undo-bill DATAFILE --book NAME\n"
                                         "                 take the last bill import of the book back",
                            runUndoBill};
const ToolCommandRegistrar kUndoRegistrar(kUndoBill);

// Opens the book of the data file into `state` (its preferences too); false
// with a message when the book does not exist.
bool openBook(Database& db, ProgramState& state, const QString& book, const char* command)
{
    // Both run before the SELECT below, which names every column that preferenceColumnList()
    // gives.
    db.addMissingTables();
    db.addMissingIndexes();
    // Value 0 is the book's name as stored. Values 1 and up follow preferenceColumns() in the same
    // order, which the loop at 50 relies on.
    QSqlQuery& q = db.run(QStringLiteral("SELECT BName, %1 FROM SMRX WHERE BName=?").arg(preferenceColumnList()), {book});
    if (!q.next()) {
        // db.run hands back a reference to a query object, so the result is ended before the
        // function returns.
        q.finish();
        toolErr() << "account-tool " << command << ": 账簿 " << book << " 不存在" << Qt::endl;
        return false;
    }
    // The name comes from the row, not from the argument.
    state.CurrentBookName = q.value(0).toString();
    QVariantList stored;
    // Index i of the preferences is column i + 1 of the row, one past BName, so setPreferences
    // gets them in preferenceColumns() order.
    for (size_t i = 0; i < preferenceColumns().size(); ++i)
        stored << q.value(int(i) + 1);
    q.finish();
    setPreferences(state, stored);
    return true;
}

// A row counts as imported only when it is included and has a kind. Otherwise its state picks the
// word: Duplicate gives 重复, Error gives 错误, and every other state gives 跳过. So an included row
// with no kind and an ordinary state shows 跳过.
QString stateWord(const BillRow& r)
{
    if (r.include && r.kind)
        return QStringLiteral("导入");
    switch (r.state) {
    case BillRowState::Duplicate: return QStringLiteral("重复");
    case BillRowState::Error: return QStringLiteral("错误");
    default: return QStringLiteral("跳过");
    }
}

// The book is opened before the bill is read, because the default income and expense categories in
// the options come from the preferences that openBook loads. Every row is printed before any
// refusal, so the user sees each line's fate even when nothing is written.
int runImportBill(const QStringList& args)
{
    QStringList positional;
    QString book, account, member;
    bool dryRun = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // The three options that take a value share one branch through a pointer to the string
        // they fill. A repeated option keeps its last value.
        QString* target = a == QLatin1String("--book") ? &book : a == QLatin1String("--account") ? &account
                        : a == QLatin1String("--member")                                         ? &member
                                                                                                 : nullptr;
        if (target) {
            // An option given last with no value after it is a usage error.
            if (i + 1 >= args.size())
                return toolUsageError(kImportBill);
            *target = args[++i];
        } else if (a == QLatin1String("--dry-run")) {
            dryRun = true;
        } else if (a.startsWith(QLatin1String("--"))) {
            return toolUsageError(kImportBill);
        } else {
            positional << a;
        }
    }
    // Exactly DATAFILE and FILE must be given. The account and member must not be blank after
    // trimming, while the book only has to be non-empty.
    if (positional.size() != 2 || book.isEmpty() || account.trimmed().isEmpty() || member.trimmed().isEmpty())
        return toolUsageError(kImportBill);
    const QString dataFile = positional[0], billFile = positional[1];
    // A dry run only reads: it runs beside the program that has the file
    // open (which added the tables an older file lacks when it opened it).
    std::unique_ptr<SingleInstance> lock;
    // lockDataFile can return true without filling `lock` (for a server address, or a folder that
    // does not exist). Otherwise the lock is held until this function returns.
    if (!dryRun && !lockDataFile(dataFile, kImportBill, lock))
        return ToolFailed;

    try {
        // dm holds db and state, which are declared before it, so they are destroyed after it.
        Database db(dataFile);
        ProgramState state;
        TfrmDM dm(db, state);
        if (!openBook(db, state, book, "import-bill"))
            return ToolFailed;

        const BillLines file = BillFile::read(billFile);
        if (!file.ok()) {
            toolErr() << "account-tool import-bill: " << file.error << Qt::endl;
            return ToolFailed;
        }
        // A negative index means no line has both a date or time column and an amount column.
        const int titleLine = BillFile::findTitleLine(file.lines);
        if (titleLine < 0) {
            toolErr() << "account-tool import-bill: 没有找到标题行（需要日期或时间的一列和金额的一列）" << Qt::endl;
            return ToolFailed;
        }
        BillImportService service(dm, programFolderOfDataFile(dataFile));
        // A credit card's bill (by its titles or the account's type) spends with positive amounts.
        BillMapping mapping = presetMapping(file.lines[titleLine]);
        // The preset's flipSign is kept when set; the account's type can only turn it on, never
        // off.
        mapping.flipSign = mapping.flipSign || service.isCreditCard(account);
        BillSheet sheet = readBill(file.lines, titleLine, mapping, billSource(file.lines, titleLine, billFile));
        BillOptions options{account, member, state.DefaultIncomeCategory, state.DefaultExpenseCategory, BillSettings().rules()};
        service.classify(sheet, options);

        // titleLine is a 0-based index; + 1 gives the line number a user counts. The encoding is
        // shown only for text files.
        toolOut() << "来源 " << billSourceName(file.lines, titleLine, billFile) << "，标题行 第" << titleLine + 1 << "行"
                  << (file.isText ? QStringLiteral("，编码 ") + BillFile::encodingName(file.encoding) : QString()) << Qt::endl;
        int skipped = 0, errors = 0;
        for (const BillRow& r : sheet.rows) {
            // Lines that are not records are neither printed nor counted.
            if (r.state == BillRowState::NotARecord)
                continue;
            const bool booked = r.include && r.kind;
            // Duplicates and other unbooked rows count as skipped, but errors do not. For example,
            // rows that are booked, duplicate and error give skipped 1 and errors 1.
            skipped += booked || r.state == BillRowState::Error ? 0 : 1;
            errors += r.state == BillRowState::Error ? 1 : 0;
            toolOut() << "第" << r.line << "行 " << stateWord(r);
            if (r.kind)
                toolOut() << ' ' << entryKindWord(*r.kind) << ' ' << r.date << ' '
                          << r.category << ' ' << r.amount.toFixed() << ' ' << r.remark;
            // Unbooked and error rows show their reason: in brackets after the details when a kind
            // was found, otherwise after a space. Booked rows show their note instead, if any.
            if (!booked || r.state == BillRowState::Error)
                toolOut() << (r.kind ? QStringLiteral("（") + r.reason + QStringLiteral("）") : u' ' + r.reason);
            else if (!r.note.isEmpty())
                toolOut() << QStringLiteral("（") + r.note + QStringLiteral("）");
            if (booked && r.newCategory)
                toolOut() << "（新类别）";
            toolOut() << Qt::endl;
        }
        // Lines that cannot be read refuse the import, also when no line is left.
        if (errors > 0) {
            // errors > 0 means at least one Error row exists, so find_if finds one. Only the first
            // such line is named; the total is given after it.
            const BillRow& bad = *std::find_if(sheet.rows.begin(), sheet.rows.end(),
                                               [](const BillRow& r) { return r.state == BillRowState::Error; });
            toolErr() << "account-tool import-bill: " << importRowRefusal(bad.line, bad.problem).message << "（共 " << errors
                      << " 行有错误，没有导入任何记录）" << Qt::endl;
            return ToolFailed;
        }
        // With nothing to import the command still exits 0, and nothing is written.
        if (sheet.importCount() == 0) {
            toolOut() << "没有要导入的记录：导入 0 条，跳过 " << skipped << " 条" << Qt::endl;
            return ToolOk;
        }
        // check runs before the dry-run exit, so a dry run reports the same refusals a real import
        // would.
        if (auto refusal = service.check(sheet)) {
            toolErr() << "account-tool import-bill: " << refusal->message << Qt::endl;
            return ToolFailed;
        }
        if (dryRun) {
            toolOut() << "试导入：将导入 " << sheet.importCount() << " 条，跳过 " << skipped << " 条（未写入）" << Qt::endl;
            return ToolOk;
        }
        // A failed result without a refusal message is reported as a cancelled import.
        const BillImportService::Result result = service.import(sheet);
        if (!result.ok()) {
            toolErr() << "account-tool import-bill: "
                      << (result.written.refusal ? result.written.refusal->message : QStringLiteral("导入已取消")) << Qt::endl;
            return ToolFailed;
        }
        toolOut() << "导入 " << result.written.count << " 条，跳过 " << skipped << " 条；导入前的数据已备份为 "
                  << QDir::toNativeSeparators(result.written.snapshot) << Qt::endl;
    } catch (const DbError& e) {
        toolErr() << "account-tool import-bill: " << e.message() << Qt::endl;
        return ToolFailed;
    }
    return ToolOk;
}

// This takes the lock without a dry-run exception, since undoing always writes.
int runUndoBill(const QStringList& args)
{
    QStringList positional;
    QString book;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--book")) {
            if (i + 1 >= args.size())
                return toolUsageError(kUndoBill);
            book = args[++i];
        } else if (args[i].startsWith(QLatin1String("--"))) {
            return toolUsageError(kUndoBill);
        } else {
            positional << args[i];
        }
    }
    if (positional.size() != 1 || book.isEmpty())
        return toolUsageError(kUndoBill);
    std::unique_ptr<SingleInstance> lock;
    if (!lockDataFile(positional[0], kUndoBill, lock))
        return ToolFailed;
    try {
        Database db(positional[0]);
        ProgramState state;
        TfrmDM dm(db, state);
        if (!openBook(db, state, book, "undo-bill"))
            return ToolFailed;
        BillImportService service(dm, programFolderOfDataFile(positional[0]));
        // Read before undoLast so the time of the import can be printed once it has been taken
        // back.
        const std::optional<BillImportService::LastImport> last = service.lastImport();
        int removed = 0;
        if (auto refusal = service.undoLast(&removed)) {
            toolErr() << "account-tool undo-bill: " << refusal->message << Qt::endl;
            return ToolFailed;
        }
        toolOut() << "已撤销 " << last->when << " 的账单导入，删除了 " << removed << " 条记录。" << Qt::endl;
    } catch (const DbError& e) {
        toolErr() << "account-tool undo-bill: " << e.message() << Qt::endl;
        return ToolFailed;
    }
    return ToolOk;
}

} // namespace
