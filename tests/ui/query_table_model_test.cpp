#include "support/qstring_print.h"
#include "support/test_database.h"

#include "bookkeeping/entry_service.h"
#include "ui/query_table_model.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QFont>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

TEST(QueryTableModel, FormatsMoneyAndSortsByTitle)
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
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setMoneyColumns({QStringLiteral("金额")});
    model.setQuery(income.listQuery({}));

    EXPECT_EQ(model.titles(), QStringList({"ID", "日期", "收入类别", "金额", "账户名称", "家庭成员", "备注"}));
    EXPECT_EQ(model.rowCount(), 600);
    const int money = model.columnOf(QStringLiteral("金额"));
    EXPECT_EQ(model.index(3, money).data().toString(), QStringLiteral("3,000.05"));
    EXPECT_EQ(model.index(3, money).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(model.value(3, QStringLiteral("金额")).toLongLong(), 300005);
    EXPECT_EQ(model.id(599) - model.id(0), 599);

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
    EXPECT_EQ(model.rowCount(), 601);
    EXPECT_EQ(model.index(0, money).data().toString(), QStringLiteral("99,999,999.00"));
    const ListCondition march = income.thisMonth(QDate(2024, 3, 5));
    model.setQuery(income.listQuery(march));
    EXPECT_EQ(model.sortColumn(), -1);
    EXPECT_EQ(model.rowCount(), int(income.summary(march).count));

    // An empty result still has its titles.
    const ListCondition none = income.filter({.member = QStringLiteral("没有的人")});
    model.setQuery(income.listQuery(none));
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 7);
}

// A click on the title of a name column sorts in GBK order (Chinese names by
// pinyin), on either engine, as the sort boxes do; other columns as they are.
TEST(QueryTableModel, ATitleClickSortsNamesInGbkOrder)
{
    TestDatabase t;
    Database& db = t.db();
    const char* accounts[] = {"支付宝", "abc", "现金", "ABD", "银行卡", "现金"};
    for (int i = 0; i < 6; ++i)
        writeOnce(db, QStringLiteral("INSERT INTO InTable(BName,IDate,IName,IMoney,AName,FName,Remark) VALUES(?,?,'工资',?,?,'爸爸','')"),
                  {t.state().CurrentBookName, QStringLiteral("2024-01-0%1").arg(6 - i), qint64(100 * i), QString::fromUtf8(accounts[i])});
    EntryService income(t.dm(), EntryKind::Income);
    QueryTableModel model(db);
    model.setQuery(income.listQuery({}));
    const int account = model.columnOf(QStringLiteral("账户名称"));
    auto column = [&](const QString& title) {
        QStringList out;
        for (int r = 0; r < model.rowCount(); ++r)
            out << model.value(r, title).toString();
        return out.join(u',');
    };
    model.toggleSort(account);
    EXPECT_EQ(column(QStringLiteral("账户名称")), QStringLiteral("ABD,abc,现金,现金,银行卡,支付宝"));
    EXPECT_LT(model.id(2), model.id(3));   // equal names in the order of entry
    model.toggleSort(account);
    EXPECT_EQ(column(QStringLiteral("账户名称")), QStringLiteral("支付宝,银行卡,现金,现金,abc,ABD"));
    model.toggleSort(model.columnOf(QStringLiteral("日期")));
    EXPECT_EQ(column(QStringLiteral("日期")), QStringLiteral("2024-01-01,2024-01-02,2024-01-03,2024-01-04,2024-01-05,2024-01-06"));
}

// A list with many ties, NULLs, empty texts and Chinese names, longer than
// ten blocks so that a jump into the middle is far from both ends.  With
// indexes most orders are read by seeking on the key; without, the engine
// sorts and the list keeps the order of IDs.
struct PagedList {
    TestDatabase t;
    static constexpr int kRows = 3100;

    explicit PagedList(bool indexed = true)
    {
        Database& db = t.db();
        // The key mixes NULL, numbers and (on the file engine, where a column
        // may hold any kind) texts; names compare without letter case.
        const bool server = db.onServer();
        db.execScript(server ? QStringLiteral("CREATE TABLE Paged (ID BIGINT PRIMARY KEY, Grp BIGINT NOT NULL, K DOUBLE PRECISION,"
                                              " Name TEXT COLLATE \"C\", Amount BIGINT NOT NULL)")
                             : QStringLiteral("CREATE TABLE Paged (ID INTEGER PRIMARY KEY, Grp INTEGER NOT NULL, K INTEGER,"
                                              " Name TEXT COLLATE NOCASE, Amount INTEGER NOT NULL)"));
        if (indexed)
            db.execScript(db.dialect().statement(
                QStringLiteral("CREATE INDEX Paged_K ON Paged(K); CREATE INDEX Paged_Name ON Paged(Name COLLATE GBK);"
                               " CREATE INDEX Paged_Grp_Name ON Paged(Grp, Name COLLATE GBK)")));
        const QStringList names = {QStringLiteral("张三"), QStringLiteral("李四"), QString(), QStringLiteral("王五"),
                                   QStringLiteral("abc"), QStringLiteral("阿姨"), QStringLiteral("Zed"), QStringLiteral("ABC"), QStringLiteral("abd")};
        Transaction tx(db);
        for (int i = 0; i < kRows; ++i) {
            const QVariant k = i % 11 == 0 ? QVariant()
                               : i % 7 == 0 ? (server ? QVariant(double(10 + i % 3)) : QVariant(QStringLiteral("k%1").arg(i % 3)))
                               : i % 17 == 0 ? QVariant(double(i % 5) + 0.5)
                                             : QVariant(qint64(i % 5));
            const QVariant name = i % 13 == 0 ? QVariant() : QVariant(names[i % names.size()]);
            db.run(QStringLiteral("INSERT INTO Paged(ID,Grp,K,Name,Amount) VALUES(?,?,?,?,?)"),
                   {qint64(i * 3 + 7), qint64(i % 4 == 0), k, name, qint64((i * 7919) % 1000)});
        }
        tx.commit();
    }

    // The IDs in order from one plain query over every row.
    QList<qint64> expected(const QString& where, const QVariantList& params, const QString& order)
    {
        QList<qint64> ids;
        QSqlQuery& q = t.db().run(QStringLiteral("SELECT ID FROM Paged %1 ORDER BY %2").arg(where, order), params);
        while (q.next())
            ids << q.value(0).toLongLong();
        q.finish();
        return ids;
    }
};

// Reads every row in the given order of rows and compares it with the plain query.
void expectRows(const QueryTableModel& model, const QList<qint64>& expected, const QList<int>& rows, const char* what)
{
    ASSERT_EQ(model.rowCount(), expected.size()) << what;
    for (int r : rows)
        ASSERT_EQ(model.id(r), expected[r]) << what << " row " << r;
}

void expectEveryOrderAndEveryWayOfReading(bool indexed)
{
    PagedList list(indexed);
    auto list_ = [](const QString& condition, const QVariantList& params, const QList<ListOrderTerm>& order) {
        return ListQuery{{QStringLiteral("ID"), QStringLiteral("K AS 键"), QStringLiteral("Name AS 名称"), QStringLiteral("Amount AS 数额")},
                         QStringLiteral("Paged"), condition, params, order};
    };
    const ListOrderTerm id{QStringLiteral("ID"), QString(), false}, idDown{QStringLiteral("ID"), QString(), true};
    const QString gbk = QStringLiteral("GBK");
    struct Case {
        const char* what;
        ListQuery query;         // the list
        QString where;           // its condition, for the plain query
        QVariantList params;
        QString order;           // its order, for the plain query
        int titleClicks = 0;     // clicks on `column` before reading
        const char* column = "";
    };
    const Case cases[] = {
        {"by key", list_({}, {}, {{"K", {}, false}, id}), "", {}, "K, ID"},
        {"by key descending", list_({}, {}, {{"K", {}, true}, idDown}), "", {}, "K DESC, ID DESC"},
        {"by name, GBK", list_({}, {}, {{"Name", gbk, false}, id}), "", {}, "Name COLLATE GBK, ID"},
        {"by name descending, ID ascending", list_("Grp=?", {1}, {{"Name", gbk, true}, id}), "WHERE Grp=?", {1},
         "Name COLLATE GBK DESC, ID"},
        {"by entry", list_("Grp=?", {0}, {idDown}), "WHERE Grp=?", {0}, "ID DESC"},
        // The group is not a listed column: its key is read beside the listed ones.
        {"by an unlisted group, then name", list_({}, {}, {{"Grp", {}, false}, {"Name", gbk, false}, id}), "", {},
         "Grp, Name COLLATE GBK, ID"},
        {"title click on key", list_({}, {}, {id}), "", {}, "K, ID", 1, "键"},
        {"second title click on name", list_({}, {}, {id}), "", {}, "Name DESC, ID DESC", 2, "名称"},
        {"title click on amount", list_("Grp=?", {0}, {id}), "WHERE Grp=?", {0}, "Amount, ID", 1, "数额"},
    };
    // The random reads differ from run to run; a failure names its seed.
    const quint32 seed = QRandomGenerator::global()->generate();
    SCOPED_TRACE(testing::Message() << "random rows from seed " << seed);
    QRandomGenerator pick(seed);
    for (const Case& c : cases) {
        const QList<qint64> expected = list.expected(c.where, c.params, c.order);
        const int n = int(expected.size());
        QList<int> forward, jumps, random;
        for (int r = 0; r < n; ++r)
            forward << r;
        // The navigator's ways: the last row first, then the middle, then back to the start.
        for (int r : {n - 1, n / 2, n / 2 - 1, 0, n - 300, n / 3 + 5, 1})
            jumps << r;
        for (int i = 0; i < 100; ++i)
            random << int(pick.bounded(n));
        for (const QList<int>& rows : {forward, jumps, random}) {
            QueryTableModel model(list.t.db());
            model.setQuery(c.query);
            for (int i = 0; i < c.titleClicks; ++i)
                model.toggleSort(model.columnOf(QString::fromUtf8(c.column)));
            expectRows(model, expected, rows, c.what);
            // Reading further keeps only a few blocks, however far it went.
            EXPECT_LE(model.cachedBlocks(), QueryTableModel::kCachedBlocks) << c.what;
            // Every place is found from the key of its record.
            for (int r : {0, n / 2, n - 1})
                EXPECT_EQ(model.rowOf(expected[r]), r) << c.what;
        }
        // Backwards from the end, block after block, as a view scrolled up.
        QueryTableModel model(list.t.db());
        model.setQuery(c.query);
        for (int i = 0; i < c.titleClicks; ++i)
            model.toggleSort(model.columnOf(QString::fromUtf8(c.column)));
        QList<int> backwards;
        for (int r = n - 1; r >= 0; --r)
            backwards << r;
        expectRows(model, expected, backwards, c.what);
    }
}

TEST(QueryTableModel, KeyPagesMatchAPlainQueryInEveryOrderAndEveryWayOfReading)
{
    expectEveryOrderAndEveryWayOfReading(true);
}

TEST(QueryTableModel, SortedListsWithoutAnIndexMatchAPlainQuery)
{
    expectEveryOrderAndEveryWayOfReading(false);
}

TEST(QueryTableModel, ABlockReadForAnOlderStatementOrSortIsDropped)
{
    PagedList list;
    QueryTableModel model(list.t.db());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setQuery({{QStringLiteral("ID"), QStringLiteral("K AS 键"), QStringLiteral("Name AS 名称")}, QStringLiteral("Paged"), {}, {},
                    {{QStringLiteral("ID"), QString(), false}}});
    const QList<qint64> byName = list.expected({}, {}, QStringLiteral("Name, ID"));
    const QueryTableModel::BlockRead byEntry = model.readBlock(2);
    ASSERT_EQ(byEntry.rows.size(), QueryTableModel::kBlock);

    model.toggleSort(model.columnOf(QStringLiteral("名称")));
    EXPECT_FALSE(model.deliver(byEntry));
    EXPECT_EQ(model.id(2 * QueryTableModel::kBlock), byName[2 * QueryTableModel::kBlock]);

    // A read for the current sort is kept.
    const QueryTableModel::BlockRead current = model.readBlock(5);
    EXPECT_TRUE(model.deliver(current));

    // A new statement makes every earlier read stale, the current one too.
    model.setQuery({{QStringLiteral("ID"), QStringLiteral("K AS 键")}, QStringLiteral("Paged"), QStringLiteral("Grp=?"), {1},
                    {{QStringLiteral("ID"), QString(), true}}});
    EXPECT_FALSE(model.deliver(current));
    EXPECT_EQ(model.id(0), list.expected(QStringLiteral("WHERE Grp=?"), {1}, QStringLiteral("ID DESC")).first());
}

} // namespace
