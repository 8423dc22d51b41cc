/*
 * Validates a typed change field by field and returns the first Refusal. It then reads the parent
 * record's outstanding amount, writes a signed change row and passes the same signed amount both
 * to the parent record and to the account balance, all in one transaction. The kind's
 * EntryKindInfo gives the parent table and columns. Its AmountChanges gives the change table, its
 * key, date and amount columns and the journal words.
 */
#include "bookkeeping/amount_change_service.h"

#include "data/common_messages.h"

namespace {

// Turns the Latin-1 table and column names of the kind tables into QString for building
// statements.
QString l1(const char* s) { return QString::fromLatin1(s); }

} // namespace

AmountChangeService::AmountChangeService(TfrmDM& dm, EntryKind kind)
    : dm_(dm), db_(dm.db()), info_(entryKindInfo(kind))
{
    // Only kinds with a change table may be used here, since changes() dereferences info_.changes.
    Q_ASSERT(info_.changes);
}

ListQuery AmountChangeService::listQuery(qint64 recordId) const
{
    const AmountChanges& c = changes();
    // The rows of this record in the current book, date and then ID descending, so the ID orders
    // changes made on the same day.
    return {{QStringLiteral("ID"), l1(c.dateColumn) + QStringLiteral(" AS 日期"), l1(c.amountColumn) + QStringLiteral(" AS 增减金额"),
             QStringLiteral("AName AS 账户名称"), QStringLiteral("FName AS 家庭成员"), QStringLiteral("Remark AS 备注")},
            l1(c.table),
            l1(c.keyColumn) + QStringLiteral("=? AND BName=?"),
            {recordId, dm_.book()},
            {{l1(c.dateColumn), QString(), true}, {QStringLiteral("ID"), QString(), true}}};
}

std::optional<Refusal> AmountChangeService::change(qint64 recordId, bool increase, const ChangeFields& f, qint64* newId)
{
    const AmountChanges& c = changes();
    // The checks run in a fixed order and stop at the first failure; the Refusal names the field
    // to return to.
    if (f.account.isEmpty())
        return Refusal{QStringLiteral("账户名称 不能为空！请选择 账户名称！"), InputField::Account};
    if (f.amount.trimmed().isEmpty())
        return Refusal{QStringLiteral("金额 不能为空！请录入 金额！"), InputField::Amount};
    const std::optional<Money> amount = Money::parse(f.amount.trimmed(), false);
    if (!amount)
        return Refusal{moneyFormatError(QStringLiteral("金额"), f.amount), InputField::Amount};
    // Zero and negative amounts are refused; the sign comes only from increase, never from the
    // typed text.
    if (*amount <= Money())
        return Refusal{QStringLiteral("金额 不能小于或等于零！"), InputField::Amount};
    if (f.member.isEmpty())
        return Refusal{QStringLiteral("家庭成员 不能为空！") + pickMemberMessage(), InputField::Member};
    if (auto refusal = remarkTooLong(info_, f.remark))
        return refusal;
    if (!QDate::fromString(f.date, QStringLiteral("yyyy-MM-dd")).isValid())
        return Refusal{pickDateMessage(), InputField::Date};

    Transaction tx(db_);
    const QString amountColumn = info_.column(EntryRole::Amount);
    // The outstanding amount is read inside the transaction; no row means the record was deleted
    // or belongs to another book.
    const QVariant outstanding = db_.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE ID=? AND BName=?").arg(amountColumn, l1(info_.table)),
                                            {recordId, dm_.book()});
    if (!outstanding.isValid())
        return Refusal{kRecordGone};
    // Taking exactly what is outstanding is allowed: with 30000 cents outstanding, a decrease of
    // 300.00 passes and one of 300.01 is refused. Increases have no upper bound here.
    if (!increase && *amount > Money::fromCents(outstanding.toLongLong()))
        return Refusal{QStringLiteral("金额 不能大于") + info_.field(EntryRole::Amount)->title + QStringLiteral("！"),
                       InputField::Amount};

    dm_.NewFamily(f.member);
    dm_.NewAccount(f.account, f.member);
    // Example: a decrease of 50.00 is stored as -5000 cents, so a record's change rows add up to
    // its net change.
    const Money signedAmount = increase ? *amount : -*amount;
    // Only a decrease of a kind with trimsDecreaseRemark stores the trimmed remark; an increase
    // keeps it as typed.
    const QString remark = !increase && c.trimsDecreaseRemark ? f.remark.trimmed() : f.remark;
    db_.run(QStringLiteral("INSERT INTO %1(%2, %3, %4, AName, FName, Remark, BName) VALUES(?,?,?,?,?,?,?)")
                .arg(l1(c.table), l1(c.keyColumn), l1(c.dateColumn), l1(c.amountColumn)),
            {recordId, f.date, signedAmount.cents(), f.account, f.member, remark, dm_.book()});
    // The ID of the new change row becomes the journal row's key, together with the change table's
    // name.
    const qint64 changeId = dm_.myRetID();
    dm_.addToAmount(info_.table, info_.field(EntryRole::Amount)->column, recordId, signedAmount,
                    info_.field(EntryRole::Amount)->title);
    // An increase moves the account as the record did; a decrease the other way.
    dm_.moveBalance(f.account, *amount, info_.sides.front().direction * (increase ? 1 : -1),
                    {.date = f.date, .type = increase ? c.increaseWord : c.decreaseWord, .remark = remark, .member = f.member,
                     .table = l1(c.table), .rowKey = changeId, .event = JournalEvent::New});
    // newId is written only after the commit, so a caller never receives the ID of an uncommitted
    // change.
    tx.commit();
    if (newId)
        *newId = changeId;
    return std::nullopt;
}
