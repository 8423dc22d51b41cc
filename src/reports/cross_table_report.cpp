/*
 * Builds the monthly cross tables. A fixed list names each table by its side (income or expense)
 * and the field to group by. crossTableReport reads each record of the book once, sums the amounts
 * into a month-by-group grid, then sorts months and groups and adds month, group and grand totals.
 * Months and groups are numbered in the order they are first met, each with a hash from key to
 * number. sums grows a row for each new month and a column for each new group, so the grid stays
 * rectangular.
 */
#include "reports/report_service.h"
#include "data/gbk.h"
#include "reports/report_sql.h"

#include "data/bare_statement.h"
#include "data/database.h"

#include <QHash>
#include <QSqlQuery>
#include <algorithm>
#include <cstring>
#include <string_view>

using namespace reportsql;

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
    // Only the book is bound. The loop below does not rely on any row order; its caches merely
    // skip lookups when neighbouring rows repeat a value.
    BareStatement s(db, QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE BName=?")
                            .arg(k.column(EntryRole::Date), k.column(info.group), k.column(EntryRole::Amount), l1(k.table)),
                    {book});

    qint64 expected = 0;
    if (progress) {
        // The count costs a second query, so it is made only when a caller watches progress.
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
        // Only the first seven bytes of the date text form the month key; a shorter text is kept
        // whole.
        const int dateLen = std::min(int(dateText.size()), 7);
        const char* group = groupText.data();
        const int groupLen = int(groupText.size());
        const qint64 amount = s.integer(2);

        // The last month is cached, so consecutive rows with the same month need no hash lookup. A
        // new month gets the next number and a row of zero sums as wide as the groups seen so far.
        if (lastMonthAt < 0 || lastMonth.size() != dateLen || memcmp(lastMonth.constData(), date, size_t(dateLen)) != 0) {
            // A null data pointer becomes an empty key.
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
            // Groups are keyed by foldAscii of the label. Labels that fold alike share one column,
            // which carries the spelling met first.
            const QByteArray key = foldAscii(lastGroup.constData(), int(lastGroup.size()));
            auto it = groupIndex.constFind(key);
            if (it == groupIndex.constEnd()) {
                it = groupIndex.insert(key, int(groupLabels.size()));
                groupLabels.push_back(lastGroup);
                // A new group widens each existing month row by one zero sum.
                for (auto& m : sums)
                    m.emplace_back();
            }
            lastGroupAt = *it;
        }
        sums[size_t(lastMonthAt)][size_t(lastGroupAt)] += Money::fromCents(amount);
        // With progress set, rows is counted, and the mask calls progress once every 65536 rows.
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
        // Ties under compareGbk fall back to the raw bytes, so the order is total and does not
        // depend on hash order.
        return c != 0 ? c < 0 : groupLabels[a] < groupLabels[b];
    });

    CrossTableReport out;
    for (int g : groupOrder)
        out.groups << groupTexts[g];
    // Group totals are indexed by sorted position gi, not by the number a group was given when
    // first met.
    out.groupTotals.assign(groupOrder.size(), MoneyTotal());
    for (int m : monthOrder) {
        out.months << QString::fromUtf8(monthKeys[m]);
        std::vector<MoneyTotal> row;
        row.reserve(groupOrder.size());
        MoneyTotal monthTotal;
        for (size_t gi = 0; gi < groupOrder.size(); ++gi) {
            // This is where cells are reordered: sums is indexed by first-met numbers, while the
            // output uses sorted positions.
            const MoneyTotal v = sums[size_t(m)][size_t(groupOrder[gi])];
            row.push_back(v);
            monthTotal += v;
            out.groupTotals[gi] += v;
        }
        out.monthTotals.push_back(monthTotal);
        out.grandTotal += monthTotal;
        out.cells.push_back(std::move(row));
    }
    // A final call tells the caller the work is complete, whatever was reported before.
    if (progress)
        progress(expected, expected);
    return out;
}
