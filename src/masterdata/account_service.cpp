/*
 * Holds the validation and SQL for accounts in the current book; every query filters on BName
 * equal to dm_.book(). Two ListQuery builders describe the account grid and the wizard grid. add,
 * update, adjust, remove and setState each run inside a Transaction, and commit is reached only on
 * success. Refusals come back as a Refusal that names the field to focus. Balances are never
 * written directly: add and adjust go through dm_.moveBalance, which receives a journal
 * description along with the amount.
 */
#include "masterdata/account_service.h"

#include "data/common_messages.h"
#include "data/program_state.h"
#include "data/name_text.h"
#include "data/pinyin.h"
#include "data/text_limits.h"

AccountService::AccountService(TfrmDM& dm) : dm_(dm), db_(dm.db()) {}

ListQuery AccountService::listQuery() const
{
    // The SQL aliases become the grid's column captions, and ID comes last. Rows are sorted on
    // AName using the user's ListSortOrder setting.
    return {{QStringLiteral("theType AS 账户分类"), QStringLiteral("FName AS 家庭成员"), QStringLiteral("AName AS 账户名称"),
             QStringLiteral("thePY AS 拼音码"), QStringLiteral("AMoney AS 账户余额"), QStringLiteral("Remark AS 备注"),
             QStringLiteral("theState AS 状态"), QStringLiteral("theCount AS 记账次数"), QStringLiteral("ID")},
            QStringLiteral("SAccount"),
            QStringLiteral("BName=?"),
            {dm_.book()},
            listOrder(QStringLiteral("AName"), true, dm_.state().ListSortOrder)};
}

ListQuery AccountService::wizardListQuery() const
{
    return {{QStringLiteral("theType AS 账户分类"), QStringLiteral("FName AS 家庭成员"), QStringLiteral("AName AS 账户名称"),
             QStringLiteral("AMoney AS 初始金额"), QStringLiteral("Remark AS 备注"), QStringLiteral("ID")},
            QStringLiteral("SAccount"),
            QStringLiteral("BName=?"),
            {dm_.book()},
            {{QStringLiteral("ID"), QString(), false}}};
}

namespace {

QString duplicateAccountMessage() { return QStringLiteral("账户名称添加重复！"); }

// The checks a new and a changed account share, in their order.
std::optional<Refusal> checkTypeMemberName(const AccountRow& row)
{
    // The first failing check wins. For example, a row with both an empty type and an empty name
    // is refused only for the type.
    if (row.type.isEmpty())
        return Refusal{QStringLiteral("请选择 账户分类！"), InputField::Type};
    if (row.member.isEmpty())
        return Refusal{pickMemberMessage(), InputField::Member};
    if (row.name.isEmpty())
        return Refusal{QStringLiteral("账户名称不能为空！请重新录入！"), InputField::Name};
    if (NameText::tooLong(row.name))
        return Refusal{NameText::tooLongMessage(QStringLiteral("账户名称")), InputField::Name};
    if (tooManyBytes(row.remark, kRemarkBytes))
        return Refusal{tooLongMessage(QStringLiteral("备注"), kRemarkBytes), InputField::Remark};
    return std::nullopt;
}

} // namespace

std::optional<Refusal> AccountService::add(const AccountRow& typed, const QString& balanceCaption)
{
    AccountRow row = typed;
    // The name is cleaned before the checks and before the duplicate lookup, so the stored name
    // and the compared name are both the cleaned one.
    row.name = NameText::clean(typed.name);
    if (auto refusal = checkTypeMemberName(row))
        return refusal;
    // An empty balance and an unparsable balance get separate messages. Both use the caller's
    // caption, so the message names the field as the caller's screen labels it.
    if (row.balance.isEmpty())
        return Refusal{balanceCaption + QStringLiteral("不能为空！请重新录入！"), InputField::Balance};
    const auto balance = Money::parse(row.balance);
    if (!balance)
        return Refusal{moneyFormatError(balanceCaption, row.balance), InputField::Balance};
    // Names only have to be unique within the same book.
    if (db_.exists(QStringLiteral("SELECT 1 FROM SAccount WHERE AName=? AND BName=?"), {row.name, dm_.book()}))
        return Refusal{duplicateAccountMessage(), InputField::Name};

    Transaction tx(db_);
    // The opening balance comes in as every other move does, with its journal row.
    db_.run(QStringLiteral("INSERT INTO SAccount(AName,BName,thePY,theState,Remark,AMoney,theType,FName) VALUES(?,?,?,?,?,0,?,?)"),
            {row.name, dm_.book(), PinyinInitials(row.name), kStateOn, row.remark, row.type, row.member});
    // The row is inserted with AMoney 0, and moveBalance then adds the opening amount with
    // direction +1. The new row's id, read right after the insert, is passed to accountOpening
    // along with the date, remark and member.
    const qint64 id = dm_.myRetID();
    dm_.moveBalance(row.name, *balance, +1, accountOpening(dm_.state().TodayText, row.remark, row.member, id));
    tx.commit();
    return std::nullopt;
}

std::optional<Refusal> AccountService::update(const QString& oldName, const AccountRow& typed)
{
    AccountRow row = typed;
    row.name = NameText::clean(typed.name);
    if (auto refusal = checkTypeMemberName(row))
        return refusal;
    // Duplicates are checked only on a rename, and the row's own ID is excluded from the check.
    const bool renamed = row.name != oldName;
    if (renamed && db_.exists(QStringLiteral("SELECT 1 FROM SAccount WHERE AName=? AND BName=? AND ID<>?"),
                              {row.name, dm_.book(), row.id}))
        return Refusal{duplicateAccountMessage(), InputField::Name};

    Transaction tx(db_);
    if (renamed) {
        // The rename runs before the row update, inside the same transaction.
        dm_.renameName(NameList::Account, oldName, row.name);
    }
    db_.run(QStringLiteral("UPDATE SAccount SET theType=?, FName=?, AName=?, Remark=?, thePY=? WHERE ID=? AND BName=?"),
            {row.type, row.member, row.name, row.remark, PinyinInitials(row.name), row.id, dm_.book()});
    tx.commit();
    return std::nullopt;
}

std::optional<Refusal> AccountService::adjust(qint64 id, const QString& actualText)
{
    if (actualText.isEmpty())
        return Refusal{QStringLiteral("实际余额 不能为空！请重新录入！"), InputField::Amount};
    const auto actual = Money::parse(actualText);
    if (!actual)
        return Refusal{moneyFormatError(QStringLiteral("实际余额"), actualText), InputField::Amount};
    // The balance is read inside the action, so a change made meanwhile is not undone.
    Transaction tx(db_);
    QSqlQuery& q = db_.run(QStringLiteral("SELECT AName, FName, AMoney FROM SAccount WHERE ID=? AND BName=?"), {id, dm_.book()});
    if (!q.next()) {
        // The query is finished before returning, so it does not stay active.
        q.finish();
        return Refusal{QStringLiteral("该账户已不存在，可能已被删除！"), InputField::None};
    }
    const QString name = q.value(0).toString(), member = q.value(1).toString();
    // AMoney is stored as whole cents.
    const Money balance = Money::fromCents(q.value(2).toLongLong());
    q.finish();
    // Compared as amounts: "100" and "100.00" are the same balance.
    if (*actual == balance)
        return Refusal{QStringLiteral("实际余额 不能等于 账户余额！请重新录入！"), InputField::Amount};

    // Example: a stored balance of 150.00 and an actual of 100.00 give a difference of -50.00, so
    // 50.00 is moved with direction -1. An actual of 200.00 moves 50.00 with direction +1.
    // checkedSub returns nullopt when the difference is out of range.
    const std::optional<Money> moved = Money::checkedSub(*actual, balance);
    if (!moved)
        return Refusal{balanceOutOfRangeMessage(name), InputField::Amount};
    const Money difference = *moved;
    // moveBalance always receives a positive amount, and the direction carries the sign.
    const bool up = difference > Money();
    dm_.moveBalance(name, up ? difference : -difference, up ? +1 : -1,
                    {.date = dm_.state().TodayText, .type = QStringLiteral("调账"), .remark = QStringLiteral("调整账户余额"),
                     .member = member, .table = QStringLiteral("SAccount"), .rowKey = id, .event = JournalEvent::New});
    tx.commit();
    return std::nullopt;
}

std::optional<Refusal> AccountService::remove(qint64 id, bool requireZero)
{
    // The zero-balance check runs inside the same transaction as the delete. When requireZero is
    // false, the check is skipped entirely.
    Transaction tx(db_);
    if (requireZero)
        if (std::optional<Refusal> refused = removalRefused(id))
            return refused;
    db_.run(QStringLiteral("DELETE FROM SAccount WHERE ID=? AND BName=?"), {id, dm_.book()});
    tx.commit();
    return std::nullopt;
}

std::optional<Refusal> AccountService::removalRefused(qint64 id) const
{
    const QVariant balance = db_.scalar(QStringLiteral("SELECT AMoney FROM SAccount WHERE ID=? AND BName=?"), {id, dm_.book()});
    // A missing row gives an invalid QVariant, which is not refused, so the delete then simply
    // matches nothing.
    if (balance.isValid() && balance.toLongLong() != 0)
        return Refusal{QStringLiteral("账户余额不为零，不能删除；若要删除，请将该账户余额转账到其它账户后删除！"),
                              InputField::None};
    return std::nullopt;
}

void AccountService::setState(qint64 id, const QString& state)
{
    Transaction tx(db_);
    dm_.myState(NameList::Account, state, id);
    tx.commit();
}
