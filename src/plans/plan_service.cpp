/*
 * Turns a plan's typed fields into one waiting UPlan row per occurrence date, and lists, sums,
 * deletes and executes those rows for the current book. planDates computes the occurrences from a
 * PlanRule, and create validates the fields, then inserts all rows in one transaction. condition
 * and dueBy build SQL fragments that listQuery, summary, rows and removeAll append after their
 * fixed book-and-waiting test. execute runs the due rows through executeOne, each in its own
 * savepoint; executeOne marks a row done and books it through EntryService.
 */
#include "plans/plan_service.h"

#include "data/common_messages.h"

#include <array>

namespace {

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kWaiting = QStringLiteral("否");
const QString kDone = QStringLiteral("是");

// monthIndex counts months from year zero (year*12 + month-1), so for example 2024*12+2 = 24290
// gives year 2024 and month 3.
QDate monthDay(int monthIndex, int day)
{
    return QDate(monthIndex / 12, monthIndex % 12 + 1, day);
}

} // namespace

const EntryField& planNameField(EntryKind kind)
{
    // The pointer is dereferenced unchecked, so every kind passed here must have a Category field
    // in its descriptor.
    return *entryKindInfo(kind).field(EntryRole::Category);
}

std::optional<EntryKind> planKindOf(const QString& word)
{
    const std::optional<EntryKind> kind = entryKindOf(word);
    // A known word whose kind is not plannable yields nothing, the same as an unknown word.
    if (kind && entryKindInfo(*kind).plannable)
        return kind;
    return std::nullopt;
}

QDate proposedEnd(PlanRepeat repeat, QDate start)
{
    // Indexed by the enum's order (Daily, EveryNDays, Monthly, Yearly, EveryKMonths), so a new
    // repetition needs an entry here; Yearly from 2024-01-15 proposes 2029-01-15.
    static const std::array<int, 5> months{1, 3, 12, 60, 12};
    return start.addMonths(months[static_cast<size_t>(repeat)]);
}

QList<QDate> planDates(const PlanRule& rule, QDate start, QDate end)
{
    QList<QDate> dates;
    const qint64 days = start.daysTo(end);
    if (days < 0)
        return dates;
    // Whole spans by truncation: 2024-01-01 to 2024-12-31 is 365 days, giving 5840/487 = 11 months
    // and 1460/1461 = 0 years.
    const qint64 months = days * 16 / 487;
    const qint64 years = days * 4 / 1461;
    // Months since year zero, the form monthDay expects.
    const int startMonth = start.year() * 12 + start.month() - 1;
    switch (rule.repeat) {
    case PlanRepeat::Daily:
        // Daily includes both start and end, days+1 dates in all.
        for (qint64 i = 0; i <= days; ++i)
            dates << start.addDays(i);
        break;
    case PlanRepeat::EveryNDays:
        // The first occurrence is n days after start, not start itself, and there are days/n+1 of
        // them.
        for (qint64 i = 1; i <= days / rule.n + 1; ++i)
            dates << start.addDays(i * rule.n);
        break;
    case PlanRepeat::Monthly:
        // Monthly begins in the month after start's month, on rule.day.
        for (qint64 i = 1; i <= months + 1; ++i)
            dates << monthDay(startMonth + int(i), rule.day);
        break;
    case PlanRepeat::Yearly:
        // Yearly begins in the year after start.
        for (qint64 i = 1; i <= years + 1; ++i)
            dates << QDate(start.year() + int(i), rule.month, rule.day);
        break;
    case PlanRepeat::EveryKMonths:
        // Begins k months after start's month and steps by k.
        for (qint64 i = rule.k; i <= months + 1; i += rule.k)
            dates << monthDay(startMonth + int(i), rule.day);
        break;
    }
    return dates;
}

PlanService::PlanService(TfrmDM& dm) : dm_(dm), db_(dm.db()) {}

// The checks run in this order and the first failure is returned, which decides the field the
// refusal points at; *amount is written only on success.
std::optional<Refusal> PlanService::validate(const PlanFields& f, Money* amount) const
{
    const EntryField& name = planNameField(f.kind);
    if (f.name.trimmed().isEmpty())
        return Refusal{QStringLiteral("请选择 ") + name.title + QStringLiteral("！"), InputField::Category};
    const QString typed = f.amount.trimmed();
    std::optional<Money> parsed = Money::parse(typed, false);
    // An amount of nothing counts as none.
    if (typed.isEmpty() || (parsed && parsed->cents() == 0))
        return Refusal{amountEmptyMessage(), InputField::Amount};
    if (!parsed)
        return Refusal{moneyFormatError(QStringLiteral("金额"), typed), InputField::Amount};
    if (f.account.trimmed().isEmpty())
        return Refusal{pickAccountMessage(), InputField::Account};
    if (f.member.trimmed().isEmpty())
        return Refusal{pickMemberMessage(), InputField::Member};
    // Equal start and end dates are refused as well.
    if (!f.start.isValid() || !f.end.isValid() || f.start >= f.end)
        return Refusal{QStringLiteral("结束日期 不能小于或等于 开始日期，请重新选择日期！"), InputField::Date};
    *amount = *parsed;
    return std::nullopt;
}

// Every occurrence is inserted as waiting (否). An empty date list commits nothing and still
// succeeds with count 0. A failing insert leaves tx.commit() unreached.
std::optional<Refusal> PlanService::create(const PlanFields& f, int* count)
{
    Money amount;
    if (auto refusal = validate(f, &amount))
        return refusal;
    const QList<QDate> dates = planDates(f.rule, f.start, f.end);
    const QString word = entryKindWord(f.kind);
    Transaction tx(db_);
    for (const QDate& d : dates)
        db_.run(QStringLiteral("INSERT INTO UPlan(BName,PType,PDate,PName,PMoney,AName,FName,PState,Remark) "
                               "VALUES(?,?,?,?,?,?,?,?,?)"),
                {dm_.book(), word, d.toString(kDateFormat), f.name.trimmed(), amount.cents(), f.account.trimmed(),
                 f.member.trimmed(), kWaiting, f.remark});
    tx.commit();
    if (count)
        *count = int(dates.size());
    return std::nullopt;
}

// Each fragment starts with " AND " so it can follow a base WHERE, and its parameters are added in
// placeholder order; the kind always filters.
ListCondition PlanService::condition(const PlanFilter& f) const
{
    ListCondition c;
    if (f.dates)
        c.add(QStringLiteral(" AND PDate BETWEEN ? AND ?"),
              {f.dates->first.toString(kDateFormat), f.dates->second.toString(kDateFormat)});
    c.add(QStringLiteral(" AND PType=?"), {entryKindWord(f.kind)});
    if (f.name)
        c.add(QStringLiteral(" AND PName=?"), {*f.name});
    if (f.account)
        c.add(QStringLiteral(" AND AName=?"), {*f.account});
    if (f.member)
        c.add(QStringLiteral(" AND FName=?"), {*f.member});
    if (f.remark)
        c.add(QStringLiteral(" AND Remark LIKE ? ESCAPE '\\'"), {likeContainsPattern(*f.remark)});
    return c;
}

ListCondition PlanService::dueBy(const QString& today) const
{
    ListCondition c;
    // PDate is stored as yyyy-MM-dd text and compared as a string, so today must be in that
    // format.
    c.add(QStringLiteral(" AND PDate<=?"), {today});
    return c;
}

ListQuery PlanService::listQuery(const ListCondition& c, const QString& nameTitle, bool newestFirst) const
{
    // The title comes from the kind table or is fixed, never from input.
    return {{QStringLiteral("ID"), QStringLiteral("PType AS 类别"), QStringLiteral("PDate AS 日期"),
             QStringLiteral("PName AS ") + nameTitle, QStringLiteral("PMoney AS 金额"), QStringLiteral("AName AS 账户名称"),
             QStringLiteral("FName AS 家庭成员"), QStringLiteral("Remark AS 备注")},
            QStringLiteral("UPlan"),
            QStringLiteral("BName=? AND PState=?") + c.sql,
            QVariantList{dm_.book(), kWaiting} + c.params,
            {{QStringLiteral("PDate"), QString(), newestFirst}, {QStringLiteral("ID"), QString(), newestFirst}}};
}

PlanService::Summary PlanService::summary(const ListCondition& c) const
{
    QSqlQuery& q = db_.run(QStringLiteral("SELECT count(*), MONEYSUM(PMoney) FROM UPlan WHERE BName=? AND PState=?") + c.sql,
                           QVariantList{dm_.book(), kWaiting} + c.params);
    Summary s;
    if (q.next())
        s = {q.value(0).toLongLong(), MoneyTotal::fromSql(q.value(1))};
    q.finish();
    return s;
}

QList<PlanRow> PlanService::rows(const ListCondition& c, bool newestFirst) const
{
    QList<PlanRow> out;
    // 名称 is only a column alias here; rows reads by position.
    const ListQuery list = listQuery(c, QStringLiteral("名称"), newestFirst);
    QSqlQuery& q = db_.run(list.statement(), list.params);
    while (q.next())
        out << PlanRow{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                       q.value(5).toString(), q.value(6).toString(), q.value(7).toString(),
                       Money::fromCents(q.value(4).toLongLong())};
    q.finish();
    return out;
}

void PlanService::removeOne(qint64 id)
{
    Transaction tx(db_);
    // An id of another book, or of an executed plan, deletes nothing and reports nothing.
    db_.run(QStringLiteral("DELETE FROM UPlan WHERE ID=? AND BName=? AND PState=?"), {id, dm_.book(), kWaiting});
    tx.commit();
}

int PlanService::removeAll(const ListCondition& c)
{
    Transaction tx(db_);
    const int n = db_.run(QStringLiteral("DELETE FROM UPlan WHERE BName=? AND PState=?") + c.sql,
                          QVariantList{dm_.book(), kWaiting} + c.params)
                      .numRowsAffected();
    tx.commit();
    return n;
}

PlanRunResult PlanService::execute(const QList<PlanRow>& plans, const QString& today,
                                   const std::function<void(int)>& progress)
{
    PlanRunResult result;
    // The run is one transaction; each plan is a part of it that stands or
    // falls on its own.
    Transaction tx(db_);
    int handled = 0;
    for (const PlanRow& plan : plans) {
        // String comparison of yyyy-MM-dd dates; later plans are only counted.
        if (plan.date > today) {
            ++result.leftWaiting;
        } else {
            try {
                Savepoint part(db_);
                executeOne(plan);
                // A DbError from executeOne skips release(), and the plan goes into failures while
                // the outer transaction still commits.
                part.release();
                ++result.executed;
            } catch (const DbError& e) {
                result.failures << QStringLiteral("%1 %2 %3 %4：%5")
                                       .arg(plan.date, plan.type, plan.name, plan.amount.toDisplay(), e.message());
            }
        }
        // Progress counts every plan handled, including those not yet due.
        if (progress)
            progress(++handled);
    }
    tx.commit();
    return result;
}

void PlanService::executeOne(const PlanRow& plan)
{
    // Only a waiting plan of this book is executed, and only once.
    if (db_.run(QStringLiteral("UPDATE UPlan SET PState=? WHERE ID=? AND BName=? AND PState=?"), {kDone, plan.id, dm_.book(), kWaiting})
            .numRowsAffected() != 1)
        throw DbError(QStringLiteral("计划已执行或已删除"));
    const std::optional<EntryKind> kind = planKindOf(plan.type);
    if (!kind)
        throw DbError(QStringLiteral("未知的计划类别：") + plan.type);
    // The one booking path of the program writes the record, its balance and
    // its journal row; the plan's name is the record's category or contact.
    const EntryFields f{plan.date, plan.name, plan.amount.toPlain(), plan.account, QString(), plan.member, plan.remark};
    if (auto refusal = EntryService(dm_, *kind).add(f, nullptr, nullptr, kPlanned))
        throw DbError(refusal->message);
}
