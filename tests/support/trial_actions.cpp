/*
 * Provides the material for randomized trial runs on an open book. prepareTrialBook seeds members,
 * lists, accounts and booked entries. trialFields and the actions draw random but valid entry
 * fields from the names the book holds at that moment. trialActions is a lazily built list of
 * named actions; each drives one service call with the TfrmDM and random generator it is given.
 * Results depend only on the generator's state and the book's current rows.
 */
#include "support/trial_actions.h"

#include "bookkeeping/entry_service.h"
#include "bookkeeping/settlement_service.h"
#include "data/program_state.h"
#include "masterdata/account_service.h"
#include "masterdata/name_list_service.h"

#include <QDate>
#include <array>

namespace {

const QStringList kMembers{QStringLiteral("爸爸"), QStringLiteral("妈妈")};
const QStringList kAccounts{QStringLiteral("现金"), QStringLiteral("工资卡"), QStringLiteral("支付宝")};
const QStringList kIncome{QStringLiteral("工资"), QStringLiteral("奖金")};
const QStringList kExpense{QStringLiteral("食品"), QStringLiteral("交通"), QStringLiteral("房租")};

// Uniform over 0..n-1, so n and any list passed to pick must be non-empty.
int draw(std::mt19937& rng, int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

template <typename T>
T pick(std::mt19937& rng, const QList<T>& list) { return list[draw(rng, int(list.size()))]; }

// Names as the book holds them now (renames change them).
QStringList namesOf(TfrmDM& dm, const char* table, const char* column)
{
    QStringList names;
    // Names are read fresh on each call because the rename actions change them between calls.
    QSqlQuery& q = dm.db().run(QStringLiteral("SELECT %1 FROM %2 WHERE BName=? ORDER BY ID").arg(QLatin1String(column), QLatin1String(table)),
                               {dm.book()});
    while (q.next())
        names << q.value(0).toString();
    q.finish();
    return names;
}

QList<qint64> keysOf(TfrmDM& dm, const char* table)
{
    QList<qint64> keys;
    QSqlQuery& q = dm.db().run(QStringLiteral("SELECT ID FROM %1 WHERE BName=? ORDER BY ID").arg(QLatin1String(table)), {dm.book()});
    while (q.next())
        keys << q.value(0).toLongLong();
    q.finish();
    return keys;
}

QString amount(std::mt19937& rng)
{
    // From 1 cent up to 2000000 cents, that is 0.01 to 20000.00.
    return Money::fromCents(std::uniform_int_distribution<qint64>(1, 2000000)(rng)).toPlain();
}

QString day(std::mt19937& rng)
{
    // Offsets 0..59 from 2024-01-01 reach 2024-02-29 at most.
    return QDate(2024, 1, 1).addDays(draw(rng, 60)).toString(QStringLiteral("yyyy-MM-dd"));
}

EntryFields fields(TfrmDM& dm, EntryKind kind, std::mt19937& rng)
{
    const QStringList accounts = namesOf(dm, "SAccount", "AName");
    EntryFields f;
    f.date = day(rng);
    f.amount = amount(rng);
    f.account = pick(rng, accounts);
    f.member = pick(rng, kMembers);
    if (kind == EntryKind::Transfer) {
        f.target = pick(rng, accounts);
        // A transfer needs two different accounts: with accounts 现金, 工资卡, 支付宝 and both picks on
        // index 2, the target moves to (2+1)%3 = 0.
        if (f.target.compare(f.account, Qt::CaseInsensitive) == 0)
            f.target = accounts[(accounts.indexOf(f.account) + 1) % accounts.size()];
    } else {
        f.category = pick(rng, namesOf(dm, kind == EntryKind::Income ? "InD" : "OutD", kind == EntryKind::Income ? "IName" : "OName"));
    }
    // About one entry in three carries a remark with quotes and an apostrophe, to exercise quoting
    // on write and read.
    f.remark = draw(rng, 3) == 0 ? QStringLiteral("it's \"quoted\"") : QString();
    return f;
}

// Toggles a trailing "2" on a name: a rename there and back again.
QString renamed(const QString& name) { return name.endsWith(u'2') ? name.chopped(1) : name + u'2'; }

} // namespace

EntryFields trialFields(TfrmDM& dm, EntryKind kind, std::mt19937& rng)
{
    return fields(dm, kind, rng);
}

void prepareTrialBook(TfrmDM& dm)
{
    // Members and both name lists go in one transaction; accounts and entries follow through
    // services that manage their own writes.
    Transaction tx(dm.db());
    for (const QString& m : kMembers)
        dm.NewFamily(m);
    for (const QString& c : kIncome)
        dm.mySaveNew(NameList::Income, c);
    for (const QString& c : kExpense)
        dm.mySaveNew(NameList::Expense, c);
    tx.commit();
    AccountService accounts(dm);
    for (const QString& a : kAccounts)
        accounts.add({0, QStringLiteral("现金"), kMembers.first(), a, QStringLiteral("1000"), QString()});
    // A fixed seed makes the prepared book the same on every run.
    std::mt19937 rng(7);
    for (int i = 0; i < 12; ++i) {
        // Income, expense and transfer in turn, four of each over twelve entries.
        const EntryKind kind = std::array{EntryKind::Income, EntryKind::Expense, EntryKind::Transfer}[size_t(i % 3)];
        EntryService(dm, kind).add(fields(dm, kind, rng));
    }
    EntryFields debt = fields(dm, EntryKind::Expense, rng);
    // The debt entry takes expense fields with a fixed counterparty name in place of the category.
    debt.category = QStringLiteral("张三");
    debt.amount = QStringLiteral("50000");
    EntryService(dm, EntryKind::Debt).add(debt);
}

const std::vector<TrialAction>& trialActions()
{
    // Built once on first call; the list holds twelve booking actions, three kinds times four,
    // followed by six others.
    static const std::vector<TrialAction> actions = [] {
        std::vector<TrialAction> list;
        // The bookings of every kind: new, edit, delete, delete the listed ones.
        static const std::pair<EntryKind, std::array<const char*, 4>> kinds[] = {
            {EntryKind::Income, {"收入新增", "收入修改", "收入删除", "收入删除全部"}},
            {EntryKind::Expense, {"支出新增", "支出修改", "支出删除", "支出删除全部"}},
            {EntryKind::Transfer, {"转账新增", "转账修改", "转账删除", "转账删除全部"}}};
        for (const auto& [kind, n] : kinds) {
            list.push_back({n[0], [kind](TfrmDM& dm, std::mt19937& rng) { EntryService(dm, kind).add(fields(dm, kind, rng)); }});
            list.push_back({n[1], [kind](TfrmDM& dm, std::mt19937& rng) {
                                const QList<qint64> keys = keysOf(dm, entryKindInfo(kind).table);
                                // Editing and deleting do nothing when the kind has no rows left.
                                if (!keys.isEmpty())
                                    EntryService(dm, kind).edit(pick(rng, keys), fields(dm, kind, rng));
                            }});
            list.push_back({n[2], [kind](TfrmDM& dm, std::mt19937& rng) {
                                const QList<qint64> keys = keysOf(dm, entryKindInfo(kind).table);
                                if (!keys.isEmpty())
                                    EntryService(dm, kind).remove(pick(rng, keys));
                            }});
            list.push_back({n[3], [kind](TfrmDM& dm, std::mt19937& rng) {
                                // The listed bookings of a few days.
                                EntryService service(dm, kind);
                                const QDate d = QDate::fromString(day(rng), QStringLiteral("yyyy-MM-dd"));
                                // The filter covers d to d+3, so every listed entry of those four
                                // days is removed.
                                service.removeAll(service.filter({std::pair{d, d.addDays(3)}, {}, {}, {}, {}}));
                            }});
        }
        const std::vector<TrialAction> others = {
        {"账户改名", [](TfrmDM& dm, std::mt19937& rng) {
             AccountService service(dm);
             const QList<qint64> keys = keysOf(dm, "SAccount");
             const qint64 id = pick(rng, keys);
             const QString name = dm.db().scalar(QStringLiteral("SELECT AName FROM SAccount WHERE ID=?"), {id}).toString();
             // update takes the old name first, so the rename carries from it to the toggled name.
             service.update(name, {id, QStringLiteral("现金"), kMembers.first(), renamed(name), QString(), QString()});
         }},
        {"类别改名", [](TfrmDM& dm, std::mt19937& rng) {
             NameListService service(dm, NameKind::Expense);
             const QList<qint64> keys = keysOf(dm, "OutD");
             const qint64 id = pick(rng, keys);
             const QString name = dm.db().scalar(QStringLiteral("SELECT OName FROM OutD WHERE ID=?"), {id}).toString();
             NameRow row;
             row.id = id;
             row.name = renamed(name);
             service.update(name, row);
         }},
        {"债务新增", [](TfrmDM& dm, std::mt19937& rng) {
             EntryFields f = fields(dm, EntryKind::Expense, rng);
             f.category = QStringLiteral("张三");
             EntryService(dm, EntryKind::Debt).add(f);
         }},
        {"债务还款", [](TfrmDM& dm, std::mt19937& rng) {
             const QList<qint64> keys = keysOf(dm, entryKindInfo(EntryKind::Debt).table);
             if (keys.isEmpty())
                 return;
             const EntryFields f = fields(dm, EntryKind::Expense, rng);
             // Now and then more than is owed: that one is refused and writes nothing.
             const QString paid = Money::fromCents(std::uniform_int_distribution<qint64>(1, 100000)(rng)).toPlain();
             SettlementService(dm, EntryKind::Debt).settle(pick(rng, keys), {f.date, paid, QString(), f.account, f.member, QString()});
         }},
        {"调账", [](TfrmDM& dm, std::mt19937& rng) {
             AccountService(dm).adjust(pick(rng, keysOf(dm, "SAccount")), amount(rng));
         }},
        {"新账户", [](TfrmDM& dm, std::mt19937& rng) {
             // Caps the book at six accounts so the account lists stay small.
             if (keysOf(dm, "SAccount").size() >= 6)
                 return;
             AccountService(dm).add({0, QStringLiteral("银行卡"), kMembers.last(),
                                     QStringLiteral("储蓄卡%1").arg(draw(rng, 1000)), amount(rng), QString()});
         }},
        };
        list.insert(list.end(), others.begin(), others.end());
        return list;
    }();
    return actions;
}
