#include "budgets/budget_service.h"

#include "data/bare_statement.h"
#include "data/database.h"
#include "data/gbk.h"
#include "data/name_text.h"
#include "data/program_state.h"
#include "data/share_text.h"

#include <QHash>
#include <algorithm>
#include <map>
#include <string>
#include <string_view>

namespace {

const QString kMonthFormat = QStringLiteral("yyyy-MM");

QString l1(const char* s) { return QString::fromLatin1(s); }

// Names compare as the data file compares them: ASCII letter case ignored.
QString fold(const QString& s) { return NameText::caseKey(s); }

QDate firstOfMonth(QDate day) { return QDate(day.year(), day.month(), 1); }

NameList categoryList(EntryKind kind) { return kind == EntryKind::Income ? NameList::Income : NameList::Expense; }

// The stored kind: the category list's table ("OutD", "InD").
QString kindTable(EntryKind kind) { return l1(nameListInfo(categoryList(kind)).table); }

struct StoredRow {
    qint64 id = 0;
    QString category, member, month;
    Money amount;
    bool everyMonth = false;
    bool carry = false;
};

// The budgets of one category and member, earliest month first.
using RowSeries = std::vector<StoredRow>;

// The row that sets the budget of `month`: one set at that month, else the
// latest earlier one set for every month.
const StoredRow* governing(const RowSeries& rows, const QString& month)
{
    const StoredRow* g = nullptr;
    for (const StoredRow& r : rows) {
        if (r.month > month)
            break;
        if (r.month == month)
            return &r;
        if (r.everyMonth)
            g = &r;
    }
    return g;
}

QString monthBefore(const QString& month)
{
    // "yyyy-mm" arithmetic: asked for every line of a report.
    const int year = month.left(4).toInt(), m = month.mid(5, 2).toInt();
    return m == 1 ? QStringLiteral("%1-12").arg(year - 1, 4, 10, QLatin1Char('0'))
                  : QStringLiteral("%1-%2").arg(year, 4, 10, QLatin1Char('0')).arg(m - 1, 2, 10, QLatin1Char('0'));
}

// The earliest month whose remainder still reaches `first` by carry: every
// month from it to the one before `first` carries and has a budget.
// How many months back a remainder is carried from: a year's savings at
// most, so that a budget carried for years does not make every figure read
// years of bookings.
constexpr int kCarryMonths = 12;

QString carryStart(const RowSeries& rows, const QString& first)
{
    if (rows.empty())
        return first;
    QString m = first;
    for (int back = 0; back < kCarryMonths && m > rows.front().month; ++back) {
        const QString p = monthBefore(m);
        const StoredRow* g = governing(rows, p);
        if (!g || !g->carry || !g->amount.cents())
            break;
        m = p;
    }
    return m;
}

// Budgets and bookings of a kind over a range of months, read once.
class BudgetBook {
public:
    BudgetBook(TfrmDM& dm, EntryKind kind) : dm_(dm), db_(dm.db()), kind_(kind), info_(entryKindInfo(kind)) {}

    // Reads the rows that can govern months up to `last` ("yyyy-mm"),
    // optionally of one category and some members only.
    void readRows(const QString& last, const std::optional<QString>& category = {})
    {
        QString sql = QStringLiteral("SELECT ID, theType, FName, theMonth, BMoney, EveryMonth, Carry FROM Budget "
                                     "WHERE BName=? AND theT=? AND theMonth<=?");
        QVariantList params{dm_.book(), kindTable(kind_), last};
        if (category) {
            sql += QStringLiteral(" AND theType=?");
            params << *category;
        }
        sql += QStringLiteral(" ORDER BY theMonth, ID");
        QSqlQuery& q = db_.run(sql, params);
        while (q.next()) {
            StoredRow r{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                        Money::fromCents(q.value(4).toLongLong()), q.value(5).toInt() != 0, q.value(6).toInt() != 0};
            const auto key = std::make_pair(fold(r.category), fold(r.member));
            if (!series_.count(key))
                order_.push_back(key);
            series_[key].push_back(r);
            if (!r.member.isEmpty())
                memberBudgets_ = true;
        }
        q.finish();
    }

    // Sums the bookings of [first, last] by month and category (and member
    // when some budget is a member's); of some categories only when given.
    void readActuals(const QString& first, const QString& last, const QStringList& categories = {})
    {
        const QString date = info_.column(EntryRole::Date), category = info_.column(EntryRole::Category);
        const QDate from = QDate::fromString(first + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
        const QDate to = QDate::fromString(last + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd")).addMonths(1);
        // Without member budgets the sums go by day and category, the order of
        // the (book, date, category, ...) index: the engine hands over each
        // group as it walks the index instead of sorting every booking of the
        // range by month first, and the days are added up into months here.
        // With member budgets a sort is needed anyway, and by month it returns
        // the fewest rows.
        const QString member = info_.column(EntryRole::Member);
        QString sql = memberBudgets_
                          ? QStringLiteral("SELECT substr(%1,1,7), %2, MONEYSUM(%3), %4 FROM %5 WHERE BName=? AND %1>=? AND %1<?")
                                .arg(date, category, info_.column(EntryRole::Amount), member, l1(info_.table))
                          : QStringLiteral("SELECT substr(%1,1,7), %2, MONEYSUM(%3) FROM %4 WHERE BName=? AND %1>=? AND %1<?")
                                .arg(date, category, info_.column(EntryRole::Amount), l1(info_.table));
        QVariantList params{dm_.book(), from.toString(QStringLiteral("yyyy-MM-dd")), to.toString(QStringLiteral("yyyy-MM-dd"))};
        if (!categories.isEmpty()) {
            QStringList marks;
            for (const QString& c : categories) {
                marks << QStringLiteral("?");
                params << c;
            }
            sql += QStringLiteral(" AND %1 IN (%2)").arg(category, marks.join(u','));
        }
        sql += memberBudgets_ ? QStringLiteral(" GROUP BY 1, 2, 4") : QStringLiteral(" GROUP BY %1, %2").arg(date, category);
        // Read with the engine's own interface (a row of a big book costs no
        // allocation): the month being read, summed by the names as stored
        // (a few, with the member after a separator), folded once a month.
        QString month;
        std::string monthText, key;
        std::map<std::string, MoneyTotal, std::less<>> sums;
        auto flush = [&] {
            month = QString::fromStdString(monthText);
            for (const auto& [stored, amount] : sums) {
                const size_t cut = stored.find('\x1f');
                const QString name = QString::fromUtf8(stored.data(), qsizetype(std::min(cut, stored.size())));
                const QString c = fold(name);
                actual_[{month, c, QString()}] += amount;
                if (memberBudgets_)
                    actual_[{month, c, fold(QString::fromUtf8(stored.data() + cut + 1, qsizetype(stored.size() - cut - 1)))}] += amount;
                if (!names_.contains(c))
                    names_.insert(c, name);
                if (month >= first && !bookedCategories_.contains(c))
                    bookedCategories_ << c;
            }
            sums.clear();
        };
        BareStatement q(db_, sql, params);
        while (q.next()) {
            if (const std::string_view m = q.text(0); m != monthText) {
                flush();
                monthText.assign(m);
            }
            key.assign(q.text(1));
            if (memberBudgets_) {
                key += '\x1f';
                key += q.text(3);
            }
            const MoneyTotal amount = MoneyTotal::fromSql(q.value(2));
            if (const auto it = sums.find(key); it != sums.end())
                it->second += amount;
            else
                sums.emplace(key, amount);
        }
        flush();
    }

    // The bookings of [first, last], and before `first` those of the
    // categories whose remainder reaches `first` by carry, from where the
    // carrying begins.
    void readActualsWithCarry(const QString& first, const QString& last, const std::optional<QString>& only = {})
    {
        readActuals(first, last, only ? QStringList{*only} : QStringList());
        QString start = first;
        QStringList carried;
        for (const auto& [key, rows] : series_) {
            const QString s = carryStart(rows, first);
            if (s >= first)
                continue;
            start = std::min(start, s);
            if (!carried.contains(rows.front().category, Qt::CaseInsensitive))
                carried << rows.front().category;
        }
        if (!carried.isEmpty())
            readActuals(start, monthBefore(first), carried);
    }

    MoneyTotal actual(const QString& month, const QString& category, const QString& member) const
    {
        const auto it = actual_.find({month, fold(category), fold(member)});
        return it == actual_.end() ? MoneyTotal() : it->second;
    }

    // The line of one category and member for a month.
    BudgetLine line(const QString& category, const QString& member, const QString& month) const
    {
        BudgetLine l;
        l.category = category;
        l.member = member;
        const auto it = series_.find({fold(category), fold(member)});
        if (it != series_.end()) {
            if (const StoredRow* g = governing(it->second, month)) {
                l.amount = g->amount;
                l.everyMonth = g->everyMonth;
                l.carry = g->carry;
                l.setThisMonth = g->month == month;
                l.rowId = g->id;
                l.carried = carriedInto(it->second, category, member, month, kCarryMonths);
            }
        }
        l.actual = actual(month, category, member);
        return l;
    }

    // (category, member) keys of every series, in the order first read.
    const std::vector<std::pair<QString, QString>>& keys() const { return order_; }
    const RowSeries& series(const std::pair<QString, QString>& key) const { return series_.at(key); }
    const QStringList& bookedCategories() const { return bookedCategories_; }
    QString nameOf(const QString& folded) const { return names_.value(folded, folded); }

private:
    // What the month before leaves over and carries into `month`: only when
    // both months have a budget and the month before carries.
    Money carriedInto(const RowSeries& rows, const QString& category, const QString& member, const QString& month,
                      int depth) const
    {
        const StoredRow* here = governing(rows, month);
        if (depth <= 0 || !here || !here->amount.cents())
            return {};
        const QString p = monthBefore(month);
        const StoredRow* before = governing(rows, p);
        if (!before || !before->carry || !before->amount.cents())
            return {};
        const MoneyTotal left = MoneyTotal(before->amount) + MoneyTotal(carriedInto(rows, category, member, p, depth - 1)) -
                                actual(p, category, member);
        if (left <= MoneyTotal())
            return {};
        // Never beyond what one amount can be.
        return std::min(left.saturated(), Money::fromCents(Money::kMaxCents));
    }

    TfrmDM& dm_;
    Database& db_;
    EntryKind kind_;
    const EntryKindInfo& info_;
    std::map<std::pair<QString, QString>, RowSeries> series_;
    std::vector<std::pair<QString, QString>> order_;
    std::map<std::tuple<QString, QString, QString>, MoneyTotal> actual_;
    QHash<QString, QString> names_;
    QStringList bookedCategories_;
    bool memberBudgets_ = false;
};

QString percentFigure(const MoneyTotal& actual, const MoneyTotal& budget)
{
    return QStringLiteral("%1%").arg(usedPercent(actual, budget));
}

// "餐饮：本月已用 480.00 / 600.00（80%）", with the member when it is a member's budget.
QString usedText(const BudgetLine& l)
{
    const QString who = l.member.isEmpty() ? l.category : QStringLiteral("%1（%2）").arg(l.category, l.member);
    return QStringLiteral("%1：本月已用 %2 / %3（%4）")
        .arg(who, l.actual.toDisplay(), l.available().toDisplay(), percentFigure(l.actual, l.available()));
}

} // namespace

QString householdCaption() { return QStringLiteral("全部成员"); }

QString budgetMember(const QString& caption)
{
    const QString t = caption.trimmed();
    return t == householdCaption() ? QString() : t;
}

QString budgetMemberCaption(const QString& member) { return member.isEmpty() ? householdCaption() : member; }

QString budgetMonthText(QDate day) { return day.toString(kMonthFormat); }

int usedPercent(const MoneyTotal& actual, const MoneyTotal& budget)
{
    const std::optional<Money> b = budget.money();
    if (!b || b->cents() <= 0 || actual <= MoneyTotal())
        return 0;
    // Whole per cent, rounded down, in integers: 79.99% is not yet 80%.
    constexpr qint64 kCap = 1000000;
    const std::optional<Money> a = actual.money();
    if (!a)
        return int(kCap);
    const __int128 pct = static_cast<__int128>(a->cents()) * 100 / b->cents();
    return int(std::min<__int128>(pct, kCap));
}

QString usedShareText(const MoneyTotal& actual, const MoneyTotal& budget)
{
    return budget > MoneyTotal() ? shareText(actual, budget) : QString();
}

BudgetService::BudgetService(TfrmDM& dm) : dm_(dm), db_(dm.db()) {}

bool BudgetService::hasBudgets(EntryKind kind) { return kind == EntryKind::Expense || kind == EntryKind::Income; }

std::vector<BudgetLine> BudgetService::lines(EntryKind kind, const QString& member, QDate day) const
{
    const QString month = budgetMonthText(day);
    BudgetBook book(dm_, kind);
    book.readRows(month);
    book.readActualsWithCarry(month, month);

    QStringList categories = dm_.pickList(categoryList(kind));
    QStringList folded;
    for (const QString& c : categories)
        folded << fold(c);
    // Budgets of categories that are disabled now stay in sight.
    for (const auto& key : book.keys()) {
        if (key.second != fold(member) || folded.contains(key.first))
            continue;
        categories << book.series(key).front().category;
        folded << key.first;
    }
    std::vector<BudgetLine> out;
    for (const QString& c : categories)
        out.push_back(book.line(c, member, month));
    return out;
}

std::optional<Refusal> BudgetService::save(EntryKind kind, const QString& member, QDate day,
                                           const std::vector<BudgetChange>& changes)
{
    const QString month = budgetMonthText(day);
    const NameListInfo& list = nameListInfo(categoryList(kind));
    // Every amount is checked before anything is written.
    std::vector<Money> amounts;
    for (size_t i = 0; i < changes.size(); ++i) {
        const BudgetChange& c = changes[i];
        const QString field = QStringLiteral("“%1”的预算金额").arg(c.category);
        const QString text = c.amountText.trimmed();
        Money amount;
        if (!text.isEmpty()) {
            const std::optional<Money> parsed = Money::parse(text);
            if (!parsed)
                return Refusal{moneyFormatError(field, text), InputField::Amount, int(i)};
            if (parsed->cents() < 0)
                return Refusal{field + QStringLiteral(" 不能小于零！"), InputField::Amount, int(i)};
            amount = *parsed;
        }
        amounts.push_back(amount);
    }
    if (!member.isEmpty() && !db_.exists(QStringLiteral("SELECT 1 FROM SFamily WHERE BName=? AND FName=?"), {dm_.book(), member}))
        return Refusal{QStringLiteral("家庭成员“%1”已被删除，预算没有保存。").arg(member), InputField::Member};

    Transaction tx(db_);
    for (size_t i = 0; i < changes.size(); ++i) {
        const BudgetChange& c = changes[i];
        if (!db_.exists(QStringLiteral("SELECT 1 FROM %1 WHERE BName=? AND %2=?").arg(l1(list.table), l1(list.nameColumn)),
                        {dm_.book(), c.category}))
            return Refusal{QStringLiteral("%1“%2”已被删除，预算没有保存。")
                               .arg(kind == EntryKind::Income ? QStringLiteral("收入类别") : QStringLiteral("支出类别"), c.category),
                           InputField::None, int(i)};
        // What governs the month now, read inside the action: another
        // program's change since the window read it is not overwritten.
        BudgetBook now(dm_, kind);
        now.readRows(month, c.category);
        const BudgetLine current = now.line(c.category, member, month);
        if (current.rowId != c.seen.rowId || current.amount != c.seen.amount || current.everyMonth != c.seen.everyMonth ||
            current.carry != c.seen.carry)
            return Refusal{QStringLiteral("“%1”的预算刚被其他程序改为 %2，您的修改没有保存。请看过新的预算后再改。")
                               .arg(c.category, current.amount.toDisplay()),
                           InputField::None, int(i)};
        const Money amount = amounts[i];
        const bool carry = c.carry && amount.cents() > 0;
        // Nothing to write when the month would stand as it does.
        if (current.setThisMonth ? current.amount == amount && current.everyMonth == c.everyMonth && current.carry == carry
                                 : current.amount == amount && current.carry == carry)
            continue;
        // The budget the month would have without a row of its own.
        RowSeries earlier;
        const auto key = std::make_pair(fold(c.category), fold(member));
        for (const auto& k : now.keys())
            if (k == key)
                for (const StoredRow& r : now.series(k))
                    if (r.month < month)
                        earlier.push_back(r);
        const StoredRow* inherited = governing(earlier, month);
        const bool inheritsNothing = !inherited || !inherited->amount.cents();
        const QVariantList where{dm_.book(), kindTable(kind), c.category, member, month};
        const bool hasOwnRow = current.setThisMonth;
        if (!amount.cents() && inheritsNothing) {
            if (hasOwnRow)
                db_.run(QStringLiteral("DELETE FROM Budget WHERE BName=? AND theT=? AND theType=? AND FName=? AND theMonth=?"), where);
            continue;
        }
        if (hasOwnRow)
            db_.run(QStringLiteral("UPDATE Budget SET BMoney=?, EveryMonth=?, Carry=? "
                                   "WHERE BName=? AND theT=? AND theType=? AND FName=? AND theMonth=?"),
                    QVariantList{amount.cents(), c.everyMonth ? 1 : 0, carry ? 1 : 0} + where);
        else
            db_.run(QStringLiteral("INSERT INTO Budget(BName, theT, theType, FName, theMonth, BMoney, EveryMonth, Carry) "
                                   "VALUES(?,?,?,?,?,?,?,?)"),
                    where + QVariantList{amount.cents(), c.everyMonth ? 1 : 0, carry ? 1 : 0});
    }
    tx.commit();
    return std::nullopt;
}

BookingBudgetNote BudgetService::afterBooking(EntryKind kind, const QString& category, const QString& member, QDate day)
{
    BookingBudgetNote note;
    // Income budgets are targets: reaching one is no warning.
    if (kind != EntryKind::Expense || category.isEmpty())
        return note;
    const QString month = budgetMonthText(day);
    const EntryKindInfo& info = entryKindInfo(kind);
    const auto [from, to] = monthRange(day);
    const QString amount = info.column(EntryRole::Amount), memberColumn = info.column(EntryRole::Member);
    // One statement: the budget rows of the category that can govern the
    // month (household and the member) with the month's sums beside them.
    const QString sql =
        QStringLiteral("WITH s AS (SELECT MONEYSUM(%1) AS total, MONEYSUM(CASE WHEN %2=? THEN %1 ELSE 0 END) AS mine "
                       "FROM %3 WHERE BName=? AND %4>=? AND %4<? AND %5=?) "
                       "SELECT b.ID, b.theType, b.FName, b.theMonth, b.BMoney, b.EveryMonth, b.Carry, s.total, s.mine, "
                       "(SELECT max(n.Level) FROM BudgetNotice n WHERE n.BName=b.BName AND n.theT=b.theT AND n.theType=b.theType "
                       "AND n.FName=b.FName AND n.theMonth=?) "
                       "FROM Budget b CROSS JOIN s WHERE b.BName=? AND b.theT=? AND b.theType=? AND b.FName IN ('', ?) "
                       "AND b.theMonth<=? ORDER BY b.theMonth, b.ID")
            .arg(amount, memberColumn, l1(info.table), info.column(EntryRole::Date), info.column(EntryRole::Category));
    RowSeries household, own;
    MoneyTotal total, mine;
    bool carries = false;
    // The highest warning given this month, per member ("" the household).
    QHash<QString, int> given;
    {
        QSqlQuery& q = db_.run(sql, {member, dm_.book(), from, to, category, month, dm_.book(), kindTable(kind), category, member, month});
        while (q.next()) {
            StoredRow r{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                        Money::fromCents(q.value(4).toLongLong()), q.value(5).toInt() != 0, q.value(6).toInt() != 0};
            carries = carries || r.carry;
            given[fold(r.member)] = q.value(9).toInt();
            (r.member.isEmpty() ? household : own).push_back(r);
            total = MoneyTotal::fromSql(q.value(7));
            mine = MoneyTotal::fromSql(q.value(8));
        }
        q.finish();
    }
    std::vector<BudgetLine> budgets;
    if (carries) {
        // A remainder carried in needs the months before: read them as the report does.
        BudgetBook book(dm_, kind);
        book.readRows(month, category);
        book.readActualsWithCarry(month, month, category);
        for (const QString& who : {QString(), member})
            if (BudgetLine l = book.line(category, who, month); l.hasBudget())
                budgets.push_back(l);
    } else {
        for (const auto& [rows, who, sum] : {std::tuple{&household, QString(), total}, std::tuple{&own, member, mine}}) {
            const StoredRow* g = governing(*rows, month);
            if (!g || !g->amount.cents())
                continue;
            BudgetLine l;
            l.category = category;
            l.member = who;
            l.amount = g->amount;
            l.actual = sum;
            budgets.push_back(l);
        }
    }
    if (member.isEmpty() && budgets.size() > 1)
        budgets.resize(1);
    QStringList status;
    struct Crossed { BudgetLine line; int level; };
    std::vector<Crossed> crossed;
    for (const BudgetLine& l : budgets) {
        status << usedText(l);
        const int pct = usedPercent(l.actual, l.available());
        const int level = pct >= 100 ? 100 : pct >= 80 ? 80 : 0;
        // Told before: nothing to write or say.
        if (level > given.value(fold(l.member)))
            crossed.push_back({l, level});
    }
    note.status = status.join(QStringLiteral("　"));
    if (crossed.empty())
        return note;

    // Each threshold is told once per month, whoever's booking crossed it.
    db_.runAction([&] {
        note.messages.clear();
        Transaction tx(db_);
        for (const Crossed& c : crossed) {
            bool newlyCrossed = false;
            for (int level : {80, 100}) {
                if (level > c.level)
                    continue;
                const QVariantList key{dm_.book(), kindTable(kind), category, c.line.member, month, level};
                if (db_.exists(QStringLiteral("SELECT 1 FROM BudgetNotice WHERE BName=? AND theT=? AND theType=? AND FName=? "
                                              "AND theMonth=? AND Level=?"),
                               key))
                    continue;
                db_.run(QStringLiteral("INSERT INTO BudgetNotice(BName, theT, theType, FName, theMonth, Level) VALUES(?,?,?,?,?,?)"), key);
                newlyCrossed = true;
            }
            if (!newlyCrossed)
                continue;
            const QString said = usedText(c.line);
            if (c.level >= 100)
                note.messages << said + (c.line.actual > c.line.available() ? QStringLiteral("，已超出本月预算！")
                                                                            : QStringLiteral("，本月预算已用完！"));
            else
                note.messages << said + QStringLiteral("，已用到预算的 80%。");
        }
        tx.commit();
    });
    return note;
}

BudgetReport BudgetService::report(EntryKind kind, QDate from, int months) const
{
    BudgetReport out;
    out.kind = kind;
    out.from = firstOfMonth(from);
    out.months = std::max(1, months);
    const QString first = budgetMonthText(out.from);
    const QString last = budgetMonthText(out.from.addMonths(out.months - 1));
    BudgetBook book(dm_, kind);
    book.readRows(last);
    book.readActualsWithCarry(first, last);

    // Categories: those with budgets and those booked, in GBK order.
    QStringList categories;
    QStringList folded;
    auto addCategory = [&](const QString& name) {
        if (folded.contains(fold(name)))
            return;
        folded << fold(name);
        categories << name;
    };
    for (const auto& key : book.keys())
        addCategory(book.series(key).front().category);
    for (const QString& c : book.bookedCategories())
        addCategory(book.nameOf(c));
    // GBK order, each name encoded once.
    auto gbkSorted = [](QStringList names) {
        std::vector<std::pair<QByteArray, QString>> keyed;
        for (const QString& n : names)
            keyed.push_back({Gbk::encode(n), n});
        std::sort(keyed.begin(), keyed.end());
        names.clear();
        for (const auto& k : keyed)
            names << k.second;
        return names;
    };
    categories = gbkSorted(categories);
    // The members with budgets of each category, in GBK order.
    QHash<QString, QStringList> membersOf;
    for (const auto& key : book.keys())
        if (!key.second.isEmpty())
            membersOf[key.first] << book.series(key).front().member;
    for (QStringList& m : membersOf)
        m = gbkSorted(m);

    for (int k = 0; k < out.months; ++k) {
        const QString month = budgetMonthText(out.from.addMonths(k));
        MoneyTotal monthBudget, monthActual;
        for (const QString& c : categories) {
            BudgetLine household = book.line(c, QString(), month);
            std::vector<BudgetLine> members;
            for (const QString& m : membersOf.value(fold(c)))
                if (BudgetLine l = book.line(c, m, month); l.hasBudget())
                    members.push_back(l);
            MoneyTotal budget = household.available();
            if (!household.hasBudget())
                for (const BudgetLine& m : members)
                    budget += m.available();
            if (budget.isZero() && household.actual.isZero() && members.empty())
                continue;
            out.rows.push_back({month, c, QString(), budget, household.actual});
            for (const BudgetLine& m : members)
                out.rows.push_back({month, c, m.member, m.available(), m.actual});
            monthBudget += budget;
            monthActual += household.actual;
        }
        out.budgetTotal += monthBudget;
        out.actualTotal += monthActual;
        out.monthTotals.push_back({month, {monthBudget, monthActual}});
    }
    return out;
}

BudgetGlance BudgetService::glance(QDate day, int nearest) const
{
    BudgetGlance g;
    const BudgetReport r = report(EntryKind::Expense, day, 1);
    for (const BudgetReportRow& row : r.rows) {
        if (!row.member.isEmpty() || row.budget <= MoneyTotal())
            continue;
        g.budget += row.budget;
        g.spent += row.actual;
        g.nearest.push_back({row.category, row.budget, row.actual});
    }
    std::stable_sort(g.nearest.begin(), g.nearest.end(), [](const BudgetGlance::Item& a, const BudgetGlance::Item& b) {
        return a.spent.toDouble() / a.budget.toDouble() > b.spent.toDouble() / b.budget.toDouble();
    });
    if (int(g.nearest.size()) > nearest)
        g.nearest.resize(size_t(nearest));
    return g;
}
