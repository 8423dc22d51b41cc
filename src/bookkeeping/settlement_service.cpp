/*
 * Pays down a debt, claim or investment record through child rows, undoes such a payment, and
 * writes off a claim. All of this is driven by the kind's Settlement descriptor. settle validates
 * the typed text first, then opens a Transaction, re-reads the parent record inside it and refuses
 * before any write when the amounts do not fit. Within the same transaction it inserts the child
 * row, adjusts the parent's outstanding and settled sums, writes journal rows through
 * TfrmDM::moveBalance and books any gain or loss as an income or expense record. remove reverses
 * each of these, dated today. In settle, remove and writeOff, commit is the last step.
 */
#include "bookkeeping/settlement_service.h"

#include "data/common_messages.h"
#include "data/program_state.h"

namespace {

// Descriptor table and column names are Latin-1 C strings.
QString l1(const char* s) { return QString::fromLatin1(s); }

} // namespace

SettlementService::SettlementService(TfrmDM& dm, EntryKind kind)
    : dm_(dm), db_(dm.db()), info_(entryKindInfo(kind))
{
    // settlement() dereferences this pointer without checking, so every kind used here must have a
    // descriptor.
    Q_ASSERT(info_.settlement);
}

ListQuery SettlementService::recordsQuery(qint64 recordId) const
{
    const Settlement& s = settlement();
    // ID comes first with no alias, so the model can address rows by key. The other columns are
    // aliased to the titles the dialog uses for money columns and widths.
    QStringList columns{QStringLiteral("ID"), l1(s.childDateColumn) + QStringLiteral(" AS ") + s.recordsDateTitle,
                        l1(s.childAmountColumn) + QStringLiteral(" AS ") + s.amountTitle};
    if (s.hasGain)
        columns << l1(s.childGainColumn) + QStringLiteral(" AS ") + s.gainTitle;
    columns << QStringLiteral("AName AS 账户名称") << QStringLiteral("FName AS 家庭成员") << QStringLiteral("Remark AS 备注");
    // Rows are filtered by the parent key and the current book, and sorted by child date, then ID,
    // which orders rows of the same day.
    return {columns, l1(s.childTable), l1(s.keyColumn) + QStringLiteral("=? AND BName=?"), {recordId, dm_.book()},
            {{l1(s.childDateColumn), QString(), true}, {QStringLiteral("ID"), QString(), true}}};
}

QString SettlementService::today() const
{
    // The program state's today text is used when set; otherwise the system date is used in the
    // same format.
    const QString& t = dm_.state().TodayText;
    return t.isEmpty() ? QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) : t;
}

void SettlementService::journal(const QString& date, const QString& word, Money amount, int direction,
                                const QString& account, const QString& member, const QString& remark, qint64 childId,
                                JournalEvent event)
{
    // childId and the child table let the journal row point back to the child row that caused it.
    dm_.moveBalance(account, amount, direction,
                    {.date = date, .type = word, .remark = remark, .member = member, .table = l1(settlement().childTable),
                     .rowKey = childId, .event = event});
}

void SettlementService::bookResult(EntryKind kind, const QString& date, const QString& category, Money amount,
                                   const QString& account, const QString& member, const QString& remark)
{
    const EntryKindInfo& k = entryKindInfo(kind);
    // Columns come from the target kind's role mapping, so one insert serves both the gain kind
    // and the loss kind. The amount is stored in cents.
    db_.run(QStringLiteral("INSERT INTO %1(BName, %2, %3, %4, %5, %6, %7) VALUES(?,?,?,?,?,?,?)")
                .arg(l1(k.table), k.column(EntryRole::Date), k.column(EntryRole::Category), k.column(EntryRole::Amount),
                     k.column(EntryRole::Account), k.column(EntryRole::Member), k.column(EntryRole::Remark)),
            {dm_.book(), date, category, amount.cents(), account, member, remark});
}

void SettlementService::moveAmounts(qint64 recordId, Money outstanding, Money settled)
{
    const Settlement& s = settlement();
    // Both values are added, so callers pass signed deltas. For example, settling 300 with no gain
    // passes outstanding −300 and settled +300.
    dm_.addToAmount(info_.table, s.outstandingColumn, recordId, outstanding, info_.field(EntryRole::Amount)->title);
    dm_.addToAmount(info_.table, s.settledColumn, recordId, settled, s.settledTitle);
}

QString settledMeanwhileMessage(Money outstandingNow)
{
    return QStringLiteral("这条记录刚刚已被其他用户修改（例如在另一台电脑上已经还款），现在的余额是 %1。本次没有保存，请重新录入。")
        .arg(outstandingNow.toDisplay());
}

std::optional<Refusal> SettlementService::settle(qint64 recordId, const SettlementFields& f, qint64* newId)
{
    const Settlement& s = settlement();
    // Validation order: blank amount, amount format, gain format, date, remark. All of these come
    // before the transaction opens.
    if (f.amount.trimmed().isEmpty())
        return Refusal{s.emptyMessage, InputField::Amount};
    const std::optional<Money> amount = Money::parse(f.amount.trimmed());
    if (!amount)
        return Refusal{moneyFormatError(s.amountTitle, f.amount), InputField::Amount};
    Money gain;
    // The gain is read only for kinds that have one, and a blank gain counts as zero.
    if (s.hasGain && !f.gain.trimmed().isEmpty()) {
        const std::optional<Money> g = Money::parse(f.gain.trimmed());
        if (!g)
            return Refusal{moneyFormatError(s.gainTitle, f.gain), InputField::Value};
        gain = *g;
    }
    if (!QDate::fromString(f.date, QStringLiteral("yyyy-MM-dd")).isValid())
        return Refusal{pickDateMessage(), InputField::Date};
    if (auto refusal = remarkTooLong(info_, f.remark))
        return refusal;

    Transaction tx(db_);
    const QString outstandingColumn = l1(s.outstandingColumn);
    QSqlQuery& q = db_.run(QStringLiteral("SELECT %1, %2 FROM %3 WHERE ID=? AND BName=?")
                               .arg(outstandingColumn, info_.column(EntryRole::Category), l1(info_.table)),
                           {recordId, dm_.book()});
    // The record no longer exists in this book.
    if (!q.next()) {
        q.finish();
        return Refusal{kRecordGone};
    }
    const Money outstanding = Money::fromCents(q.value(0).toLongLong());
    const QString category = q.value(1).toString();
    q.finish();
    // Example: the user saw 1000, another program settled 400 and the outstanding is now 600, and
    // the user types 800. The refusal then names the new balance. If the user had seen 600, or no
    // seen amount was given, the plain too-large message is used.
    if (*amount > outstanding)
        return Refusal{f.seenOutstanding && *f.seenOutstanding != outstanding ? settledMeanwhileMessage(outstanding) : s.tooLargeMessage,
                       InputField::Amount};
    // A negative amount is always refused. Zero is refused unless the descriptor allows it.
    if (*amount < Money() || (!s.allowsZero && *amount == Money()))
        return Refusal{s.notPositiveMessage, InputField::Amount};
    if (f.account.isEmpty())
        return Refusal{s.accountMessage, InputField::Account};
    if (f.member.isEmpty())
        return Refusal{pickMemberMessage(), InputField::Member};

    dm_.NewFamily(f.member);
    dm_.NewAccount(f.account, f.member);
    QStringList columns{l1(s.keyColumn), l1(s.childDateColumn), l1(s.childAmountColumn)};
    QVariantList values{recordId, f.date, amount->cents()};
    if (s.hasGain) {
        columns << l1(s.childGainColumn);
        values << gain.cents();
    }
    columns << QStringLiteral("AName") << QStringLiteral("FName") << QStringLiteral("Remark") << QStringLiteral("BName");
    values << f.account << f.member << f.remark << dm_.book();
    // The placeholder list is "?" followed by ",?" repeated one less than the column count. With a
    // gain there are 8 columns: key, date, amount, gain, AName, FName, Remark, BName.
    db_.run(QStringLiteral("INSERT INTO %1(%2) VALUES(?%3)")
                .arg(l1(s.childTable), columns.join(QStringLiteral(", ")), QStringLiteral(",?").repeated(columns.size() - 1)),
            values);
    // Read right after the insert so it names the new child row.
    const qint64 childId = dm_.myRetID();
    // The settled column sums what was paid, or the gains of the returns.
    const Money settled = s.hasGain ? gain : *amount;
    // The outstanding sum drops by the principal, and the settled sum rises by the amount chosen
    // above.
    moveAmounts(recordId, -*amount, settled);
    // A zero amount writes no principal journal row. The gain row is passed with direction +1 and
    // the signed gain.
    if (*amount != Money())
        journal(f.date, s.word, *amount, s.direction, f.account, f.member, f.remark, childId, JournalEvent::New);
    if (gain != Money()) {
        journal(f.date, s.gainWord, gain, +1, f.account, f.member, f.remark, childId, JournalEvent::New);
        // A positive gain becomes an income record of the gain kind. A loss becomes an expense
        // record of its absolute value: a gain of −50 books 50 as the loss kind, under the
        // parent's category.
        if (gain > Money())
            bookResult(s.gainKind, f.date, category, gain, f.account, f.member, s.gainIncomeRemark);
        else
            bookResult(s.lossKind, f.date, category, -gain, f.account, f.member, s.lossExpenseRemark);
    }
    tx.commit();
    // newId is optional and receives the new row's key only after commit.
    if (newId)
        *newId = childId;
    return std::nullopt;
}

std::optional<Refusal> SettlementService::remove(qint64 childId)
{
    const Settlement& s = settlement();
    Transaction tx(db_);
    QSqlQuery& q = db_.run(QStringLiteral("SELECT %1, %2, %3, AName, FName, Remark FROM %4 WHERE ID=? AND BName=?")
                               .arg(l1(s.keyColumn), l1(s.childAmountColumn),
                                    s.hasGain ? l1(s.childGainColumn) : QStringLiteral("0"), l1(s.childTable)),
                           {childId, dm_.book()});
    if (!q.next()) {
        q.finish();
        return Refusal{kRecordGone};
    }
    const qint64 recordId = q.value(0).toLongLong();
    const Money amount = Money::fromCents(q.value(1).toLongLong());
    const Money gain = Money::fromCents(q.value(2).toLongLong());
    const QString account = q.value(3).toString(), member = q.value(4).toString(), remark = q.value(5).toString();
    q.finish();

    // The parent's category labels the offset records. If the parent row is missing, the QVariant
    // is empty and the label is blank.
    const QVariant category = db_.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE ID=? AND BName=?")
                                             .arg(info_.column(EntryRole::Category), l1(info_.table)),
                                         {recordId, dm_.book()});
    // Uses the same settled rule as settle, with the signs reversed: the amount goes back to
    // outstanding.
    const Money settled = s.hasGain ? gain : amount;
    moveAmounts(recordId, amount, -settled);
    // The income or expense record of the gain or loss is offset, dated today.
    if (gain > Money())
        bookResult(s.lossKind, today(), category.toString(), gain, account, member, s.undoRemark);
    else if (gain < Money())
        bookResult(s.gainKind, today(), category.toString(), -gain, account, member, s.undoRemark);
    // deleteRemark, when set, replaces the child row's own remark on the reversing journal rows.
    const QString journalRemark = s.deleteRemark.isEmpty() ? remark : s.deleteRemark;
    if (amount != Money())
        journal(today(), s.word, amount, -s.direction, account, member, journalRemark, childId, JournalEvent::Delete);
    if (gain != Money())
        journal(today(), s.gainWord, gain, -1, account, member, journalRemark, childId, JournalEvent::Delete);
    // The child row is deleted last, after all its effects have been undone.
    db_.run(QStringLiteral("DELETE FROM %1 WHERE ID=? AND BName=?").arg(l1(s.childTable)), {childId, dm_.book()});
    tx.commit();
    return std::nullopt;
}

std::optional<Refusal> SettlementService::writeOff(qint64 recordId)
{
    const Settlement& s = settlement();
    // Kinds whose descriptor has no write-off item get a Refusal with no message and nothing is
    // written.
    if (s.writeOffItem.isEmpty())
        return Refusal{};
    Transaction tx(db_);
    const QVariant outstanding =
        db_.scalar(QStringLiteral("SELECT %2 FROM %1 WHERE ID=? AND BName=?").arg(l1(info_.table), l1(s.outstandingColumn)),
                   {recordId, dm_.book()});
    // A missing row or a null outstanding means the record is gone.
    if (!outstanding.isValid() || outstanding.isNull())
        return Refusal{kRecordGone};
    // What was lost stays visible: a decrease of the claim by the amount
    // written off, dated today, in the claim's member's name and with no
    // account (no balance moves and no journal row is written).
    if (const qint64 lost = outstanding.toLongLong(); lost != 0 && info_.changes)
        db_.run(QStringLiteral("INSERT INTO %1(%2,%3,%4,AName,FName,Remark,BName) "
                               "SELECT ID,?,?,'',FName,?,BName FROM %5 WHERE ID=? AND BName=?")
                    .arg(l1(info_.changes->table), l1(info_.changes->keyColumn), l1(info_.changes->dateColumn),
                         l1(info_.changes->amountColumn), l1(info_.table)),
                {today(), -lost, kWriteOffRemark, recordId, dm_.book()});
    // The outstanding amount is set to 0 even when it already was 0. In that case no change row is
    // written.
    db_.run(QStringLiteral("UPDATE %1 SET %2=0 WHERE ID=? AND BName=?").arg(l1(info_.table), l1(s.outstandingColumn)),
            {recordId, dm_.book()});
    tx.commit();
    return std::nullopt;
}
