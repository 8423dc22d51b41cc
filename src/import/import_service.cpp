/*
 * Defines the six import kinds as a static table and implements ImportService. check finds each of
 * the kind's titles among the sheet's columns, turns every row into an ImportRecord, and stops at
 * the first bad row with a refusal that names its spreadsheet row. write copies the data file into
 * Backup first, then books every record through EntryService inside one transaction under
 * runAction, and deletes the copy again when anything failed or was cancelled. Row numbers follow
 * SheetTable::titleRow: the title line is titleRow+1, and data row r is titleRow+2+r. The
 * functions at the end expose the message builders to other importers.
 */
#include "import/import_service.h"

#include "data/file_modes.h"

#include "books/backup_service.h"
#include "data/gbk.h"
#include "data/name_text.h"
#include "import/cell_text.h"
#include "data/common_messages.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <exception>

namespace {

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kNothingImported = nothingImportedMessage();

QString instruction(const QString& order)
{
    return QStringLiteral("打开的EXCEL文件的底部一定是Sheet1，表格头部顺序为") + order;
}

// The layout shared by every kind: date, its own name, amount, account,
// member, remark; only the titles differ.
ImportKindInfo sixColumns(const char* dialogClass, const QString& caption, EntryKind kind, const QString& amountTitle,
                          int lastColumnWidth)
{
    // The name column's title is the one the kind's Category field carries in entryKindInfo, so
    // the sheet heading matches that field.
    const QString nameTitle = entryKindInfo(kind).field(EntryRole::Category)->title;
    // Amount has maxBytes 0 and is not required: an empty amount is read as "0". Remark is cut to
    // its bytes but may be empty.
    return {dialogClass,
            caption,
            instruction(QStringLiteral("日期、%1、%2、账户名称、家庭成员、备注").arg(nameTitle, amountTitle)),
            kind,
            {{EntryRole::Date, QStringLiteral("日期"), kDateBytes, true},
             {EntryRole::Category, nameTitle, kNameBytes, true},
             {EntryRole::Amount, amountTitle, 0, false},
             {EntryRole::Account, QStringLiteral("账户名称"), kNameBytes, true},
             {EntryRole::Member, QStringLiteral("家庭成员"), kNameBytes, true},
             {EntryRole::Remark, QStringLiteral("备注"), kImportedRemarkBytes, false}},
            lastColumnWidth};
}

// A cell's text as the spreadsheet user wrote it, shortened for a message.
QString quoted(const QString& text)
{
    // A 25-character text becomes its first 20 characters plus "…", inside curly quotes.
    return QStringLiteral("“") + (text.size() > 20 ? text.left(20) + QStringLiteral("…") : text) + QStringLiteral("”");
}

Refusal rowRefusal(qint64 sheetRow, const QString& what)
{
    // For sheet row 7 this reads "第7行 " followed by what, a line break, and the nothing-imported
    // message.
    return Refusal{QStringLiteral("第%1行 %2\n%3").arg(sheetRow).arg(what, kNothingImported)};
}

// The date of a cell: yyyy-mm-dd, a time of day dropped; empty when it is none.
QString readDate(const QString& cell)
{
    // The whole cell is tried first, then the cell cut to kDateBytes bytes of code page 936, so a
    // date followed by other text can still be read when the cut leaves only the date; the first
    // text that parses wins.
    for (const QString& text : {cell, Gbk::truncateToBytes(cell, kDateBytes)}) {
        const QString date = CellText::normalizeDate(text.trimmed());
        // normalizeDate returns any text it cannot read unchanged, and the strict yyyy-MM-dd parse
        // then rejects it.
        if (QDate::fromString(date, kDateFormat).isValid())
            return date;
    }
    return {};
}

QString& fieldText(EntryFields& f, EntryRole role)
{
    // Remark, and any value the switch does not list, fall through to the remark field.
    switch (role) {
    case EntryRole::Date: return f.date;
    case EntryRole::Category: return f.category;
    case EntryRole::Amount: return f.amount;
    case EntryRole::Account: return f.account;
    case EntryRole::Target: return f.target;
    case EntryRole::Member: return f.member;
    case EntryRole::Remark: break;
    }
    return f.remark;
}

} // namespace

const std::vector<ImportKindInfo>& importKinds()
{
    // A function-local static is built once, on first use, and lives until the program ends, so
    // the pointers and references handed out by importKindInfo and held by ImportDialog stay
    // valid. The transfer row has Account and Target in place of Category.
    static const std::vector<ImportKindInfo> kinds{
        sixColumns("TfrmD_In", QStringLiteral("收入导入"), EntryKind::Income, QStringLiteral("金额"), 140),
        sixColumns("TfrmD_Out", QStringLiteral("支出导入"), EntryKind::Expense, QStringLiteral("金额"), 140),
        {"TfrmD_A",
         QStringLiteral("账户转账导入"),
         instruction(QStringLiteral("日期、原账户、到账账户、转账金额、家庭成员、备注")),
         EntryKind::Transfer,
         {{EntryRole::Date, QStringLiteral("日期"), kDateBytes, true},
          {EntryRole::Account, QStringLiteral("原账户"), kNameBytes, true},
          {EntryRole::Target, QStringLiteral("到账账户"), kNameBytes, true},
          {EntryRole::Amount, QStringLiteral("转账金额"), 0, false},
          {EntryRole::Member, QStringLiteral("家庭成员"), kNameBytes, true},
          {EntryRole::Remark, QStringLiteral("备注"), kImportedRemarkBytes, false}},
         180},
        sixColumns("TfrmD_B", QStringLiteral("债务导入"), EntryKind::Debt, QStringLiteral("债务金额"), 180),
        sixColumns("TfrmD_D", QStringLiteral("债权导入"), EntryKind::Claim, QStringLiteral("债权金额"), 180),
        sixColumns("TfrmD_T", QStringLiteral("投资导入"), EntryKind::Investment, QStringLiteral("投资金额"), 180),
    };
    return kinds;
}

const ImportKindInfo* importKindInfo(const char* dialogClass)
{
    for (const ImportKindInfo& k : importKinds())
        if (qstrcmp(k.dialogClass, dialogClass) == 0)
            return &k;
    return nullptr;
}

const ImportKindInfo& importKindInfo(EntryKind kind)
{
    for (const ImportKindInfo& k : importKinds())
        if (k.kind == kind)
            return k;
    // A kind with no row gets the first row, the income import.
    return importKinds().front();
}

ImportService::ImportService(TfrmDM& dm, const QString& programFolder) : dm_(dm), programFolder_(programFolder) {}

ImportService::Checked ImportService::check(const ImportKindInfo& kind, const SheetTable& sheet, const Progress& progress) const
{
    Checked out = checkRows(kind, sheet, progress);
    if (!out.ok())
        out.records.clear();   // a refused sheet gives nothing to write
    return out;
}

ImportService::Checked ImportService::checkRows(const ImportKindInfo& kind, const SheetTable& sheet, const Progress& progress) const
{
    Checked out;
    std::vector<int> positions;
    // Every title of the kind must appear among the sheet's titles, as an exact match of the
    // trimmed title; the refusal names the title line, titleRow+1.
    for (const ImportColumn& c : kind.columns) {
        const int position = sheet.column(c.title);
        if (position < 0) {
            out.refusal = rowRefusal(sheet.titleRow + 1, QStringLiteral("缺少列标题“%1”！").arg(c.title));
            return out;
        }
        positions.push_back(position);
    }

    const EntryService engine(dm_, kind.kind);
    const qsizetype total = sheet.rows.size();
    out.records.reserve(size_t(total));
    for (qsizetype row = 0; row < total; ++row) {
        // The check reports at rows 0, 1024, 2048 and so on; a stop returns the records read so
        // far, which check then clears.
        if (progress && row % 1024 == 0 && !progress(row, total)) {
            out.cancelled = true;
            return out;
        }
        // Skipped blank rows still advance row, so the number stays the spreadsheet's: with
        // titleRow 0, row 0 is sheet row 2.
        const qint64 sheetRow = sheet.titleRow + 2 + row;
        ImportRecord record{kind.kind, {}};
        bool anyText = false;
        QString dateCell, amountCell;
        const ImportColumn* dateColumn = nullptr;
        const ImportColumn* amountColumn = nullptr;
        for (size_t i = 0; i < kind.columns.size(); ++i) {
            const ImportColumn& c = kind.columns[i];
            const QString cell = sheet.cell(row, positions[i]);
            // Only the kind's columns count; text in any other column does not keep a row.
            anyText = anyText || !cell.trimmed().isEmpty();
            QString& text = fieldText(record.fields, c.role);
            switch (c.role) {
            case EntryRole::Date:
                dateCell = cell;
                dateColumn = &c;
                // The stored date is normalized or empty; the raw cell is kept to tell an empty
                // cell from an unreadable one.
                text = readDate(cell);
                break;
            case EntryRole::Amount:
                amountCell = cell;
                amountColumn = &c;
                // An empty or all-space amount becomes "0", which the Money::parse check below
                // then accepts.
                text = cell.trimmed().isEmpty() ? QStringLiteral("0") : cell.trimmed();
                break;
            case EntryRole::Remark:
                // A remark is only cut, never trimmed or cleaned.
                text = c.maxBytes > 0 ? Gbk::truncateToBytes(cell, c.maxBytes) : cell;
                break;
            default:
                // Names are cleaned before the cut, so the byte limit counts the cleaned text.
                text = NameText::clean(cell);
                if (c.maxBytes > 0)
                    text = NameText::clean(Gbk::truncateToBytes(text, c.maxBytes));
                break;
            }
        }
        if (!anyText)
            continue;   // a blank line between the records
        // The checks of a row: its required cells, then the date, then the amount.
        for (const ImportColumn& c : kind.columns) {
            // A date counts as empty only when its raw cell is blank, so an unreadable date passes
            // here and gets the more specific not-a-date refusal below.
            const bool empty = c.role == EntryRole::Date ? dateCell.trimmed().isEmpty() : entryText(record.fields, c.role).isEmpty();
            if (c.required && empty) {
                out.refusal = rowRefusal(sheetRow, QStringLiteral("“%1”不能为空！").arg(c.title));
                return out;
            }
        }
        if (dateColumn && record.fields.date.isEmpty() && !dateCell.trimmed().isEmpty()) {
            out.refusal = rowRefusal(sheetRow, cellNotDateMessage(dateColumn->title, quoted(dateCell)));
            return out;
        }
        if (amountColumn && !Money::parse(record.fields.amount)) {
            out.refusal = rowRefusal(sheetRow, cellNotAmountMessage(amountColumn->title, quoted(amountCell)));
            return out;
        }
        // What else the booking engine would refuse (one account on both
        // sides of a transfer ...) is found now, before anything is written.
        if (auto refusal = engine.check(record.fields, kImported)) {
            // The engine's own message is wrapped with the sheet row.
            out.refusal = rowRefusal(sheetRow, refusal->message);
            return out;
        }
        out.records.push_back(std::move(record));
    }
    // A sheet whose rows are all blank is refused even though no single row failed.
    if (out.records.empty())
        out.refusal = Refusal{QStringLiteral("Excel文件中没有可导入的数据！")};
    // The return value of the last report is ignored, so a stop at this point does not cancel a
    // finished check.
    if (progress)
        progress(total, total);
    return out;
}

QString ImportService::snapshotName(const QDateTime& when)
{
    return FileModes::safetyCopyName(QStringLiteral("导入前"), when);
}

ImportService::Written ImportService::write(const std::vector<ImportRecord>& records, const Progress& progress,
                                            const RecordWritten& written)
{
    Written w;
    const qint64 total = qint64(records.size());
    // An empty list is refused before the snapshot is taken.
    if (records.empty()) {
        w.refusal = Refusal{QStringLiteral("没有可导入的数据！")};
        return w;
    }
    // A stop at 0 returns before any file is touched.
    if (progress && !progress(0, total)) {
        w.cancelled = true;
        return w;
    }

    // The snapshot: never over an earlier one.
    const QDir backupDir(QDir(programFolder_).filePath(QStringLiteral("Backup")));
    FileModes::makeFolderLike(backupDir.path(), QFileInfo(dm_.db().path()).absolutePath());
    const QDateTime now = QDateTime::currentDateTime();
    QString snapshot = backupDir.filePath(snapshotName(now));
    // When the name is taken, ".hlx" is cut off and " (2).hlx", then " (3).hlx", and so on, is
    // tried until a free name is found.
    for (int n = 2; QFileInfo::exists(snapshot); ++n)
        snapshot = backupDir.filePath(snapshotName(now).chopped(4) + QStringLiteral(" (%1).hlx").arg(n));
    BackupService backups(dm_, programFolder_);
    // A failed backup refuses the import before anything is written.
    if (!backups.backup(snapshot)) {
        w.refusal = Refusal{QStringLiteral("导入前无法备份数据文件到 Backup 文件夹！\n") + kNothingImported};
        return w;
    }

    // There is one engine slot for each EntryKind, indexed by its integer value, so each kind has
    // to convert to 0..5. An engine is made on first use and kept across records and across
    // runAction retries.
    std::array<std::optional<EntryService>, 6> engines;
    // current names the record in progress, so the refusal from an exception can point at it.
    qsizetype current = -1;
    auto failed = [&](const QString& why) {
        w.refusal = Refusal{QStringLiteral("导入失败：%1\n%2").arg(why, kNothingImported)};
        w.failedIndex = current;
    };
    try {
        // On a server the whole write runs again when it collided with another
        // program's action (nothing of it was kept); each try starts at the
        // first record, which is how `written` knows a new try began.
        dm_.db().runAction([&] {
            // runAction may call this lambda again, so the result of an earlier try is cleared
            // first.
            w = Written{};
            // Leaving the lambda without reaching tx.commit(), whether by break or by an
            // exception, leaves tx uncommitted.
            Transaction tx(dm_.db());
            for (qsizetype i = 0; i < qsizetype(records.size()); ++i) {
                current = i;
                const ImportRecord& r = records[size_t(i)];
                std::optional<EntryService>& engine = engines[size_t(r.kind)];
                if (!engine)
                    engine.emplace(dm_, r.kind);
                qint64 id = 0;
                if (auto refusal = engine->add(r.fields, &id, nullptr, kImported)) {
                    // The message counts records from 1 (i+1), not sheet rows, since the list may
                    // not come from a sheet.
                    w.refusal = Refusal{QStringLiteral("第%1条记录：%2\n%3").arg(i + 1).arg(refusal->message, kNothingImported),
                                        refusal->field};
                    w.failedIndex = i;
                    break;
                }
                if (written)
                    written(i, id);
                // The write reports after each 512 records: at i=511 it reports 512 done.
                if (progress && (i % 512 == 511) && !progress(i + 1, total)) {
                    w.cancelled = true;
                    break;
                }
            }
            // A stop in the final report still comes before the commit, so it discards everything.
            if (w.ok()) {
                if (progress && !progress(total, total))
                    w.cancelled = true;
                else
                    tx.commit();
            }
        });
    } catch (const DbError& e) {
        // A DbError and any other std::exception, whether thrown by runAction, the engine or
        // written, become a refusal that points at current.
        failed(e.message());
    } catch (const std::exception& e) {
        failed(QString::fromUtf8(e.what()));
    }

    // Any refusal or cancel deletes the snapshot taken above.
    if (!w.ok()) {
        // The book is as it was: the snapshot would only repeat it.
        QFile::remove(snapshot);
        return w;
    }
    w.count = int(total);
    w.snapshot = snapshot;
    return w;
}

Refusal importRowRefusal(qint64 sheetRow, const QString& what)
{
    return rowRefusal(sheetRow, what);
}

QString importQuoted(const QString& text)
{
    return quoted(text);
}

QString importSuccessMessage(const ImportService::Written& w)
{
    return QStringLiteral("数据导入 保存成功！\n共导入 %1 条数据。\n导入前的数据已备份为 Backup 文件夹中的“%2”。")
        .arg(w.count)
        .arg(QFileInfo(w.snapshot).fileName());
}
