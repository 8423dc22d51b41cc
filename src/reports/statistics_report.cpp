#include "reports/report_service.h"
#include "data/gbk.h"
#include "reports/report_sql.h"

#include "data/database.h"

#include <QLocale>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

using namespace reportsql;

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
