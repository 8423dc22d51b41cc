/*
 * Keeps, for each of the five name kinds, its window class, captions, messages and flags.
 * NameListService uses these, with the list's table and name column, to list, add, change, remove
 * and switch on or off the rows of the open book. The family list (SFamily) has its own columns
 * for relation and birthday and no state, so each query has a separate branch for it. Every write
 * runs inside a Transaction that is committed as the last step. setPinyinCode and setUseCount work
 * on any list by its NameList value.
 */
#include "masterdata/name_list_service.h"

#include "data/program_state.h"
#include "data/name_text.h"
#include "data/pinyin.h"

#include <array>

namespace {

// Table and column names are kept as char strings and are turned into QString here for the SQL
// text.
QString l1(const char* s) { return QString::fromLatin1(s); }

} // namespace

const NameKindInfo& nameKindInfo(NameKind kind)
{
    // The entries are indexed by the numeric value of NameKind, so their order must follow that
    // enum.
    static const std::array<NameKindInfo, 5> infos{{
        {.list = NameList::Income,
         .windowClass = "TfrmIn_Manage",
         .caption = QStringLiteral("收入类别"),
         .nameTitle = QStringLiteral("收入类别"),
         .detailGroup = QStringLiteral("收入类别信息"),
         .emptyMessage = QStringLiteral("收入类别不能为空！请重新录入！"),
         .duplicateMessage = QStringLiteral("收入类别添加重复！")},
        {.list = NameList::Expense,
         .windowClass = "TfrmOut_Manage",
         .caption = QStringLiteral("支出类别"),
         .nameTitle = QStringLiteral("支出类别"),
         .detailGroup = QStringLiteral("支出类别信息"),
         .emptyMessage = QStringLiteral("支出类别不能为空！请重新录入！"),
         .duplicateMessage = QStringLiteral("支出类别添加重复！"),
         .hasMonthLimit = true},
        {.list = NameList::Investment,
         .windowClass = "TfrmT_Manage",
         .caption = QStringLiteral("投资类别"),
         .nameTitle = QStringLiteral("投资类别"),
         .detailGroup = QStringLiteral("投资类别信息"),
         .emptyMessage = QStringLiteral("投资类别不能为空！请重新录入！"),
         .duplicateMessage = QStringLiteral("投资类别添加重复！")},
        {.list = NameList::Contact,
         .windowClass = "TfrmP_Manage",
         .caption = QStringLiteral("往来人员"),
         .nameTitle = QStringLiteral("往来人员"),
         .detailGroup = QStringLiteral("往来人员信息"),
         .emptyMessage = QStringLiteral("往来人员不能为空！请重新录入！"),
         .duplicateMessage = QStringLiteral("往来人员添加重复！"),
         .titleSort = true},
        {.list = NameList::Family,
         .windowClass = "TfrmFamily",
         .caption = QStringLiteral("家庭成员管理"),
         .nameTitle = QStringLiteral("姓名"),
         .detailGroup = QStringLiteral("家庭成员信息"),
         .emptyMessage = QStringLiteral("姓名不能为空！请重新录入！"),
         .duplicateMessage = QStringLiteral("姓名添加重复！"),
         .hasState = false,
         .isPerson = true,
         .titleSort = true,
         .editCaption = QStringLiteral("修改（&M）")},
    }};
    return infos[static_cast<size_t>(kind)];
}

NameListService::NameListService(TfrmDM& dm, NameKind kind) : dm_(dm), db_(dm.db()), info_(nameKindInfo(kind)) {}

ListQuery NameListService::listQuery() const
{
    const NameListInfo& t = nameListInfo(info_.list);
    const QString name = l1(t.nameColumn);
    // The family list has fixed columns and is ordered by ID, not by the book's list order.
    if (!info_.hasState)
        return {{QStringLiteral("FName AS 姓名"), QStringLiteral("thePY AS 拼音码"), QStringLiteral("theGX AS 关系"),
                 QStringLiteral("BirDate AS 生日"), QStringLiteral("Remark AS 备注"), QStringLiteral("ID")},
                QStringLiteral("SFamily"),
                QStringLiteral("BName=?"),
                {dm_.book()},
                {{QStringLiteral("ID"), QString(), false}}};
    // For the expense list the columns are: the name under 支出类别, then 拼音码, 备注, 状态, 记账次数, 月上限 and
    // ID.
    QStringList columns{name + QStringLiteral(" AS ") + info_.nameTitle, QStringLiteral("thePY AS 拼音码"),
                        QStringLiteral("Remark AS 备注"), QStringLiteral("theState AS 状态"), QStringLiteral("theCount AS 记账次数")};
    if (info_.hasMonthLimit)
        columns << QStringLiteral("theMC AS 月上限");
    columns << QStringLiteral("ID");
    return {columns, l1(t.table), QStringLiteral("BName=?"), {dm_.book()}, listOrder(name, true, dm_.state().ListSortOrder)};
}

// Both checks refuse at the name field: an empty name first, then one that NameText finds too
// long.
std::optional<Refusal> NameListService::checkName(const QString& name) const
{
    if (name.isEmpty())
        return Refusal{info_.emptyMessage, InputField::Name};
    if (NameText::tooLong(name))
        return Refusal{NameText::tooLongMessage(info_.nameTitle), InputField::Name};
    return std::nullopt;
}


namespace {

std::optional<Refusal> remarkRefusal(const QString& remark)
{
    if (!tooManyBytes(remark, kRemarkBytes))
        return std::nullopt;
    return Refusal{tooLongMessage(QStringLiteral("备注"), kRemarkBytes), InputField::Remark};
}

} // namespace

// The name is cleaned first, so the checks, the duplicate search and the insert all use the
// cleaned text. A new row gets its pinyin initials, the 启用 state and a use count of 0.
std::optional<Refusal> NameListService::add(const NameRow& typed)
{
    const NameListInfo& t = nameListInfo(info_.list);
    NameRow row = typed;
    row.name = NameText::clean(typed.name);
    if (auto refusal = checkName(row.name))
        return refusal;
    if (auto refusal = remarkRefusal(row.remark))
        return refusal;
    // The duplicate search is limited to the open book and runs before the transaction starts.
    if (db_.exists(QStringLiteral("SELECT 1 FROM %1 WHERE %2=? AND BName=?").arg(l1(t.table), l1(t.nameColumn)),
                   {row.name, dm_.book()}))
        return Refusal{info_.duplicateMessage, InputField::Name};
    Transaction tx(db_);
    if (!info_.hasState) {
        db_.run(QStringLiteral("INSERT INTO SFamily(FName,BName,thePY,theGX,BirDate,Remark) VALUES(?,?,?,?,?,?)"),
                {row.name, dm_.book(), PinyinInitials(row.name), row.relation, row.birthday, row.remark});
    } else {
        db_.run(QStringLiteral("INSERT INTO %1(%2,thePY,BName,Remark,theState,theCount) VALUES(?,?,?,?,?,0)")
                    .arg(l1(t.table), l1(t.nameColumn)),
                {row.name, PinyinInitials(row.name), dm_.book(), row.remark, kStateOn});
        if (info_.hasMonthLimit)
            db_.run(QStringLiteral("UPDATE OutD SET theMC=? WHERE ID=?"), {row.monthLimit.cents(), db_.lastInsertId()});
    }
    tx.commit();
    return std::nullopt;
}

std::optional<Refusal> NameListService::update(const QString& oldName, const NameRow& typed)
{
    const NameListInfo& t = nameListInfo(info_.list);
    NameRow row = typed;
    row.name = NameText::clean(typed.name);
    if (auto refusal = checkName(row.name))
        return refusal;
    if (auto refusal = remarkRefusal(row.remark))
        return refusal;
    // The duplicate search runs only on a rename, and it skips this row's own key.
    const bool renamed = row.name != oldName;
    if (renamed && db_.exists(QStringLiteral("SELECT 1 FROM %1 WHERE %2=? AND BName=? AND ID<>?").arg(l1(t.table), l1(t.nameColumn)),
                              {row.name, dm_.book(), row.id}))
        return Refusal{info_.duplicateMessage, InputField::Name};
    Transaction tx(db_);
    // The rename of every use of the old name runs in the same transaction as the row update.
    if (renamed)
        dm_.renameName(info_.list, oldName, row.name);
    if (!info_.hasState) {
        db_.run(QStringLiteral("UPDATE SFamily SET FName=?, thePY=?, theGX=?, BirDate=?, Remark=? WHERE ID=? AND BName=?"),
                {row.name, PinyinInitials(row.name), row.relation, row.birthday, row.remark, row.id, dm_.book()});
    } else if (info_.hasMonthLimit) {
        db_.run(QStringLiteral("UPDATE %1 SET %2=?, thePY=?, Remark=?, theMC=? WHERE ID=? AND BName=?").arg(l1(t.table), l1(t.nameColumn)),
                {row.name, PinyinInitials(row.name), row.remark, row.monthLimit.cents(), row.id, dm_.book()});
    } else {
        db_.run(QStringLiteral("UPDATE %1 SET %2=?, thePY=?, Remark=? WHERE ID=? AND BName=?").arg(l1(t.table), l1(t.nameColumn)),
                {row.name, PinyinInitials(row.name), row.remark, row.id, dm_.book()});
    }
    tx.commit();
    return std::nullopt;
}

namespace {

// " AND theT=?" with its value, when the place holds names of one list only.
QString filterOf(const NameColumn& c, QVariantList& params)
{
    // The value is appended after the ones already in params, so it fills the last placeholder.
    // Without a filter column, params is left untouched.
    if (!c.filterColumn)
        return QString();
    params << QString::fromUtf8(c.filterValue);
    return QStringLiteral(" AND %1=?").arg(l1(c.filterColumn));
}

} // namespace

// Returns 0 when the list owns no places or the first owned table is missing from the database.
qint64 NameListService::budgetCount(const QString& name) const
{
    // The first owned place is the budget table itself; the warnings given are its shadow.
    const std::vector<NameColumn>& owned = ownedRows(info_.list);
    if (owned.empty() || !db_.tables().contains(l1(owned.front().table), Qt::CaseInsensitive))
        return 0;
    const NameColumn& c = owned.front();
    QVariantList params{dm_.book(), name};
    const QString filter = filterOf(c, params);
    return db_.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE BName=? AND %2=?%3").arg(l1(c.table), l1(c.column), filter),
                      params).toLongLong();
}

void NameListService::remove(qint64 id)
{
    const NameListInfo& t = nameListInfo(info_.list);
    Transaction tx(db_);
    // The name is read before the delete, because the owned rows are matched by name. A key not
    // found in this book gives an empty name, and then no owned rows are deleted.
    const QString name = db_.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE ID=? AND BName=?").arg(l1(t.nameColumn), l1(t.table)),
                                    {id, dm_.book()}).toString();
    db_.run(QStringLiteral("DELETE FROM %1 WHERE ID=? AND BName=?").arg(l1(t.table)), {id, dm_.book()});
    if (!name.isEmpty()) {
        // A server book made before budgets existed has none to remove.
        const QStringList tables = ownedRows(info_.list).empty() ? QStringList() : db_.tables();
        for (const NameColumn& c : ownedRows(info_.list)) {
            if (!tables.contains(l1(c.table), Qt::CaseInsensitive))
                continue;
            QVariantList params{dm_.book(), name};
            const QString filter = filterOf(c, params);
            db_.run(QStringLiteral("DELETE FROM %1 WHERE BName=? AND %2=?%3").arg(l1(c.table), l1(c.column), filter), params);
        }
    }
    tx.commit();
}

void NameListService::setState(qint64 id, const QString& state)
{
    Transaction tx(db_);
    dm_.myState(info_.list, state, id);
    tx.commit();
}

std::optional<Refusal> setPinyinCode(TfrmDM& dm, NameList list, qint64 id, const QString& code)
{
    // Only emptiness is checked here; the length is capped by the dialog's input.
    if (code.isEmpty())
        return Refusal{QStringLiteral("拼音码 不能为空！"), InputField::Value};
    Transaction tx(dm.db());
    dm.db().run(QStringLiteral("UPDATE %1 SET thePY=? WHERE ID=? AND BName=?").arg(l1(nameListInfo(list).table)),
                {code, id, dm.book()});
    tx.commit();
    return std::nullopt;
}

std::optional<Refusal> setUseCount(TfrmDM& dm, NameList list, qint64 id, const QString& countText)
{
    if (countText.isEmpty())
        return Refusal{QStringLiteral("记账次数 不能为空！"), InputField::Value};
    bool ok = false;
    // "12" stores 12. Text that is not a number, or is beyond the range of int, fails toInt and
    // gets the format message.
    const int count = countText.toInt(&ok);
    if (!ok || count < 0)
        return Refusal{QStringLiteral("记账次数格式错误！请重新录入！"), InputField::Value};
    const NameListInfo& t = nameListInfo(list);
    // For a list without state and count, nothing is stored, yet success is returned, so the
    // dialog still closes as accepted.
    if (!t.hasStateAndCount)
        return std::nullopt;
    Transaction tx(dm.db());
    dm.db().run(QStringLiteral("UPDATE %1 SET theCount=? WHERE ID=? AND BName=?").arg(l1(t.table)), {count, id, dm.book()});
    tx.commit();
    return std::nullopt;
}
