#include "import/bill_import_service.h"

#include "data/catalog.h"
#include "data/database.h"
#include "data/gbk.h"
#include "data/name_text.h"
#include "import/cell_text.h"
#include "data/common_messages.h"
#include "data/account_types.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace {

inline QString l1(const char* s) { return QString::fromLatin1(s); }

// A purchase that is booked: its refunds are booked with it.
bool bookedPurchase(const BillRow& r)
{
    return !billFailedStatus(r.status) && !r.refundedInFull;
}

// The purchase a refund line belongs to: its line, and whether it is booked.
struct RefundedPurchase {
    int line = 0;
    bool booked = false;
};

// Each refund line (by its line) with the purchase it belongs to: an expense
// of the same counterpart with room for it, one whose trade number the
// refund's begins with first, then one whose status tells of a refund, in
// the order of the file.  A refund line that says it is income (a wallet's
// 退款 row) belongs only to a purchase whose status tells of a refund; one
// booked as neither (不计收支, 退款成功) to any.
QHash<int, RefundedPurchase> refundedPurchases(const QList<BillRow>& rows)
{
    struct Purchase {
        const BillRow* row;
        qint64 room;
        bool saysRefund;
    };
    std::vector<Purchase> purchases;
    for (const BillRow& r : rows)
        if (r.problem.isEmpty() && r.kind == EntryKind::Expense && !r.netOfRefund) {
            const bool saysRefund = billRefundStatus(r.status) || billFailedStatus(r.status);
            const qint64 room = r.refunded && !r.refundedInFull ? r.refunded->cents() : r.amount.cents();
            purchases.push_back({&r, room, saysRefund});
        }
    QHash<int, RefundedPurchase> out;
    if (purchases.empty())
        return out;
    for (const BillRow& r : rows) {
        const bool walletRefund = r.problem.isEmpty() && r.kind == EntryKind::Income && r.refundedInFull &&
                                  !r.netOfRefund && !billFailedStatus(r.status);
        if (!walletRefund && !r.neutralRefund)
            continue;
        const qint64 cents = r.amount.cents();
        Purchase* best = nullptr;
        int bestRank = -1;
        for (Purchase& p : purchases) {
            const QString& party = p.row->counterpart;
            if (p.room < cents || (walletRefund && !p.saysRefund) ||
                !(party == r.counterpart || party.isEmpty() || r.counterpart.isEmpty()))
                continue;
            const bool sameTrade = !p.row->tradeNo.isEmpty() && r.tradeNo.startsWith(p.row->tradeNo);
            const int rank = sameTrade ? 2 : p.saysRefund ? 1 : 0;
            if (rank > bestRank) {
                best = &p;
                bestRank = rank;
            }
        }
        if (best) {
            best->room -= cents;
            out.insert(r.line, {best->row->line, bookedPurchase(*best->row)});
        }
    }
    return out;
}

// What an earlier import of the row would have remembered.
QString matchKey(const BillRow& r)
{
    if (!r.tradeNo.isEmpty())
        return QStringLiteral("N\x1f") + r.tradeNo;
    return QStringLiteral("F\x1f%1\x1f%2\x1f%3\x1f%4\x1f%5")
        .arg(r.time)
        .arg(r.amount.cents())
        .arg(l1(entryKindInfo(*r.kind).table), r.account.toCaseFolded(), r.counterpart);
}

// Two lines of one file are the same trade only when every cell is equal
// (two payments of 9.90 to one shop on one day are two).
QString lineKey(const BillRow& r)
{
    return r.cells.join(u'\x1f') + QStringLiteral("\x1e") + r.account.toCaseFolded();
}

const QString& kindWord(EntryKind kind)
{
    return entryKindWord(kind);
}

// The name list table and column of a kind's categories.
std::pair<QString, QString> categoryList(EntryKind kind)
{
    const NameListInfo& list = nameListInfo(*entryKindInfo(kind).field(EntryRole::Category)->names);
    return {l1(list.table), l1(list.nameColumn)};
}

EntryFields fieldsOf(const BillRow& r)
{
    return {r.date, r.category, r.amount.toPlain(), r.account, QString(), r.member, r.remark};
}

} // namespace

QString programFolderOfDataFile(const QString& dataFile)
{
    QDir dir = QFileInfo(dataFile).absoluteDir();
    if (dir.dirName().compare(QLatin1String("Data"), Qt::CaseInsensitive) == 0)
        dir.cdUp();
    return dir.absolutePath();
}

BillImportService::BillImportService(TfrmDM& dm, const QString& programFolder)
    : dm_(dm), db_(dm.db()), programFolder_(programFolder)
{
}

qint64 BillImportService::importedBefore(const BillSheet& sheet, const BillRow& r) const
{
    if (!r.tradeNo.isEmpty())
        return db_.scalar(QStringLiteral("SELECT COUNT(*) FROM BillImport WHERE BName=? AND Source=? AND TradeNo=?"),
                          {dm_.book(), sheet.source, r.tradeNo})
            .toLongLong();
    return db_.scalar(QStringLiteral("SELECT COUNT(*) FROM BillImport WHERE BName=? AND TTime=? AND TradeNo='' AND theMoney=? "
                                     "AND theT=? AND AName=? AND Party=?"),
                      {dm_.book(), r.time, r.amount.cents(), l1(entryKindInfo(*r.kind).table), r.account, r.counterpart})
        .toLongLong();
}

bool BillImportService::isCreditCard(const QString& account) const
{
    return db_.exists(QStringLiteral("SELECT 1 FROM SAccount WHERE BName=? AND AName=? AND theType=?"),
                      {dm_.book(), NameText::clean(account), accountTypeWord(AccountType::CreditCard)});
}

bool BillImportService::hasCategory(EntryKind kind, const QString& name) const
{
    const auto [table, column] = categoryList(kind);
    return db_.exists(QStringLiteral("SELECT 1 FROM %1 WHERE BName=? AND %2=?").arg(table, column), {dm_.book(), name});
}

void BillImportService::classify(BillSheet& sheet, const BillOptions& o) const
{
    // A purchase refunded in part keeps its amount and every refund line that
    // belongs to it is booked as an income, however many there are, up to
    // the amount refunded.  A refund of a purchase that is not booked (closed,
    // refunded in full) is not booked either.
    const QHash<int, RefundedPurchase> refundOf = refundedPurchases(sheet.rows);
    QHash<QString, int> seen;         // line key -> line of its first row
    QHash<QString, qint64> matched;   // match key -> earlier imports taken by rows above
    QHash<QString, bool> categories;  // kind + name -> the book has it
    for (BillRow& r : sheet.rows) {
        r.account = NameText::clean(r.accountOverride.isEmpty() ? o.account : r.accountOverride);
        r.member = NameText::clean(r.memberOverride.isEmpty() ? o.member : r.memberOverride);
        r.account = Gbk::truncateToBytes(r.account, kNameBytes);
        r.member = Gbk::truncateToBytes(r.member, kNameBytes);
        r.newCategory = false;
        const RefundedPurchase purchase = refundOf.value(r.line);
        if (r.neutralRefund) {
            r.kind.reset();
            r.state = BillRowState::Neutral;
            r.reason = QStringLiteral("不计收支");
            r.note.clear();
            if (purchase.booked) {
                r.kind = EntryKind::Income;
                r.state = BillRowState::Import;
            }
        }
        if (!r.problem.isEmpty()) {
            r.state = BillRowState::Error;
            r.reason = r.problem;
        } else if (r.state == BillRowState::NotARecord || r.state == BillRowState::Footer || !r.kind) {
            // kept as read
        } else {
            // Category: the bill's own (or the book's one a rule maps it onto),
            // a rule, or the book's default.
            const QString kind = kindWord(*r.kind);
            auto applies = [&](const BillRule& rule) { return rule.kind.isEmpty() || rule.kind == kind; };
            QString category = r.columnCategory;
            if (!category.isEmpty())
                for (const BillRule& rule : o.rules)
                    if (rule.field == kBillRuleCategory && applies(rule) && rule.text == category) {
                        category = rule.category;
                        break;
                    }
            if (category.isEmpty())
                for (const BillRule& rule : o.rules) {
                    if (rule.text.isEmpty() || rule.field == kBillRuleCategory || !applies(rule))
                        continue;
                    if (r.description.contains(rule.text, Qt::CaseInsensitive) ||
                        r.counterpart.contains(rule.text, Qt::CaseInsensitive)) {
                        category = rule.category;
                        break;
                    }
                }
            if (category.isEmpty())
                category = *r.kind == EntryKind::Income ? o.defaultIncomeCategory : o.defaultExpenseCategory;
            // A book without default categories: the built-in catch-all ones.
            if (category.trimmed().isEmpty())
                category = *r.kind == EntryKind::Income ? kBillOtherIncome : kBillOtherExpense;
            r.category = Gbk::truncateToBytes(NameText::clean(category), kNameBytes);
            const QString categoryKey = kind + u'\x1f' + r.category;
            if (!categories.contains(categoryKey))
                categories.insert(categoryKey, r.category.isEmpty() || hasCategory(*r.kind, r.category));
            r.newCategory = !categories.value(categoryKey);

            // The remark: who, what, and the bill's own remark.
            QStringList parts;
            for (const QString& part : {r.counterpart, r.description, r.billRemark})
                if (!part.isEmpty() && !parts.contains(part))
                    parts << part;
            r.remark = Gbk::truncateToBytes(parts.join(u' '), kImportedRemarkBytes);

            r.state = BillRowState::Import;
            r.reason.clear();
            const bool refundRow = purchase.booked;
            if (refundRow)
                r.note = QStringLiteral("第%1行部分退款的退款").arg(purchase.line);
            const QString line = lineKey(r);
            if (billFailedStatus(r.status) || (r.refundedInFull && !refundRow)) {
                r.state = BillRowState::Skipped;
                const bool saysSo = billFailedStatus(r.status) || billRefundStatus(r.status);
                r.reason = saysSo ? r.status : QStringLiteral("已全额退款");
                if (purchase.line > 0)
                    r.reason += QStringLiteral("（第%1行的退款，该行不导入）").arg(purchase.line);
            } else if (const auto it = seen.constFind(line); it != seen.cend()) {
                r.state = BillRowState::Duplicate;
                r.reason = QStringLiteral("与第%1行重复").arg(*it);
            } else {
                seen.insert(line, r.line);
                // The n-th row of the file with a key is imported before when
                // earlier imports hold it n times.
                const QString key = matchKey(r);
                const qint64 taken = matched.value(key);
                if (importedBefore(sheet, r) > taken) {
                    r.state = BillRowState::Duplicate;
                    r.reason = QStringLiteral("已导入过");
                }
                matched.insert(key, taken + 1);
            }
        }
        const bool byDefault = r.state == BillRowState::Import || r.state == BillRowState::Error;
        const bool canBook = r.state != BillRowState::Neutral && r.state != BillRowState::NotARecord &&
                             r.state != BillRowState::Footer;
        r.include = canBook && r.includeOverride.value_or(byDefault);
    }
}

std::optional<Refusal> BillImportService::check(const BillSheet& sheet) const
{
    if (sheet.titleLine < 0)
        return Refusal{QStringLiteral("没有找到标题行，请指定标题行！")};
    const BillMapping& m = sheet.mapping;
    auto pickColumn = [](BillRole role) { return Refusal{QStringLiteral("请选择 %1 所在的列！").arg(billRoleInfo(role).caption)}; };
    if (m.column(BillRole::Date) < 0)
        return pickColumn(BillRole::Date);
    if (m.column(BillRole::Amount) < 0 && m.column(BillRole::Income) < 0 && m.column(BillRole::Expense) < 0)
        return pickColumn(BillRole::Amount);
    int count = 0;
    QSet<QString> namesChecked;   // account and member pairs already checked
    for (const BillRow& r : sheet.rows) {
        if (!r.include)
            continue;
        if (r.state == BillRowState::Error)
            return importRowRefusal(r.line, r.problem);
        if (!r.kind)
            continue;
        ++count;
        const EntryService entries(dm_, *r.kind);
        // The account and member are chosen for the whole file (or for a
        // line): a fault in them is told once, by the box, not by a line.
        const QString names = r.account + u'\x1f' + r.member;
        if (!namesChecked.contains(names)) {
            namesChecked.insert(names);
            if (auto refusal = entries.check(fieldsOf(r), kImported);
                refusal && (refusal->field == InputField::Account || refusal->field == InputField::Member)) {
                const bool own = refusal->field == InputField::Account ? !r.accountOverride.isEmpty() : !r.memberOverride.isEmpty();
                return own ? importRowRefusal(r.line, refusal->message) : *refusal;
            }
        }
        if (r.category.isEmpty())
            return importRowRefusal(r.line, QStringLiteral("没有%1，请设置类别规则或默认类别！")
                                                .arg(entries.info().field(EntryRole::Category)->title));
        if (auto refusal = entries.check(fieldsOf(r), kImported))
            return importRowRefusal(r.line, refusal->message);
    }
    if (count == 0)
        return Refusal{kBillNothingToImport};
    return std::nullopt;
}

BillImportService::Result BillImportService::import(const BillSheet& sheet, const ImportService::Progress& progress)
{
    Result result;
    if (auto refusal = check(sheet)) {
        result.written.refusal = refusal;
        return result;
    }
    std::vector<ImportRecord> records;
    std::vector<const BillRow*> rows;
    for (const BillRow& r : sheet.rows)
        if (r.include && r.kind) {
            records.push_back({*r.kind, fieldsOf(r)});
            rows.push_back(&r);
        }
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    qint64 batch = 0;
    // Categories this import creates: remembered once each (list table, no
    // record), so that an undo can take them back.
    QSet<QString> newCategories, created;
    for (const auto& [kind, name] : sheet.newCategories())
        if (!hasCategory(kind, name))
            newCategories.insert(kindWord(kind) + u'\x1f' + name);
    // Inside the write's transaction: each record with the bill line it came
    // from, as stored (the undo compares with it).  The first record begins
    // each try of the write.
    auto remember = [&](qsizetype index, qint64 id) {
        if (index == 0) {
            batch = db_.scalar(QStringLiteral("SELECT COALESCE(MAX(Batch), 0) + 1 FROM BillImport")).toLongLong();
            created = newCategories;
        }
        const BillRow& r = *rows[size_t(index)];
        const EntryService entries(dm_, *r.kind);
        const std::optional<EntryRecord> stored = entries.record(id);
        if (!stored)
            throw DbError(kRecordGone);
        db_.run(QStringLiteral("INSERT INTO BillImport(BName,Batch,Source,TradeNo,TTime,Party,theT,theID,theDate,theType,"
                               "theMoney,AName,FName,Remark,theTime) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                {dm_.book(), batch, sheet.source, r.tradeNo, r.time, r.counterpart, l1(entries.info().table), id,
                 stored->date, stored->category, stored->amount.cents(), stored->account, stored->member, stored->remark, now});
        if (created.remove(kindWord(*r.kind) + u'\x1f' + r.category))
            db_.run(QStringLiteral("INSERT INTO BillImport(BName,Batch,Source,theT,theType,theTime) VALUES(?,?,?,?,?,?)"),
                    {dm_.book(), batch, sheet.source, categoryList(*r.kind).first, stored->category, now});
    };
    ImportService importer(dm_, programFolder_);
    result.written = importer.write(records, progress, remember);
    if (result.written.ok())
        result.batch = batch;
    return result;
}

std::optional<BillImportService::LastImport> BillImportService::lastImport() const
{
    QSqlQuery& q = db_.run(QStringLiteral("SELECT Batch, MIN(theTime), COUNT(*) FROM BillImport WHERE BName=? AND theID<>0 "
                                          "AND Batch=(SELECT MAX(Batch) FROM BillImport WHERE BName=?) GROUP BY Batch"),
                           {dm_.book(), dm_.book()});
    std::optional<LastImport> last;
    if (q.next())
        last = LastImport{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toInt()};
    q.finish();
    return last;
}

std::optional<Refusal> BillImportService::undoLast(int* removed)
{
    Transaction tx(db_);
    const std::optional<LastImport> last = lastImport();
    if (!last)
        return Refusal{kBillNothingToUndo};
    int count = 0;
    for (EntryKind kind : {EntryKind::Income, EntryKind::Expense}) {
        const EntryKindInfo& info = entryKindInfo(kind);
        // A remembered record that is gone or differs in any field from what
        // was written (renames follow into BillImport, so they are no change).
        const QString changed = QStringLiteral(
            "SELECT b.theDate, b.theType, b.theMoney FROM BillImport b WHERE b.BName=? AND b.Batch=? AND b.theT=? AND NOT EXISTS ("
            "SELECT 1 FROM %1 r WHERE r.ID=b.theID AND r.BName=b.BName AND r.%2=b.theDate AND r.%3=b.theType AND r.%4=b.theMoney "
            "AND r.%5=b.AName AND r.%6=b.FName AND r.%7=b.Remark) ORDER BY b.ID")
            .arg(l1(info.table), info.column(EntryRole::Date), info.column(EntryRole::Category), info.column(EntryRole::Amount),
                 info.column(EntryRole::Account), info.column(EntryRole::Member), info.column(EntryRole::Remark));
        QSqlQuery& q = db_.run(changed, {dm_.book(), last->batch, l1(info.table)});
        if (q.next()) {
            const QString what = QStringLiteral("%1 %2 %3").arg(q.value(0).toString(), q.value(1).toString(),
                                                                Money::fromCents(q.value(2).toLongLong()).toDisplay());
            q.finish();
            return Refusal{QStringLiteral("无法撤销上次导入：其中的记录（%1）已被修改或删除。").arg(what)};
        }
        q.finish();
    }
    QList<std::pair<QString, qint64>> records;
    QSqlQuery& q = db_.run(QStringLiteral("SELECT theT, theID FROM BillImport WHERE BName=? AND Batch=? ORDER BY ID DESC"),
                           {dm_.book(), last->batch});
    while (q.next())
        records.append({q.value(0).toString(), q.value(1).toLongLong()});
    q.finish();
    for (const auto& [table, id] : records) {
        for (EntryKind kind : {EntryKind::Income, EntryKind::Expense}) {
            if (table != l1(entryKindInfo(kind).table))
                continue;
            EntryService entries(dm_, kind);
            if (auto refusal = entries.remove(id))
                return refusal;
            ++count;
        }
    }
    // The categories the import created, unless something else uses them
    // (the journal keeps its history and does not count).
    QList<std::pair<EntryKind, QString>> categories;
    QSqlQuery& made = db_.run(QStringLiteral("SELECT theT, theType FROM BillImport WHERE BName=? AND Batch=? AND theID=0"),
                              {dm_.book(), last->batch});
    while (made.next())
        for (EntryKind kind : {EntryKind::Income, EntryKind::Expense})
            if (made.value(0).toString() == categoryList(kind).first)
                categories.append({kind, made.value(1).toString()});
    made.finish();
    db_.run(QStringLiteral("DELETE FROM BillImport WHERE BName=? AND Batch=?"), {dm_.book(), last->batch});
    for (const auto& [kind, name] : categories) {
        const NameList list = *entryKindInfo(kind).field(EntryRole::Category)->names;
        bool used = false;
        for (const NameColumn& c : nameColumns(list)) {
            if (used || QLatin1String(c.table) == QLatin1String("UList"))
                continue;
            QString sql = QStringLiteral("SELECT 1 FROM %1 WHERE BName=? AND %2=?").arg(l1(c.table), l1(c.column));
            QVariantList params{dm_.book(), name};
            if (c.filterColumn) {
                sql += QStringLiteral(" AND %1=?").arg(l1(c.filterColumn));
                params << QString::fromUtf8(c.filterValue);
            }
            used = db_.exists(sql, params);
        }
        if (!used) {
            const auto [table, column] = categoryList(kind);
            db_.run(QStringLiteral("DELETE FROM %1 WHERE BName=? AND %2=?").arg(table, column), {dm_.book(), name});
        }
    }
    tx.commit();
    if (removed)
        *removed = count;
    return std::nullopt;
}
