#include "masterdata/name_list_service.h"

#include "data/program_state.h"
#include "data/name_text.h"
#include "data/pinyin.h"

#include <array>

namespace {

QString l1(const char* s) { return QString::fromLatin1(s); }

} // namespace

const NameKindInfo& nameKindInfo(NameKind kind)
{
    // Category renames also reach the journal kind of their records and the
    // book's default item; contact renames also reach debt and claim plans.
    static const std::array<NameKindInfo, 5> infos{{
        {NameList::Income, "TfrmIn_Manage", QStringLiteral("收入类别"), QStringLiteral("收入类别"),
         QStringLiteral("收入类别信息"), QStringLiteral("收入类别不能为空！请重新录入！"), QStringLiteral("收入类别添加重复！"),
         {{"InTable", "IName"}, {"UPlan", "PName", "PType", "收入"}, {"UList", "theType", "theT", "InTable"}, {"SMRX", "IName"}},
         false, true},
        {NameList::Expense, "TfrmOut_Manage", QStringLiteral("支出类别"), QStringLiteral("支出类别"),
         QStringLiteral("支出类别信息"), QStringLiteral("支出类别不能为空！请重新录入！"), QStringLiteral("支出类别添加重复！"),
         {{"OutTable", "OName"}, {"UPlan", "PName", "PType", "支出"}, {"UList", "theType", "theT", "OutTable"}, {"SMRX", "OName"}},
         true, true},
        {NameList::Investment, "TfrmT_Manage", QStringLiteral("投资类别"), QStringLiteral("投资类别"),
         QStringLiteral("投资类别信息"), QStringLiteral("投资类别不能为空！请重新录入！"), QStringLiteral("投资类别添加重复！"),
         {{"TTable", "TName"}, {"UPlan", "PName", "PType", "投资"}, {"UList", "theType", "theT", "TTable"}, {"SMRX", "TName"}},
         false, true},
        {NameList::Contact, "TfrmP_Manage", QStringLiteral("往来人员"), QStringLiteral("往来人员"),
         QStringLiteral("往来人员信息"), QStringLiteral("往来人员不能为空！请重新录入！"), QStringLiteral("往来人员添加重复！"),
         {{"Debt", "DPro"}, {"Borrow", "BPro"}, {"UPlan", "PName", "PType", "债务"}, {"UPlan", "PName", "PType", "债权"},
          {"SMRX", "PName"}},
         false, true},
        {NameList::Family, "TfrmFamily", QStringLiteral("家庭成员管理"), QStringLiteral("姓名"),
         QStringLiteral("家庭成员信息"), QStringLiteral("姓名不能为空！请重新录入！"), QStringLiteral("姓名添加重复！"),
         {{"BList", "FName"}, {"Borrow", "FName"}, {"BorrowR", "FName"}, {"Debt", "FName"}, {"DebtR", "FName"},
          {"DList", "FName"}, {"InTable", "FName"}, {"OutTable", "FName"}, {"SMRX", "FName"}, {"TList", "FName"},
          {"TTable", "FName"}, {"TTableR", "FName"}, {"UList", "FName"}, {"UPlan", "FName"}, {"ChangeT", "FName"},
          {"SAccount", "FName"}, {"UWarn", "FName"}, {"UThing", "FName"}},
         false, false},
    }};
    return infos[static_cast<size_t>(kind)];
}

NameListService::NameListService(TfrmDM& dm, NameKind kind) : dm_(dm), db_(dm.db()), info_(nameKindInfo(kind)) {}

QString NameListService::listSql() const
{
    const NameListInfo& t = nameListInfo(info_.list);
    const QString name = l1(t.nameColumn);
    if (!info_.hasState)
        return QStringLiteral("SELECT FName AS 姓名, thePY AS 拼音码, theGX AS 关系, BirDate AS 生日, Remark AS 备注, ID"
                              " FROM SFamily WHERE BName=? ORDER BY ID");
    QString sql = QStringLiteral("SELECT %1 AS %2, thePY AS 拼音码, Remark AS 备注, theState AS 状态, theCount AS 记账次数")
                      .arg(name, info_.nameTitle);
    if (info_.hasMonthLimit)
        sql += QStringLiteral(", theMC AS 月上限");
    sql += QStringLiteral(", ID FROM %1 WHERE BName=?").arg(l1(t.table));
    sql += listOrderClause(name, true, dm_.state().ListSortOrder);
    return sql;
}

QVariantList NameListService::listParams() const
{
    return {dm_.book()};
}

std::optional<NameRefusal> NameListService::checkName(const QString& name) const
{
    if (name.isEmpty())
        return NameRefusal{info_.emptyMessage};
    if (NameText::tooLong(name))
        return NameRefusal{NameText::tooLongMessage(info_.nameTitle)};
    return std::nullopt;
}

std::optional<NameRefusal> NameListService::add(const NameRow& typed)
{
    const NameListInfo& t = nameListInfo(info_.list);
    NameRow row = typed;
    row.name = NameText::clean(typed.name);
    if (auto refusal = checkName(row.name))
        return refusal;
    if (db_.exists(QStringLiteral("SELECT 1 FROM %1 WHERE %2=? AND BName=?").arg(l1(t.table), l1(t.nameColumn)),
                   {row.name, dm_.book()}))
        return NameRefusal{info_.duplicateMessage};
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

std::optional<NameRefusal> NameListService::update(const QString& oldName, const NameRow& typed)
{
    const NameListInfo& t = nameListInfo(info_.list);
    NameRow row = typed;
    row.name = NameText::clean(typed.name);
    if (auto refusal = checkName(row.name))
        return refusal;
    const bool renamed = row.name != oldName;
    if (renamed && db_.exists(QStringLiteral("SELECT 1 FROM %1 WHERE %2=? AND BName=? AND ID<>?").arg(l1(t.table), l1(t.nameColumn)),
                              {row.name, dm_.book(), row.id}))
        return NameRefusal{info_.duplicateMessage};
    Transaction tx(db_);
    if (renamed)
        rename(oldName, row.name);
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

void NameListService::rename(const QString& oldName, const QString& newName)
{
    for (const NameReference& r : info_.references) {
        QString sql = QStringLiteral("UPDATE %1 SET %2=? WHERE %2=? AND BName=?").arg(l1(r.table), l1(r.column));
        QVariantList params{newName, oldName, dm_.book()};
        if (r.filterColumn) {
            sql += QStringLiteral(" AND %1=?").arg(l1(r.filterColumn));
            params << QString::fromUtf8(r.filterValue);
        }
        db_.run(sql, params);
    }
}

void NameListService::remove(qint64 id)
{
    const NameListInfo& t = nameListInfo(info_.list);
    Transaction tx(db_);
    db_.run(QStringLiteral("DELETE FROM %1 WHERE ID=? AND BName=?").arg(l1(t.table)), {id, dm_.book()});
    tx.commit();
}

void NameListService::setState(qint64 id, const QString& state)
{
    Transaction tx(db_);
    dm_.myState(info_.list, state, id);
    tx.commit();
}

std::optional<NameRefusal> setPinyinCode(TfrmDM& dm, NameList list, qint64 id, const QString& code)
{
    if (code.isEmpty())
        return NameRefusal{QStringLiteral("拼音码 不能为空！")};
    Transaction tx(dm.db());
    dm.db().run(QStringLiteral("UPDATE %1 SET thePY=? WHERE ID=? AND BName=?").arg(l1(nameListInfo(list).table)),
                {code, id, dm.book()});
    tx.commit();
    return std::nullopt;
}

std::optional<NameRefusal> setUseCount(TfrmDM& dm, NameList list, qint64 id, const QString& countText)
{
    if (countText.isEmpty())
        return NameRefusal{QStringLiteral("记账次数 不能为空！")};
    bool ok = false;
    const int count = countText.toInt(&ok);
    if (!ok || count < 0)
        return NameRefusal{QStringLiteral("记账次数格式错误！请重新录入！")};
    const NameListInfo& t = nameListInfo(list);
    if (!t.hasStateAndCount)
        return std::nullopt;
    Transaction tx(dm.db());
    dm.db().run(QStringLiteral("UPDATE %1 SET theCount=? WHERE ID=? AND BName=?").arg(l1(t.table)), {count, id, dm.book()});
    tx.commit();
    return std::nullopt;
}
