#pragma once
// Plans: one stored row per occurrence of a planned booking, listed, deleted
// and executed into the real record of its kind.  The kinds differ only by
// their booking descriptor rows.

#include "bookkeeping/entry_service.h"
#include "data/data_services.h"
#include "data/program_state.h"
#include "data/refusal.h"
#include "data/text_limits.h"

#include <QDate>
#include <QList>
#include <functional>
#include <optional>

// A plan books one of planKinds(); its name is the kind's own name field
// (category or contact), with that field's label, list and preset.
const EntryField& planNameField(EntryKind kind);
// The plannable kind of a stored plan's word, or nothing.
std::optional<EntryKind> planKindOf(const QString& word);

// The repetition of a plan.
enum class PlanRepeat { Daily, EveryNDays, Monthly, Yearly, EveryKMonths };

struct PlanRule {
    PlanRepeat repeat = PlanRepeat::Daily;
    int n = 7;        // every n days
    int day = 20;     // day of the month (monthly, yearly, every k months)
    int month = 1;    // month of the year (yearly)
    int k = 3;        // every k months
};

// The end date a repetition proposes for a start date.
QDate proposedEnd(PlanRepeat repeat, QDate start);

// The occurrence dates of a rule between start and end, in order.  Whole
// spans: D days, D*16/487 months (D / 30.4375) and D*4/1461 years (D / 365.25).
QList<QDate> planDates(const PlanRule& rule, QDate start, QDate end);

struct PlanFields {
    EntryKind kind = EntryKind::Income;
    QString name;
    QString amount;       // as typed
    QString account;
    QString member;
    QString remark;
    PlanRule rule;
    QDate start, end;
};


// A waiting plan as listed.
struct PlanRow {
    qint64 id = 0;
    QString type, date, name, account, member, remark;
    Money amount;
};

// The query panel of the plan lists; an unset criterion does not filter.
struct PlanFilter {
    EntryKind kind = EntryKind::Income;
    std::optional<std::pair<QDate, QDate>> dates;
    std::optional<QString> name;
    std::optional<QString> account;
    std::optional<QString> member;
    std::optional<QString> remark;
};

// What a run of executions did.
struct PlanRunResult {
    int executed = 0;
    int leftWaiting = 0;               // not due yet
    QStringList failures;              // one line per failed plan, naming it and why
};

class PlanService {
public:
    explicit PlanService(TfrmDM& dm);

    // Checks (the name refused points at Category, the dates at Date),
    // then one row per occurrence, all in one transaction.  Returns the
    // number of rows stored through `count`.
    std::optional<Refusal> create(const PlanFields& f, int* count = nullptr);

    // Lists of waiting plans: the query panel's condition, or everything due by `today`.
    ListCondition condition(const PlanFilter& f) const;
    ListCondition dueBy(const QString& today) const;
    // Rows: ID, 类别, 日期, <nameTitle>, 金额, 账户名称, 家庭成员, 备注.
    ListQuery listQuery(const ListCondition& c, const QString& nameTitle, bool newestFirst = false) const;
    struct Summary { qint64 count = 0; MoneyTotal total; };
    Summary summary(const ListCondition& c) const;
    QList<PlanRow> rows(const ListCondition& c, bool newestFirst = false) const;

    void removeOne(qint64 id);
    // Every waiting plan under the condition; executed plans stay.  Returns how many.
    int removeAll(const ListCondition& c);

    // Executes the plans dated `today` or earlier, each completely or not at
    // all: its record, balance and journal row, and its state "是".  A plan
    // that fails stays waiting and the others go on.  `progress` is told after
    // each plan (the number handled so far).
    PlanRunResult execute(const QList<PlanRow>& plans, const QString& today,
                          const std::function<void(int)>& progress = {});

    // One plan's record (used by execute); throws DbError on failure.
    void executeOne(const PlanRow& plan);

private:
    std::optional<Refusal> validate(const PlanFields& f, Money* amount) const;

    TfrmDM& dm_;
    Database& db_;
};
