#include "support/test_database.h"

#include "bookkeeping/entry_service.h"
#include "ui/query_table_model.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QFont>
#include <gtest/gtest.h>

namespace {

TEST(QueryTableModel, LoadsByBlocksFormatsMoneyAndSortsByTitle)
{
    TestDatabase t;
    Database& db = t.db();
    {
        Transaction tx(db);
        for (int i = 0; i < 600; ++i)
            writeOnce(db, QStringLiteral("INSERT INTO InTable(BName,IDate,IName,IMoney,AName,FName,Remark) VALUES(?,?,?,?,'现金','爸爸','')"),
                   {t.state().CurrentBookName, QDate(2024, 1, 1).addDays(i % 300).toString(QStringLiteral("yyyy-MM-dd")),
                    i % 2 ? QStringLiteral("工资") : QStringLiteral("奖金"), qint64(i) * 100000 + 5});
        tx.commit();
    }
    t.state().EntrySortOrder = QStringLiteral("1");
    EntryService income(t.dm(), EntryKind::Income);
    QueryTableModel model(db);
    model.setMoneyColumns({QStringLiteral("金额")});
    model.setQuery(income.listSql({}), income.listParams({}));

    EXPECT_EQ(model.titles(), QStringList({"ID", "日期", "收入类别", "金额", "账户名称", "家庭成员", "备注"}));
    EXPECT_EQ(model.rowCount(), QueryTableModel::kBlock);
    const int money = model.columnOf(QStringLiteral("金额"));
    EXPECT_EQ(model.index(3, money).data().toString(), QStringLiteral("3,000.05"));
    EXPECT_EQ(model.index(3, money).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(model.value(3, QStringLiteral("金额")).toLongLong(), 300005);
    while (model.canFetchMore())
        model.fetchMore();
    EXPECT_EQ(model.rowCount(), 600);
    EXPECT_EQ(model.id(599) - model.id(0), 599);
    EXPECT_FALSE(model.canFetchMore());

    // The model keeps to the rules of item models through everything below.
    // (The tester is attached only now: it fetches every block itself.)
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);

    // First click: ascending, red bold title; second: descending, blue bold.
    model.toggleSort(money);
    EXPECT_EQ(model.value(0, QStringLiteral("金额")).toLongLong(), 5);
    EXPECT_EQ(model.headerData(money, Qt::Horizontal, Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
    EXPECT_TRUE(model.headerData(money, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal, Qt::FontRole).isValid());
    model.toggleSort(money);
    EXPECT_EQ(model.value(0, QStringLiteral("金额")).toLongLong(), 599 * 100000 + 5);
    EXPECT_EQ(model.headerData(money, Qt::Horizontal, Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::blue));

    // A change shows after a refresh, the sort kept; a new statement drops the sort.
    ASSERT_FALSE(income.add({"2024-12-31", "工资", "99999999", "现金", "", "爸爸", ""}).has_value());
    model.refresh();
    EXPECT_EQ(model.index(0, money).data().toString(), QStringLiteral("99,999,999.00"));
    const ListCondition march = income.thisMonth(QDate(2024, 3, 5));
    model.setQuery(income.listSql(march), income.listParams(march));
    EXPECT_EQ(model.sortColumn(), -1);
    EXPECT_EQ(model.rowCount(), int(income.summary(march).count));

    // An empty result still has its titles.
    const ListCondition none = income.filter({.member = QStringLiteral("没有的人")});
    model.setQuery(income.listSql(none), income.listParams(none));
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 7);
}

} // namespace
