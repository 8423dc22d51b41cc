#include "reports/report_service.h"

#include "data/bare_statement.h"
#include "data/database.h"

#include <QHash>
#include <QLocale>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <limits>
#include <cstring>
#include <functional>

namespace {

QString l1(const char* s) { return QString::fromLatin1(s); }

QString dayText(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// The filter as " AND ..." fragments with their bound values, in the order
// date, category, account, member.
struct Conditions {
    QString sql;
    QVariantList params;
};

Conditions conditions(const ReportFilter& f, const EntryKindInfo& k)
{
    Conditions out;
    if (f.from && f.to) {
        out.sql += QStringLiteral(" AND %1 BETWEEN ? AND ?").arg(k.column(EntryRole::Date));
        out.params << dayText(*f.from) << dayText(*f.to);
    }
    const std::pair<EntryRole, const std::optional<QString>*> names[] = {
        {EntryRole::Category, &f.category}, {EntryRole::Account, &f.account}, {EntryRole::Member, &f.member}};
    for (const auto& [role, value] : names) {
        if (*value) {
            out.sql += QStringLiteral(" AND %1=?").arg(k.column(role));
            out.params << **value;
        }
    }
    return out;
}

// Grouped rows from a statement whose columns are key, count, sum.
GroupedRows readGroups(Database& db, const QString& sql, const QVariantList& params)
{
    GroupedRows out;
    QSqlQuery& q = db.run(sql, params);
    MoneyTotal total;
    while (q.next()) {
        GroupRow r;
        r.key = q.value(0).toString();
        r.count = q.value(1).toLongLong();
        r.amount = MoneyTotal::fromSql(q.value(2));
        out.count += r.count;
        total += r.amount;
        out.rows.push_back(std::move(r));
    }
    if (!out.rows.empty())
        out.total = total;
    return out;
}

// The order of a grouping: names in the program's name order.
QString orderExpr(EntryKind kind, GroupBy by)
{
    const QString expr = groupExpression(kind, by);
    const EntryField* f = entryKindInfo(kind).field(by.role);
    return by.prefix == 0 && f && f->names ? expr + QStringLiteral(" COLLATE GBK") : expr;
}

// Text equality of name columns ignores the case of ASCII letters.
QByteArray foldAscii(const char* bytes, int size)
{
    QByteArray out(bytes, size);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

} // namespace

QString groupExpression(EntryKind kind, GroupBy by)
{
    const QString column = entryKindInfo(kind).column(by.role);
    return by.prefix > 0 ? QStringLiteral("substr(%1,1,%2)").arg(column).arg(by.prefix) : column;
}

// ---- Monthly and yearly reports -------------------------------------------

double PeriodRow::ratio() const
{
    if (income.isZero() || expense.isZero())
        return 0;
    return expense.toDouble() / income.toDouble();
}

const PeriodReportInfo& periodReportInfo(PeriodKind kind)
{
    static const PeriodReportInfo month{PeriodKind::Month, QStringLiteral("TfrmSZ_M"), QStringLiteral("收支月报表"), QStringLiteral("月份"),
                                        QStringLiteral("-收支月报表"), QStringLiteral("收支月统计表"),
                                        QStringLiteral("Print/theSZ_M.rf3")};
    static const PeriodReportInfo year{PeriodKind::Year, QStringLiteral("TfrmSZ_Y"), QStringLiteral("收支年报表"), QStringLiteral("年份"),
                                       QStringLiteral("-收支年报表"), QStringLiteral("收支年统计表"),
                                       QStringLiteral("Print/theSZ_Y.rf3")};
    return kind == PeriodKind::Month ? month : year;
}

int periodCount(PeriodKind kind, const QDate& from, const QDate& to)
{
    if (!from.isValid() || !to.isValid() || from > to)
        return 0;
    const double days = double(from.daysTo(to));
    const double divisor = kind == PeriodKind::Month ? 30.4375 : 365.25;
    return int(std::floor(days / divisor)) + 1;
}

QDate defaultPeriodFrom(PeriodKind kind, const QDate& today)
{
    if (kind == PeriodKind::Month) {
        const QDate d = today.addMonths(-11);
        return QDate(d.year(), d.month(), 1);
    }
    return QDate(today.addMonths(-12).year(), 1, 1);
}

QDate defaultPeriodTo(PeriodKind kind, const QDate& today)
{
    if (kind == PeriodKind::Month)
        return defaultPeriodFrom(kind, today).addMonths(12).addDays(-1);
    return QDate(today.year(), 12, 31);
}

QString periodRangeError()
{
    return QStringLiteral("日期选择错误，请重新选择！");
}

QString ratioText(double ratio)
{
    return QString::number(ratio, 'g', 15);
}

QString expenseShareText(const PeriodRow& row)
{
    return shareText(row.expense, row.income);
}

PeriodReport periodReport(Database& db, const QString& book, PeriodKind kind, const QDate& from, const QDate& to,
                          const ReportFilter& filter)
{
    PeriodReport out;
    out.kind = kind;
    const int n = periodCount(kind, from, to);
    if (n <= 0)
        return out;
    const bool monthly = kind == PeriodKind::Month;
    const int width = monthly ? 7 : 4;
    const QString format = monthly ? QStringLiteral("yyyy-MM") : QStringLiteral("yyyy");

    QHash<QString, int> index;
    for (int k = 0; k < n; ++k) {
        const QDate d = monthly ? from.addMonths(k) : from.addYears(k);
        PeriodRow row;
        row.period = d.toString(format);
        index.insert(row.period, k);
        out.rows.push_back(row);
    }
    // Whole periods: from the first day of the first one to the day after the last one.
    const QDate last = monthly ? from.addMonths(n - 1) : from.addYears(n - 1);
    const QDate begin = monthly ? QDate(from.year(), from.month(), 1) : QDate(from.year(), 1, 1);
    const QDate end = monthly ? QDate(last.year(), last.month(), 1).addMonths(1) : QDate(last.year() + 1, 1, 1);

    ReportFilter people;
    people.account = filter.account;
    people.member = filter.member;
    for (EntryKind side : {EntryKind::Income, EntryKind::Expense}) {
        const EntryKindInfo& c = entryKindInfo(side);
        const Conditions cond = conditions(people, c);
        const QString sql = QStringLiteral("SELECT substr(%1,1,%2), count(*), MONEYSUM(%3) FROM %4 "
                                           "WHERE BName=? AND %1>=? AND %1<?%5 GROUP BY 1")
                                .arg(c.column(EntryRole::Date)).arg(width).arg(c.column(EntryRole::Amount))
                                .arg(l1(c.table), cond.sql);
        QSqlQuery& q = db.run(sql, QVariantList{book, dayText(begin), dayText(end)} + cond.params);
        while (q.next()) {
            const auto it = index.constFind(q.value(0).toString());
            if (it == index.constEnd())
                continue;
            PeriodRow& row = out.rows[size_t(*it)];
            const qint64 count = q.value(1).toLongLong();
            const MoneyTotal amount = MoneyTotal::fromSql(q.value(2));
            if (side == EntryKind::Income) {
                row.incomeCount = count;
                row.income = amount;
                out.incomeCount += count;
                out.incomeTotal += amount;
            } else {
                row.expenseCount = count;
                row.expense = amount;
                out.expenseCount += count;
                out.expenseTotal += amount;
            }
        }
    }
    return out;
}

// ---- Statistics tables -----------------------------------------------------

const std::vector<StatisticsGrouping>& statisticsGroupings()
{
    static const std::vector<StatisticsGrouping> items = {
        {QStringLiteral("收支类别"), QStringLiteral("收入名称"), QStringLiteral("支出名称"), {EntryRole::Category}},
        {QStringLiteral("账户名称"), QStringLiteral("账户名称"), QStringLiteral("账户名称"), {EntryRole::Account}},
        {QStringLiteral("家庭成员"), QStringLiteral("家庭成员"), QStringLiteral("家庭成员"), {EntryRole::Member}},
        {QStringLiteral("日期"), QStringLiteral("日期"), QStringLiteral("日期"), {EntryRole::Date}},
        {QStringLiteral("月份"), QStringLiteral("月份"), QStringLiteral("月份"), {EntryRole::Date, 7}},
        {QStringLiteral("年份"), QStringLiteral("年份"), QStringLiteral("年份"), {EntryRole::Date, 4}},
    };
    return items;
}

const std::vector<StatisticsSortItem>& statisticsSorts()
{
    static const std::vector<StatisticsSortItem> items = {
        {QStringLiteral("金额降序"), StatisticsSort::AmountDesc}, {QStringLiteral("金额升序"), StatisticsSort::AmountAsc},
        {QStringLiteral("笔数降序"), StatisticsSort::CountDesc},  {QStringLiteral("笔数升序"), StatisticsSort::CountAsc},
        {QStringLiteral("名称降序"), StatisticsSort::NameDesc},   {QStringLiteral("名称升序"), StatisticsSort::NameAsc},
    };
    return items;
}

namespace {

QString groupedSql(EntryKind kind, GroupBy by, const QString& where, const QString& order)
{
    const EntryKindInfo& c = entryKindInfo(kind);
    return QStringLiteral("SELECT %1, count(*), MONEYSUM(%2) FROM %3 WHERE BName=?%4 GROUP BY %1%5")
        .arg(groupExpression(kind, by), c.column(EntryRole::Amount), l1(c.table), where, order);
}

// The groups in the chosen order, sorted here rather than by the engine: a
// total beyond 64 bits reaches the program as text, which the engine would
// sort as text, and groups without a chosen order would come in whatever
// order the engine's grouping left them.
void sortGroups(std::vector<GroupRow>& rows, StatisticsSort sort, EntryKind kind, GroupBy by)
{
    const EntryField* f = entryKindInfo(kind).field(by.role);
    const bool names = by.prefix == 0 && f && f->names;
    // By the group itself: names in GBK order, dates as text.  Ties of an
    // amount or a count keep this order.
    auto byGroup = [names](const GroupRow& a, const GroupRow& b) {
        return names ? compareGbk(a.key, b.key) < 0 : a.key < b.key;
    };
    using Less = std::function<bool(const GroupRow&, const GroupRow&)>;
    // By a value, larger or smaller first; ties by the group.
    auto byValue = [&](auto value, bool descending) -> Less {
        return [=](const GroupRow& a, const GroupRow& b) {
            const auto va = value(a), vb = value(b);
            if (va == vb)
                return byGroup(a, b);
            return descending ? vb < va : va < vb;
        };
    };
    const auto amount = [](const GroupRow& r) { return r.amount; };
    const auto count = [](const GroupRow& r) { return r.count; };
    Less less;
    switch (sort) {
    case StatisticsSort::None:
        // Unsorted groups come as a data file groups them: by the group with
        // the letter case of ASCII letters ignored.
        less = [](const GroupRow& a, const GroupRow& b) {
            const QByteArray ua = a.key.toUtf8(), ub = b.key.toUtf8();
            return foldAscii(ua.constData(), int(ua.size())) < foldAscii(ub.constData(), int(ub.size()));
        };
        break;
    case StatisticsSort::AmountDesc: less = byValue(amount, true); break;
    case StatisticsSort::AmountAsc: less = byValue(amount, false); break;
    case StatisticsSort::CountDesc: less = byValue(count, true); break;
    case StatisticsSort::CountAsc: less = byValue(count, false); break;
    case StatisticsSort::NameDesc: less = [&](const GroupRow& a, const GroupRow& b) { return byGroup(b, a); }; break;
    case StatisticsSort::NameAsc: less = byGroup; break;
    }
    std::stable_sort(rows.begin(), rows.end(), less);
}

GroupedRows groupedSide(Database& db, const QString& book, EntryKind kind, GroupBy by, StatisticsSort sort,
                        const ReportFilter& filter)
{
    const Conditions cond = conditions(filter, entryKindInfo(kind));
    GroupedRows out = readGroups(db, groupedSql(kind, by, cond.sql, QString()), QVariantList{book} + cond.params);
    sortGroups(out.rows, sort, kind, by);
    return out;
}

} // namespace

StatisticsReport statisticsReport(Database& db, const QString& book, int grouping, StatisticsSort sort,
                                  const ReportFilter& filter)
{
    const StatisticsGrouping& g = statisticsGroupings().at(size_t(grouping));
    ReportFilter f = filter;
    f.category.reset();
    StatisticsReport out;
    out.income = groupedSide(db, book, EntryKind::Income, g.by, sort, f);
    out.expense = groupedSide(db, book, EntryKind::Expense, g.by, sort, f);
    return out;
}

std::vector<AccountBalanceRow> accountBalancesAt(Database& db, const QString& book, const QDate& day)
{
    std::vector<AccountBalanceRow> out;
    QSqlQuery& q = db.run(QStringLiteral("SELECT AName, theType, FName FROM SAccount WHERE BName=? "
                                         "ORDER BY AMoney DESC, AName COLLATE GBK"),
                          {book});
    while (q.next())
        out.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), Money()});
    // The current balance less what moved after the day.  A booking entered
    // later with an earlier date is counted on its own date, whichever row was
    // entered last; the index on (book, account, date) reads only the rows
    // after the day, so a recent day costs a few rows.
    // One pass over those rows: a row's income less its expense fits easily.
    const QString sql = QStringLiteral("SELECT a.AMoney, (SELECT MONEYSUM(u.theIn - u.theOut) FROM UList u WHERE u.BName=a.BName "
                                       "AND u.AName=a.AName AND u.theDate>?) FROM SAccount a WHERE a.BName=? AND a.AName=?");
    for (AccountBalanceRow& r : out) {
        QSqlQuery& b = db.run(sql, {dayText(day), book, r.account});
        if (b.next()) {
            const MoneyTotal at = MoneyTotal::fromSql(b.value(0)) - MoneyTotal::fromSql(b.value(1));
            r.balance = at.money().value_or(Money());
        }
        b.finish();
    }
    return out;
}

QString shareText(const MoneyTotal& part, const MoneyTotal& whole)
{
    QLocale c(QLocale::C);
    c.setNumberOptions(QLocale::DefaultNumberOptions);
    // Exact when both fit 64 bits; beyond, near enough for a share.
    if (const auto p = part.money(), w = whole.money(); p && w)
        return shareText(p->cents(), w->cents());
    const double share = whole.isZero() ? 0.0 : part.toDouble() * 100.0 / whole.toDouble();
    return c.toString(share, 'f', 2) + QStringLiteral("%");
}

QString shareText(qint64 part, qint64 whole)
{
    QLocale c(QLocale::C);
    c.setNumberOptions(QLocale::DefaultNumberOptions);
    if (whole == 0)
        return QStringLiteral("0.00%");
    // Hundredths of a percent, rounded half away from zero on the exact quotient.
    __int128 num = __int128(part) * 10000 * 2, den = __int128(whole) * 2;
    if (den < 0) {
        num = -num;
        den = -den;
    }
    const __int128 q = (num + (num < 0 ? -den / 2 : den / 2)) / den;
    const __int128 whole64 = q / 100;
    if (whole64 > std::numeric_limits<qint64>::max() || whole64 < std::numeric_limits<qint64>::min())
        return c.toString(double(part) * 100.0 / double(whole), 'f', 2) + QStringLiteral("%");
    const int cents = int(q < 0 ? -(q % 100) : q % 100);
    const QString sign = q < 0 && whole64 == 0 ? QStringLiteral("-") : QString();
    return sign + c.toString(qint64(whole64)) + QLatin1Char('.') + QString::number(cents).rightJustified(2, u'0') +
           QLatin1Char('%');
}

QString percentText(double ratio)
{
    QLocale c(QLocale::C);
    c.setNumberOptions(QLocale::DefaultNumberOptions);
    // A ratio of two amounts lies a hair below a half more often than above
    // (0.12845 is 0.1284499…); the nudge decides halves as the exact quotient does.
    const double p = ratio * 100.0;
    return c.toString(p + std::copysign(1e-9, p), 'f', 2) + QLatin1Char('%');
}

std::vector<PieSlice> pieSlices(const GroupedRows& rows, double minorShare)
{
    // Only what is above zero can be a slice; the shares are of that whole.
    double whole = 0;
    for (const GroupRow& r : rows.rows)
        if (r.amount.sign() > 0)
            whole += r.amount.toDouble();
    if (whole == 0)
        return {};
    auto percent = [&](double cents) { return cents * 100.0 / whole; };
    std::vector<const GroupRow*> major, minor;
    for (const GroupRow& r : rows.rows) {
        if (r.amount.sign() <= 0)
            continue;
        (percent(r.amount.toDouble()) < minorShare ? minor : major).push_back(&r);
    }
    if (minor.size() == 1) {
        major.push_back(minor.front());
        std::sort(major.begin(), major.end());   // back in the order of the rows
        minor.clear();
    }
    QLocale c(QLocale::C);
    auto label = [&](const QString& name, double cents) {
        return name + QLatin1Char(' ') + c.toString(percent(cents), 'f', 2) + QLatin1Char('%');
    };
    std::vector<PieSlice> out;
    for (const GroupRow* r : major)
        out.push_back({r->key, label(r->key, r->amount.toDouble()), r->amount.toDouble() / 100.0});
    if (!minor.empty()) {
        double rest = 0;
        for (const GroupRow* r : minor)
            rest += r->amount.toDouble();
        const QString other = QStringLiteral("其他");
        out.push_back({other, label(other, rest), rest / 100.0});
    }
    return out;
}

DebtsReport debtsReport(Database& db, const QString& book, const ReportFilter& filter)
{
    DebtsReport out;
    ReportFilter f = filter;
    f.category.reset();
    out.debts = groupedSide(db, book, EntryKind::Debt, {EntryRole::Category}, StatisticsSort::AmountDesc, f);
    out.claims = groupedSide(db, book, EntryKind::Claim, {EntryRole::Category}, StatisticsSort::AmountDesc, f);
    return out;
}

// ---- Analysis --------------------------------------------------------------

const std::vector<AnalysisGrouping>& analysisGroupings()
{
    static const std::vector<AnalysisGrouping> items = {
        {QStringLiteral("日收入"), QStringLiteral("日支出"), {EntryRole::Date}},
        {QStringLiteral("月收入"), QStringLiteral("月支出"), {EntryRole::Date, 7}},
        {QStringLiteral("年收入"), QStringLiteral("年支出"), {EntryRole::Date, 4}},
        {QStringLiteral("家庭成员"), QStringLiteral("家庭成员"), {EntryRole::Member}},
        {QStringLiteral("收入类别"), QStringLiteral("支出类别"), {EntryRole::Category}},
        {QStringLiteral("账户名称"), QStringLiteral("账户名称"), {EntryRole::Account}},
    };
    return items;
}

GroupedRows analysisReport(Database& db, const QString& book, EntryKind side, int grouping, const ReportFilter& filter)
{
    const AnalysisGrouping& g = analysisGroupings().at(size_t(grouping));
    const Conditions cond = conditions(filter, entryKindInfo(side));
    return readGroups(db, groupedSql(side, g.by, cond.sql, QStringLiteral(" ORDER BY ") + orderExpr(side, g.by)),
                      QVariantList{book} + cond.params);
}

// ---- Account query ---------------------------------------------------------

AccountQueryResult accountQuery(Database& db, const QString& book, const AccountQueryFilter& f)
{
    QString sql = QStringLiteral("SELECT theType, FName, AName, AMoney, Remark FROM SAccount "
                                 "WHERE BName=? AND theState='启用'");
    QVariantList params{book};
    if (f.type) {
        sql += QStringLiteral(" AND theType=?");
        params << *f.type;
    }
    if (f.member) {
        sql += QStringLiteral(" AND FName=?");
        params << *f.member;
    }
    if (f.account) {
        sql += QStringLiteral(" AND AName=?");
        params << *f.account;
    }
    if (f.remark) {
        // The typed text is found as it is: % and _ are no wildcards.
        QString t = *f.remark;
        t.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('%'), QStringLiteral("\\%"))
            .replace(QLatin1Char('_'), QStringLiteral("\\_"));
        sql += QStringLiteral(" AND Remark LIKE ? ESCAPE '\\'");
        params << QStringLiteral("%") + t + QStringLiteral("%");
    }
    sql += QStringLiteral(" ORDER BY theType COLLATE GBK, FName COLLATE GBK, AName COLLATE GBK");
    AccountQueryResult out;
    QSqlQuery& q = db.run(sql, params);
    while (q.next()) {
        AccountQueryRow r{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                          Money::fromCents(q.value(3).toLongLong()), q.value(4).toString()};
        out.total += r.balance;
        out.rows.push_back(std::move(r));
    }
    return out;
}

// ---- Monthly category cross tables -------------------------------------------

const std::vector<CrossTableInfo>& crossTables()
{
    static const std::vector<CrossTableInfo> items = {
        {QStringLiteral("收入月报表-按收入类别"), QStringLiteral("N41"), EntryKind::Income, EntryRole::Category},
        {QStringLiteral("收入月报表-按账户名称"), QStringLiteral("N45"), EntryKind::Income, EntryRole::Account},
        {QStringLiteral("收入月报表-按家庭成员"), QStringLiteral("N42"), EntryKind::Income, EntryRole::Member},
        {QStringLiteral("支出月报表-按支出类别"), QStringLiteral("N46"), EntryKind::Expense, EntryRole::Category},
        {QStringLiteral("支出月报表-按账户名称"), QStringLiteral("N47"), EntryKind::Expense, EntryRole::Account},
        {QStringLiteral("支出月报表-按家庭成员"), QStringLiteral("N48"), EntryKind::Expense, EntryRole::Member},
    };
    return items;
}

CrossTableReport crossTableReport(Database& db, const QString& book, const CrossTableInfo& info,
                                  const ReportProgress& progress)
{
    // One pass over the book's records (an index holds every column read);
    // the sums are made here, so the engine sorts nothing.
    const EntryKindInfo& k = entryKindInfo(info.kind);
    BareStatement s(db, QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE BName=?")
                            .arg(k.column(EntryRole::Date), k.column(info.group), k.column(EntryRole::Amount), l1(k.table)),
                    {book});

    qint64 expected = 0;
    if (progress) {
        expected = db.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE BName=?").arg(l1(k.table)),
                             {book}).toLongLong();
        progress(0, expected);
    }

    QList<QByteArray> monthKeys;
    QHash<QByteArray, int> monthIndex;
    QList<QByteArray> groupLabels;
    QHash<QByteArray, int> groupIndex;
    std::vector<std::vector<MoneyTotal>> sums;   // [month][group], exact beyond 64 bits

    QByteArray lastMonth, lastGroup;
    int lastMonthAt = -1, lastGroupAt = -1;
    qint64 rows = 0;
    while (s.next()) {
        const std::string_view dateText = s.text(0), groupText = s.text(1);
        const char* date = dateText.data();
        const int dateLen = std::min(int(dateText.size()), 7);
        const char* group = groupText.data();
        const int groupLen = int(groupText.size());
        const qint64 amount = s.integer(2);

        if (lastMonthAt < 0 || lastMonth.size() != dateLen || memcmp(lastMonth.constData(), date, size_t(dateLen)) != 0) {
            lastMonth = QByteArray(date ? date : "", dateLen);
            auto it = monthIndex.constFind(lastMonth);
            if (it == monthIndex.constEnd()) {
                it = monthIndex.insert(lastMonth, int(monthKeys.size()));
                monthKeys.push_back(lastMonth);
                sums.emplace_back(size_t(groupLabels.size()));
            }
            lastMonthAt = *it;
        }
        if (lastGroupAt < 0 || lastGroup.size() != groupLen || memcmp(lastGroup.constData(), group, size_t(groupLen)) != 0) {
            lastGroup = QByteArray(group ? group : "", groupLen);
            const QByteArray key = foldAscii(lastGroup.constData(), int(lastGroup.size()));
            auto it = groupIndex.constFind(key);
            if (it == groupIndex.constEnd()) {
                it = groupIndex.insert(key, int(groupLabels.size()));
                groupLabels.push_back(lastGroup);
                for (auto& m : sums)
                    m.emplace_back();
            }
            lastGroupAt = *it;
        }
        sums[size_t(lastMonthAt)][size_t(lastGroupAt)] += Money::fromCents(amount);
        if (progress && (++rows & 0xFFFF) == 0)
            progress(rows, expected);
    }

    // Months ascending as text; groups in the program's name order.
    std::vector<int> monthOrder(size_t(monthKeys.size())), groupOrder(size_t(groupLabels.size()));
    for (size_t i = 0; i < monthOrder.size(); ++i)
        monthOrder[i] = int(i);
    for (size_t i = 0; i < groupOrder.size(); ++i)
        groupOrder[i] = int(i);
    std::sort(monthOrder.begin(), monthOrder.end(), [&](int a, int b) { return monthKeys[a] < monthKeys[b]; });
    QStringList groupTexts;
    for (const QByteArray& g : groupLabels)
        groupTexts << QString::fromUtf8(g);
    std::sort(groupOrder.begin(), groupOrder.end(), [&](int a, int b) {
        const int c = compareGbk(groupTexts[a], groupTexts[b]);
        return c != 0 ? c < 0 : groupLabels[a] < groupLabels[b];
    });

    CrossTableReport out;
    for (int g : groupOrder)
        out.groups << groupTexts[g];
    out.groupTotals.assign(groupOrder.size(), MoneyTotal());
    for (int m : monthOrder) {
        out.months << QString::fromUtf8(monthKeys[m]);
        std::vector<MoneyTotal> row;
        row.reserve(groupOrder.size());
        MoneyTotal monthTotal;
        for (size_t gi = 0; gi < groupOrder.size(); ++gi) {
            const MoneyTotal v = sums[size_t(m)][size_t(groupOrder[gi])];
            row.push_back(v);
            monthTotal += v;
            out.groupTotals[gi] += v;
        }
        out.monthTotals.push_back(monthTotal);
        out.grandTotal += monthTotal;
        out.cells.push_back(std::move(row));
    }
    if (progress)
        progress(expected, expected);
    return out;
}
