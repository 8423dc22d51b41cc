#include "bookkeeping/entry_service.h"

#include "data/name_text.h"
#include "data/program_state.h"

#include <array>

namespace {

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

// The names as the book stores them: without surrounding blanks.
EntryFields withCleanNames(const EntryFields& typed)
{
    EntryFields f = typed;
    for (QString* name : {&f.category, &f.account, &f.target, &f.member})
        *name = NameText::clean(*name);
    return f;
}

} // namespace

const EntryKindInfo& entryKindInfo(EntryKind kind)
{
    static const std::array<EntryKindInfo, 3> infos{{
        {EntryKind::Income, "TfrmInTable", "TfrmInTable_Q", QStringLiteral("收入"), QStringLiteral("收入查询"),
         QStringLiteral("收入"), "InTable", "IDate", "IName", "AName", nullptr, "IMoney", NameList::Income, +1,
         QStringLiteral("收入日期"), QStringLiteral("收入类别"),
         {QStringLiteral("日期"), QStringLiteral("收入类别"), QStringLiteral("金额"), QStringLiteral("账户名称"),
          QStringLiteral("家庭成员"), QStringLiteral("备注")},
         BookingKind::Income},
        {EntryKind::Expense, "TfrmOutTable", "TfrmOutTable_Q", QStringLiteral("支出"), QStringLiteral("支出查询"),
         QStringLiteral("支出"), "OutTable", "ODate", "OName", "AName", nullptr, "OMoney", NameList::Expense, -1,
         QStringLiteral("支出日期"), QStringLiteral("支出类别"),
         {QStringLiteral("日期"), QStringLiteral("支出类别"), QStringLiteral("金额"), QStringLiteral("账户名称"),
          QStringLiteral("家庭成员"), QStringLiteral("备注")},
         BookingKind::Expense},
        {EntryKind::Transfer, "TfrmChangeT", "TfrmChangeT_Q", QStringLiteral("转账"), QStringLiteral("帐户转账查询"),
         QStringLiteral("账户转帐"), "ChangeT", "CDate", nullptr, "OldN", "NewN", "CMoney", NameList::Account, 0,
         QStringLiteral("转账日期"), QString(),
         {QStringLiteral("转账日期"), QStringLiteral("原账户"), QStringLiteral("到账账户"), QStringLiteral("金额"),
          QStringLiteral("家庭成员"), QStringLiteral("备注")},
         std::nullopt},
    }};
    return infos[static_cast<size_t>(kind)];
}

EntryService::EntryService(TfrmDM& dm, EntryKind kind) : dm_(dm), db_(dm.db()), info_(entryKindInfo(kind)) {}

QString EntryService::listSql(const ListCondition& c) const
{
    const QString date = column(info_.dateColumn), amount = column(info_.amountColumn);
    QString sql = QStringLiteral("SELECT ID, ");
    if (info_.kind == EntryKind::Transfer)
        sql += QStringLiteral("CDate AS 转账日期, OldN AS 原账户, NewN AS 到账账户, CMoney AS 金额");
    else
        sql += QStringLiteral("%1 AS 日期, %2 AS %3, %4 AS 金额, AName AS 账户名称")
                   .arg(date, column(info_.nameColumn), info_.categoryTitle, amount);
    sql += QStringLiteral(", FName AS 家庭成员, Remark AS 备注 FROM %1 WHERE BName=?").arg(column(info_.table)) + c.sql;
    const QString order = dm_.state().EntrySortOrder.trimmed();
    if (order == QLatin1String("2"))
        sql += QStringLiteral(" ORDER BY %1, ID").arg(date);
    else if (order == QLatin1String("3"))
        sql += QStringLiteral(" ORDER BY ID DESC");
    else if (order == QLatin1String("4"))
        sql += QStringLiteral(" ORDER BY %1 DESC, ID DESC").arg(date);
    else
        sql += QStringLiteral(" ORDER BY ID");
    return sql;
}

QVariantList EntryService::listParams(const ListCondition& c) const
{
    return QVariantList{dm_.book()} + c.params;
}

EntryService::Summary EntryService::summary(const ListCondition& c) const
{
    QSqlQuery& q = db_.run(QStringLiteral("SELECT count(*), COALESCE(sum(%1),0) FROM %2 WHERE BName=?")
                               .arg(column(info_.amountColumn), column(info_.table)) + c.sql,
                           listParams(c));
    Summary s;
    if (q.next())
        s = {q.value(0).toLongLong(), Money::fromCents(q.value(1).toLongLong())};
    q.finish();
    return s;
}

ListCondition EntryService::thisMonth(QDate today) const
{
    const auto [from, to] = monthRange(today);
    ListCondition c;
    c.add(QStringLiteral(" AND %1>=? AND %1<?").arg(column(info_.dateColumn)), {from, to});
    return c;
}

ListCondition EntryService::history(QDate today) const
{
    ListCondition c;
    c.add(QStringLiteral(" AND %1<?").arg(column(info_.dateColumn)), {monthRange(today).first});
    return c;
}

ListCondition EntryService::openingCondition(QDate today) const
{
    const ProgramState& s = dm_.state();
    const bool onlyThisMonth = info_.kind == EntryKind::Income    ? s.OnlyThisMonthIncome
                               : info_.kind == EntryKind::Expense ? s.OnlyThisMonthExpense
                                                                  : s.OnlyThisMonthTransfers;
    return onlyThisMonth ? thisMonth(today) : ListCondition{};
}

ListCondition EntryService::filter(const EntryFilter& f) const
{
    ListCondition c;
    if (f.dates)
        c.add(QStringLiteral(" AND %1 BETWEEN ? AND ?").arg(column(info_.dateColumn)),
              {f.dates->first.toString(kDateFormat), f.dates->second.toString(kDateFormat)});
    if (f.category && info_.nameColumn)
        c.add(QStringLiteral(" AND %1=?").arg(column(info_.nameColumn)), {*f.category});
    if (f.account)
        c.add(QStringLiteral(" AND %1=?").arg(column(info_.accountColumn)), {*f.account});
    if (f.member)
        c.add(QStringLiteral(" AND FName=?"), {*f.member});
    if (f.remark)
        c.add(QStringLiteral(" AND Remark LIKE ? ESCAPE '\\'"), {likeContainsPattern(*f.remark)});
    return c;
}

std::optional<EntryRecord> EntryService::record(qint64 id) const
{
    const QString sql = QStringLiteral("SELECT %1, %2, %3, %4, FName, Remark, %5 FROM %6 WHERE ID=? AND BName=?")
                            .arg(column(info_.dateColumn), info_.nameColumn ? column(info_.nameColumn) : QStringLiteral("''"),
                                 column(info_.accountColumn),
                                 info_.targetColumn ? column(info_.targetColumn) : QStringLiteral("''"),
                                 column(info_.amountColumn), column(info_.table));
    QSqlQuery& q = db_.run(sql, {id, dm_.book()});
    std::optional<EntryRecord> r;
    if (q.next())
        r = EntryRecord{id, q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                        q.value(4).toString(), q.value(5).toString(), Money::fromCents(q.value(6).toLongLong())};
    q.finish();
    return r;
}

std::optional<EntryRefusal> EntryService::validate(const EntryFields& f, bool editing, Money* amount) const
{
    const bool transfer = info_.kind == EntryKind::Transfer;
    // The expense edit and the transfer say "金额 不能为空", the others "金额不能为空".
    const QString amountEmpty = transfer || (editing && info_.kind == EntryKind::Expense)
                                    ? QStringLiteral("金额 不能为空！请重新录入！")
                                    : QStringLiteral("金额不能为空！请重新录入！");
    std::optional<Money> parsed;
    auto checkAmount = [&]() -> std::optional<EntryRefusal> {
        if (f.amount.isEmpty())
            return EntryRefusal{amountEmpty, EntryRefusal::Amount};
        parsed = Money::parse(f.amount);
        if (!parsed)
            return EntryRefusal{moneyFormatError(QStringLiteral("金额")), EntryRefusal::Amount};
        return std::nullopt;
    };
    if (!QDate::fromString(f.date, kDateFormat).isValid())
        return EntryRefusal{QStringLiteral("请选择 ") + info_.dateLabel + QStringLiteral("！"), EntryRefusal::Date};
    if (transfer) {
        if (f.account.isEmpty())
            return EntryRefusal{QStringLiteral("请选择 原账户！"), EntryRefusal::Account};
        if (f.target.isEmpty())
            return EntryRefusal{QStringLiteral("请选择 到账账户！"), EntryRefusal::Target};
        // Account names compare without letter case, as the book stores them.
        if (f.account.compare(f.target, Qt::CaseInsensitive) == 0)
            return EntryRefusal{QStringLiteral("到账账户 不能与 原账户 一样！请重新选择！"), EntryRefusal::Target};
        if (auto r = checkAmount())
            return r;
    } else {
        if (f.category.isEmpty())
            return EntryRefusal{QStringLiteral("请选择 ") + info_.categoryTitle + QStringLiteral("！"), EntryRefusal::Category};
        if (auto r = checkAmount())
            return r;
        if (f.account.isEmpty())
            return EntryRefusal{QStringLiteral("请选择 账户名称！"), EntryRefusal::Account};
    }
    if (f.member.isEmpty())
        return EntryRefusal{QStringLiteral("请选择 家庭成员！"), EntryRefusal::Member};
    const std::pair<const QString*, EntryRefusal> names[] = {
        {&f.category, {NameText::tooLongMessage(info_.categoryTitle), EntryRefusal::Category}},
        {&f.account, {NameText::tooLongMessage(transfer ? QStringLiteral("原账户") : QStringLiteral("账户名称")), EntryRefusal::Account}},
        {&f.target, {NameText::tooLongMessage(QStringLiteral("到账账户")), EntryRefusal::Target}},
        {&f.member, {NameText::tooLongMessage(QStringLiteral("家庭成员")), EntryRefusal::Member}},
    };
    for (const auto& [name, refusal] : names)
        if (NameText::tooLong(*name))
            return refusal;
    *amount = *parsed;
    return std::nullopt;
}

void EntryService::ensureNames(const EntryFields& f)
{
    if (info_.kind == EntryKind::Transfer) {
        dm_.NewFamily(f.member);
        dm_.NewAccount(f.target, f.member);
        dm_.NewAccount(f.account, f.member);
    } else {
        dm_.mySaveNew(info_.categoryList, f.category);
        dm_.NewFamily(f.member);
        dm_.NewAccount(f.account, f.member);
    }
}

void EntryService::move(const EntryRecord& r, int sense, const QString& event)
{
    const QString table = column(info_.table);
    // The amount goes in on one side and out on the other, as stored (also when negative).
    auto journal = [&](const QString& account, bool incoming, const QString& type) {
        if (incoming)
            dm_.AccountUp(r.amount, account);
        else
            dm_.AccountDown(r.amount, account);
        dm_.List_Add({r.date, type, r.remark, incoming ? r.amount : Money(), incoming ? Money() : r.amount, account, r.member,
                      table, r.id, event});
    };
    if (info_.kind == EntryKind::Transfer) {
        // The source's row first.
        journal(r.account, sense < 0, QStringLiteral("转账"));
        journal(r.target, sense > 0, QStringLiteral("转账"));
    } else {
        journal(r.account, info_.direction * sense > 0, r.category);
    }
}

std::optional<EntryRefusal> EntryService::add(const EntryFields& typed, qint64* newId, QString* warning)
{
    const EntryFields input = withCleanNames(typed);
    Money amount;
    if (auto refusal = validate(input, false, &amount))
        return refusal;
    EntryFields f = input;
    if (info_.kind == EntryKind::Transfer)
        f.remark = f.remark + u' ' + f.account + QStringLiteral("->") + f.target;

    Transaction tx(db_);
    ensureNames(f);
    if (info_.kind != EntryKind::Transfer) {
        dm_.myCountUp(info_.categoryList, f.category);
        dm_.myCountUp(NameList::Account, f.account);
    }
    if (info_.kind == EntryKind::Transfer)
        db_.run(QStringLiteral("INSERT INTO ChangeT(BName,OldN,NewN,CMoney,CDate,FName,Remark) VALUES(?,?,?,?,?,?,?)"),
                {dm_.book(), f.account, f.target, amount.cents(), f.date, f.member, f.remark});
    else
        db_.run(QStringLiteral("INSERT INTO %1(BName,%2,%3,%4,AName,FName,Remark) VALUES(?,?,?,?,?,?,?)")
                    .arg(column(info_.table), column(info_.dateColumn), column(info_.nameColumn), column(info_.amountColumn)),
                {dm_.book(), f.date, f.category, amount.cents(), f.account, f.member, f.remark});
    const qint64 id = dm_.myRetID();
    move({id, f.date, f.category, f.account, f.target, f.member, f.remark, amount}, +1, QStringLiteral("新增"));
    tx.commit();

    if (newId)
        *newId = id;
    if (warning)
        *warning = monthLimitWarning(f);
    return std::nullopt;
}

QString EntryService::monthLimitWarning(const EntryFields& f) const
{
    if (info_.kind != EntryKind::Expense)
        return {};
    const QVariant limit = db_.scalar(QStringLiteral("SELECT theMC FROM OutD WHERE OName=? AND BName=?"), {f.category, dm_.book()});
    if (!limit.isValid() || limit.toLongLong() <= 0)
        return {};
    const QDate day = QDate::fromString(f.date, kDateFormat);
    const auto [from, to] = monthRange(day);
    const qint64 spent = db_.scalar(QStringLiteral("SELECT COALESCE(sum(OMoney),0) FROM OutTable WHERE BName=? AND ODate>=? AND ODate<? AND OName=?"),
                                    {dm_.book(), from, to, f.category}).toLongLong();
    if (spent <= limit.toLongLong())
        return {};
    return day.toString(QStringLiteral("yyyy-MM")) + u' ' + f.category + QStringLiteral(" 已超月上限！");
}

std::optional<EntryRefusal> EntryService::edit(qint64 id, const EntryFields& typed)
{
    const EntryFields f = withCleanNames(typed);
    Money amount;
    if (auto refusal = validate(f, true, &amount))
        return refusal;
    const auto old = record(id);
    if (!old)
        return std::nullopt;

    Transaction tx(db_);
    ensureNames(f);
    move(*old, -1, QStringLiteral("恢复"));
    if (info_.kind == EntryKind::Transfer)
        db_.run(QStringLiteral("UPDATE ChangeT SET OldN=?, NewN=?, CMoney=?, CDate=?, FName=?, Remark=? WHERE ID=? AND BName=?"),
                {f.account, f.target, amount.cents(), f.date, f.member, f.remark, id, dm_.book()});
    else
        db_.run(QStringLiteral("UPDATE %1 SET %2=?, %3=?, %4=?, AName=?, FName=?, Remark=? WHERE ID=? AND BName=?")
                    .arg(column(info_.table), column(info_.dateColumn), column(info_.nameColumn), column(info_.amountColumn)),
                {f.date, f.category, amount.cents(), f.account, f.member, f.remark, id, dm_.book()});
    move({id, f.date, f.category, f.account, f.target, f.member, f.remark, amount}, +1, QStringLiteral("修改"));
    tx.commit();
    return std::nullopt;
}

void EntryService::remove(qint64 id)
{
    const auto r = record(id);
    if (!r)
        return;
    Transaction tx(db_);
    move(*r, -1, QStringLiteral("删除"));
    db_.run(QStringLiteral("DELETE FROM %1 WHERE ID=? AND BName=?").arg(column(info_.table)), {id, dm_.book()});
    tx.commit();
}

int EntryService::removeAll(const ListCondition& c)
{
    QList<qint64> ids;
    QSqlQuery& q = db_.run(listSql(c), listParams(c));
    while (q.next())
        ids << q.value(0).toLongLong();
    q.finish();
    Transaction tx(db_);
    for (qint64 id : ids) {
        const auto r = record(id);
        move(*r, -1, QStringLiteral("删除"));
        db_.run(QStringLiteral("DELETE FROM %1 WHERE ID=? AND BName=?").arg(column(info_.table)), {id, dm_.book()});
    }
    tx.commit();
    return int(ids.size());
}
