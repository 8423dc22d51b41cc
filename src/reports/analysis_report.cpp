/*
 * Lists the groupings the analysis windows offer and runs one of them. Each grouping pairs the
 * income and expense wording with the entry field to group by. analysisReport looks the grouping
 * up by index, turns the filter into SQL conditions for the chosen side and reads the grouped
 * totals, ordered by the same grouped expression.
 */
#include "reports/report_service.h"
#include "reports/report_sql.h"

#include "data/database.h"

using namespace reportsql;

// ---- Analysis --------------------------------------------------------------

const std::vector<AnalysisGrouping>& analysisGroupings()
{
    // A grouping's position in this list is the number the windows pass in, so the combo box built
    // from it must keep the same order.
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
    // at() throws std::out_of_range for an index outside the list, such as -1 from a combo box
    // with no current item.
    const AnalysisGrouping& g = analysisGroupings().at(size_t(grouping));
    const Conditions cond = conditions(filter, entryKindInfo(side));
    // The book comes first in the parameters, ahead of those of the conditions.
    return readGroups(db, groupedSql(side, g.by, cond.sql, QStringLiteral(" ORDER BY ") + orderExpr(side, g.by)),
                      QVariantList{book} + cond.params);
}
