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

namespace {

struct SideColumns {
    const char* table;
    const char* date;
    const char* amount;
    const char* category;   // nullptr: the side has no category condition
};

constexpr SideColumns kIncome{"InTable", "IDate", "IMoney", "IName"};
constexpr SideColumns kExpense{"OutTable", "ODate", "OMoney", "OName"};
constexpr SideColumns kDebts{"Borrow", "BDate", "BMoney", nullptr};
constexpr SideColumns kClaims{"Debt", "DDate", "DMoney", nullptr};

const SideColumns& sideColumns(BookSide side)
{
    return side == BookSide::Income ? kIncome : kExpense;
}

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

Conditions conditions(const ReportFilter& f, const SideColumns& c)
{
    Conditions out;
    if (f.from && f.to) {
        out.sql += QStringLiteral(" AND %1 BETWEEN ? AND ?").arg(QLatin1String(c.date));
        out.params << dayText(*f.from) << dayText(*f.to);
    }
    if (f.category && c.category) {
        out.sql += QStringLiteral(" AND %1=?").arg(QLatin1String(c.category));
        out.params << *f.category;
    }
    if (f.account) {
        out.sql += QStringLiteral(" AND AName=?");
        out.params << *f.account;
    }
    if (f.member) {
        out.sql += QStringLiteral(" AND FName=?");
        out.params << *f.member;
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

bool isNameExpr(const char* expr)
{
    const QLatin1String e(expr);
    return e.endsWith(QLatin1String("Name")) || e.endsWith(QLatin1String("Pro"));
}

// The order of a group column: names in the program's name order.
QString orderExpr(const char* expr)
{
    return isNameExpr(expr) ? QStringLiteral("%1 COLLATE GBK").arg(QLatin1String(expr)) : QString::fromLatin1(expr);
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
    for (BookSide side : {BookSide::Income, BookSide::Expense}) {
        const SideColumns& c = sideColumns(side);
        const Conditions cond = conditions(people, c);
        const QString sql = QStringLiteral("SELECT substr(%1,1,%2), count(*), MONEYSUM(%3) FROM %4 "
                                           "WHERE BName=? AND %1>=? AND %1<?%5 GROUP BY 1")
                                .arg(QLatin1String(c.date)).arg(width).arg(QLatin1String(c.amount))
                                .arg(QLatin1String(c.table), cond.sql);
        QSqlQuery& q = db.run(sql, QVariantList{book, dayText(begin), dayText(end)} + cond.params);
        while (q.next()) {
            const auto it = index.constFind(q.value(0).toString());
            if (it == index.constEnd())
                continue;
            PeriodRow& row = out.rows[size_t(*it)];
            const qint64 count = q.value(1).toLongLong();
            const MoneyTotal amount = MoneyTotal::fromSql(q.value(2));
            if (side == BookSide::Income) {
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
        {QStringLiteral("收支类别"), QStringLiteral("收入名称"), QStringLiteral("支出名称"), "IName", "OName"},
        {QStringLiteral("账户名称"), QStringLiteral("账户名称"), QStringLiteral("账户名称"), "AName", "AName"},
        {QStringLiteral("家庭成员"), QStringLiteral("家庭成员"), QStringLiteral("家庭成员"), "FName", "FName"},
        {QStringLiteral("日期"), QStringLiteral("日期"), QStringLiteral("日期"), "IDate", "ODate"},
        {QStringLiteral("月份"), QStringLiteral("月份"), QStringLiteral("月份"), "substr(IDate,1,7)", "substr(ODate,1,7)"},
        {QStringLiteral("年份"), QStringLiteral("年份"), QStringLiteral("年份"), "substr(IDate,1,4)", "substr(ODate,1,4)"},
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

QString groupedSql(const SideColumns& c, const char* expr, const QString& where, const QString& order)
{
    return QStringLiteral("SELECT %1, count(*), MONEYSUM(%2) FROM %3 WHERE BName=?%4 GROUP BY %1%5")
        .arg(QLatin1String(expr), QLatin1String(c.amount), QLatin1String(c.table), where, order);
}

QString sortClause(StatisticsSort sort, const char* expr)
{
    // Ties keep a fixed order: by the group itself.
    const QString name = orderExpr(expr);
    switch (sort) {
    case StatisticsSort::None: return QString();
    case StatisticsSort::AmountDesc: return QStringLiteral(" ORDER BY 3 DESC, ") + name;
    case StatisticsSort::AmountAsc: return QStringLiteral(" ORDER BY 3, ") + name;
    case StatisticsSort::CountDesc: return QStringLiteral(" ORDER BY 2 DESC, ") + name;
    case StatisticsSort::CountAsc: return QStringLiteral(" ORDER BY 2, ") + name;
    case StatisticsSort::NameDesc: return QStringLiteral(" ORDER BY ") + name + QStringLiteral(" DESC");
    case StatisticsSort::NameAsc: return QStringLiteral(" ORDER BY ") + name;
    }
    return QString();
}

GroupedRows groupedSide(Database& db, const QString& book, const SideColumns& c, const char* expr,
                        StatisticsSort sort, const ReportFilter& filter)
{
    const Conditions cond = conditions(filter, c);
    return readGroups(db, groupedSql(c, expr, cond.sql, sortClause(sort, expr)), QVariantList{book} + cond.params);
}

} // namespace

StatisticsReport statisticsReport(Database& db, const QString& book, int grouping, StatisticsSort sort,
                                  const ReportFilter& filter)
{
    const StatisticsGrouping& g = statisticsGroupings().at(size_t(grouping));
    ReportFilter f = filter;
    f.category.reset();
    StatisticsReport out;
    out.income = groupedSide(db, book, kIncome, g.incomeExpr, sort, f);
    out.expense = groupedSide(db, book, kExpense, g.expenseExpr, sort, f);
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
    // Walks each account's journal backwards from its latest entry: the
    // first one dated on or before the day carries the balance.  The index on
    // (book, account, ID, date) holds the date, so the walk reads no record
    // until the one it returns.  The unary plus keeps the planner off the date
    // index, which would sort every earlier row of the book by ID instead.
    const QString sql = QStringLiteral("SELECT AMoney FROM UList WHERE BName=? AND AName=? AND +theDate<=? "
                                       "ORDER BY ID DESC LIMIT 1");
    for (AccountBalanceRow& r : out)
        r.balance = Money::fromCents(db.scalar(sql, {book, r.account, dayText(day)}).toLongLong());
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
    out.debts = groupedSide(db, book, kDebts, "BPro", StatisticsSort::AmountDesc, f);
    out.claims = groupedSide(db, book, kClaims, "DPro", StatisticsSort::AmountDesc, f);
    return out;
}

// ---- Analysis --------------------------------------------------------------

const std::vector<AnalysisGrouping>& analysisGroupings()
{
    static const std::vector<AnalysisGrouping> items = {
        {QStringLiteral("日收入"), QStringLiteral("日支出"), "IDate", "ODate"},
        {QStringLiteral("月收入"), QStringLiteral("月支出"), "substr(IDate,1,7)", "substr(ODate,1,7)"},
        {QStringLiteral("年收入"), QStringLiteral("年支出"), "substr(IDate,1,4)", "substr(ODate,1,4)"},
        {QStringLiteral("家庭成员"), QStringLiteral("家庭成员"), "FName", "FName"},
        {QStringLiteral("收入类别"), QStringLiteral("支出类别"), "IName", "OName"},
        {QStringLiteral("账户名称"), QStringLiteral("账户名称"), "AName", "AName"},
    };
    return items;
}

GroupedRows analysisReport(Database& db, const QString& book, BookSide side, int grouping, const ReportFilter& filter)
{
    const AnalysisGrouping& g = analysisGroupings().at(size_t(grouping));
    const char* expr = side == BookSide::Income ? g.incomeExpr : g.expenseExpr;
    const SideColumns& c = sideColumns(side);
    const Conditions cond = conditions(filter, c);
    return readGroups(db, groupedSql(c, expr, cond.sql, QStringLiteral(" ORDER BY ") + orderExpr(expr)),
                      QVariantList{book} + cond.params);
}

// ---- Account query ---------------------------------------------------------

QStringList accountTypeItems()
{
    return {QStringLiteral("现金"), QStringLiteral("银行卡"), QStringLiteral("信用卡"), QStringLiteral("电子账户"),
            QStringLiteral("其它")};
}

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
        {QStringLiteral("收入月报表-按收入类别"), QStringLiteral("N41"), BookSide::Income, "InTable", "IDate", "IMoney", "IName"},
        {QStringLiteral("收入月报表-按账户名称"), QStringLiteral("N45"), BookSide::Income, "InTable", "IDate", "IMoney", "AName"},
        {QStringLiteral("收入月报表-按家庭成员"), QStringLiteral("N42"), BookSide::Income, "InTable", "IDate", "IMoney", "FName"},
        {QStringLiteral("支出月报表-按支出类别"), QStringLiteral("N46"), BookSide::Expense, "OutTable", "ODate", "OMoney", "OName"},
        {QStringLiteral("支出月报表-按账户名称"), QStringLiteral("N47"), BookSide::Expense, "OutTable", "ODate", "OMoney", "AName"},
        {QStringLiteral("支出月报表-按家庭成员"), QStringLiteral("N48"), BookSide::Expense, "OutTable", "ODate", "OMoney", "FName"},
    };
    return items;
}

CrossTableReport crossTableReport(Database& db, const QString& book, const CrossTableInfo& info,
                                  const ReportProgress& progress)
{
    // One pass over the book's records (an index holds every column read);
    // the sums are made here, so the engine sorts nothing.
    BareStatement s(db, QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE BName=?")
                            .arg(QLatin1String(info.dateColumn), QLatin1String(info.groupColumn),
                                 QLatin1String(info.amountColumn), QLatin1String(info.table)),
                    {book});

    qint64 expected = 0;
    if (progress) {
        expected = db.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE BName=?").arg(QLatin1String(info.table)),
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
