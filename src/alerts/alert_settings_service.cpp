/*
 * Reads and writes the UWarn rows of the current book, and every query also filters by BName, so
 * an ID from another book neither loads nor changes anything. Adding and updating validate the
 * typed amount and hint through one shared check. A failed check comes back as a Refusal naming
 * the field to focus. Each write runs in a Transaction whose commit is the last step.
 */
#include "alerts/alert_settings_service.h"

#include "data/common_messages.h"

namespace {

const QString kAmountField = QStringLiteral("提醒金额");

// The amount and the hint of an alert; adding and changing word a blank hint
// apart (`blankHint`).
std::optional<Refusal> checkAmountAndHint(const QString& typed, const QString& hint, const QString& blankHint, Money* amount)
{
    // Checks run in this order: amount empty, amount format, hint empty. Only the first problem is
    // reported, and amount is written only when all pass.
    if (typed.trimmed().isEmpty())
        return Refusal{QStringLiteral("提醒金额 不能为空！请重新录入！"), InputField::Amount};
    const std::optional<Money> parsed = Money::parse(typed.trimmed(), false);
    if (!parsed)
        return Refusal{moneyFormatError(kAmountField, typed), InputField::Amount};
    if (hint.trimmed().isEmpty())
        return Refusal{blankHint, InputField::Remark};
    *amount = *parsed;
    return std::nullopt;
}

} // namespace

AlertSettingsService::AlertSettingsService(TfrmDM& dm) : dm_(dm), db_(dm.db()) {}

ListQuery AlertSettingsService::listQuery() const
{
    return {{QStringLiteral("theType AS 提醒类别"), QStringLiteral("FName AS 家庭成员"), QStringLiteral("WMoney AS 提醒金额"),
             QStringLiteral("Remark AS 提醒提示"), QStringLiteral("BName AS 账薄名称"), QStringLiteral("theState AS 状态"),
             QStringLiteral("ID")},
            QStringLiteral("UWarn"),
            QStringLiteral("BName=?"),
            {dm_.book()},
            {{QStringLiteral("theType"), QStringLiteral("GBK"), false},
             {QStringLiteral("FName"), QStringLiteral("GBK"), false},
             {QStringLiteral("ID"), QString(), false}}};
}

std::optional<AlertSetting> AlertSettingsService::setting(qint64 id) const
{
    QSqlQuery& q = db_.run(QStringLiteral("SELECT theType, FName, WMoney, Remark, theState FROM UWarn WHERE ID=? AND BName=?"),
                           {id, dm_.book()});
    // Stays empty when no row has this ID in the current book, for example one deleted meanwhile
    // or one belonging to another book.
    std::optional<AlertSetting> s;
    if (q.next())
        s = AlertSetting{id, q.value(0).toString(), q.value(1).toString(), Money::fromCents(q.value(2).toLongLong()),
                         q.value(3).toString().trimmed(), q.value(4).toString()};
    q.finish();
    return s;
}

std::optional<Refusal> AlertSettingsService::add(const QString& kind, const QString& member, const QString& amount,
                                                      const QString& hint, qint64* newId)
{
    // The member is checked before the amount, so a blank form reports the member first.
    if (member.trimmed().isEmpty())
        return Refusal{pickMemberMessage(), InputField::Member};
    Money value;
    if (auto refusal = checkAmountAndHint(amount, hint, QStringLiteral("提醒提示  不能为空！请重新录入！"), &value))
        return refusal;
    // The duplicate check and the insert share one transaction, so the member and kind pair is
    // tested and written together. Returning the refusal leaves tx without a commit.
    Transaction tx(db_);
    if (db_.exists(QStringLiteral("SELECT 1 FROM UWarn WHERE FName=? AND BName=? AND theType=?"),
                   {member.trimmed(), dm_.book(), kind}))
        return Refusal{QStringLiteral("提醒 添加重复！"), InputField::Member};
    db_.run(QStringLiteral("INSERT INTO UWarn(theType, FName, WMoney, Remark, BName, theState) VALUES(?,?,?,?,?,?)"),
            {kind, member.trimmed(), value.cents(), hint.trimmed(), dm_.book(), kStateOn});
    // Read before commit, inside the same transaction as the insert.
    const qint64 id = dm_.myRetID();
    tx.commit();
    if (newId)
        *newId = id;
    return std::nullopt;
}

std::optional<Refusal> AlertSettingsService::update(qint64 id, const QString& amount, const QString& hint)
{
    Money value;
    if (auto refusal = checkAmountAndHint(amount, hint, QStringLiteral("提醒提示 不能为空！请重新录入！"), &value))
        return refusal;
    Transaction tx(db_);
    // Kind and member are not touched, so the one-alert-per-member-and-kind rule checked in add
    // still holds after an update.
    db_.run(QStringLiteral("UPDATE UWarn SET WMoney=?, Remark=? WHERE ID=? AND BName=?"),
            {value.cents(), hint.trimmed(), id, dm_.book()});
    tx.commit();
    return std::nullopt;
}

void AlertSettingsService::setState(qint64 id, const QString& state)
{
    Transaction tx(db_);
    // The state is written as given; this window's callers pass kStateOn or kStateOff.
    db_.run(QStringLiteral("UPDATE UWarn SET theState=? WHERE ID=? AND BName=?"), {state, id, dm_.book()});
    tx.commit();
}

void AlertSettingsService::remove(qint64 id)
{
    Transaction tx(db_);
    db_.run(QStringLiteral("DELETE FROM UWarn WHERE ID=? AND BName=?"), {id, dm_.book()});
    tx.commit();
}
