// The catalog of book tables, name columns and preference columns checked
// against the delivered schema itself: a table or column left out fails here.

#include "support/qstring_print.h"
#include "support/test_database.h"

#include "data/catalog.h"
#include "data/gbk.h"

#include <QSqlQuery>
#include <algorithm>
#include <random>

#include <gtest/gtest.h>
#include <set>

namespace {

using Place = std::tuple<QString, QString, QString, QString>;   // table, column, filter column, filter value

// Each NameColumn becomes a tuple in which a null filter pointer turns into a null QString, so
// unfiltered places compare equal to expectations built the same way. The set makes the comparison
// ignore order and duplicates.
std::set<Place> catalogPlaces(NameList list)
{
    std::set<Place> places;
    for (const NameColumn& c : nameColumns(list))
        places.insert({QString::fromLatin1(c.table), QString::fromLatin1(c.column),
                       c.filterColumn ? QString::fromLatin1(c.filterColumn) : QString(),
                       c.filterValue ? QString::fromUtf8(c.filterValue) : QString()});
    return places;
}

TEST(Catalog, BookTablesAreEveryTableWithABookName)
{
    // bookTables must name exactly the tables that have a BName column. Both lists are sorted
    // first, so only membership matters.
    TestDatabase t{QString()};
    QStringList catalog;
    for (const char* table : bookTables())
        catalog << QString::fromLatin1(table);
    QStringList withBook = tablesWithColumn(t.db(), QStringLiteral("BName"));
    catalog.sort();
    withBook.sort();
    EXPECT_EQ(catalog, withBook);
}

TEST(Catalog, EveryColumnHoldingANameIsRewrittenByItsRename)
{
    TestDatabase t{QString()};
    // Expectations come from two sources. Plain columns count in every schema table except the
    // list's own. Filtered columns are spelled out with the value of the column that picks their
    // list.
    const auto schema = schemaColumns(t.db());
    // What each column name holds wherever it stands (the list's own table aside).
    const struct { const char* column; NameList list; } plain[] = {
        {"FName", NameList::Family}, {"AName", NameList::Account}, {"OldN", NameList::Account}, {"NewN", NameList::Account},
        {"IName", NameList::Income}, {"OName", NameList::Expense}, {"TName", NameList::Investment},
        {"BPro", NameList::Contact}, {"DPro", NameList::Contact}};
    // Columns that hold a name of a list chosen by another column.
    const struct { const char* table; const char* column; const char* filter; const char* value; NameList list; } kinds[] = {
        {"UPlan", "PName", "PType", "收入", NameList::Income}, {"UPlan", "PName", "PType", "支出", NameList::Expense},
        {"UPlan", "PName", "PType", "投资", NameList::Investment}, {"UPlan", "PName", "PType", "债务", NameList::Contact},
        {"UPlan", "PName", "PType", "债权", NameList::Contact}, {"UList", "theType", "theT", "InTable", NameList::Income},
        {"UList", "theType", "theT", "OutTable", NameList::Expense}, {"UList", "theType", "theT", "TTable", NameList::Investment},
        {"BillImport", "theType", "theT", "InTable", NameList::Income}, {"BillImport", "theType", "theT", "OutTable", NameList::Expense},
        // A category a bill import created (a row of its own, named by the list).
        {"BillImport", "theType", "theT", "InD", NameList::Income}, {"BillImport", "theType", "theT", "OutD", NameList::Expense},
        // Budgets and the warnings given, per category list.
        {"Budget", "theType", "theT", "InD", NameList::Income}, {"Budget", "theType", "theT", "OutD", NameList::Expense},
        {"BudgetNotice", "theType", "theT", "InD", NameList::Income}, {"BudgetNotice", "theType", "theT", "OutD", NameList::Expense},
        {"SMRX", "PName", nullptr, nullptr, NameList::Contact}};
    std::map<NameList, std::set<Place>> expected;
    // Every table in the schema is scanned for each plain column, so a new table with, say, an
    // AName column is expected to be in the catalog without being listed here.
    for (auto it = schema.begin(); it != schema.end(); ++it)
        for (const auto& p : plain)
            if (it.value().contains(QLatin1String(p.column)) && it.key() != QLatin1String(nameListInfo(p.list).table))
                expected[p.list].insert(Place{it.key(), QString::fromLatin1(p.column), QString(), QString()});
    for (const auto& k : kinds) {
        // A filtered place whose table lacks the column stops the test, so a misspelt entry cannot
        // turn into a false expectation.
        ASSERT_TRUE(schema.value(QLatin1String(k.table)).contains(QLatin1String(k.column))) << k.table;
        expected[k.list].insert(Place{QString::fromLatin1(k.table), QString::fromLatin1(k.column), k.filter ? QString::fromLatin1(k.filter) : QString(),
                                      k.value ? QString::fromUtf8(k.value) : QString()});
    }
    // Each list is checked both ways: a place the catalog misses, and a place in the catalog that
    // nothing expects.
    for (NameList list : {NameList::Family, NameList::Account, NameList::Income, NameList::Expense, NameList::Investment,
                          NameList::Contact}) {
        const std::set<Place> catalog = catalogPlaces(list);
        for (const Place& p : expected[list])
            EXPECT_TRUE(catalog.count(p)) << nameListInfo(list).table << " misses " << std::get<0>(p).toStdString() << "."
                                          << std::get<1>(p).toStdString() << " " << std::get<3>(p).toStdString();
        for (const Place& p : catalog)
            EXPECT_TRUE(expected[list].count(p)) << nameListInfo(list).table << " has a stray " << std::get<0>(p).toStdString()
                                                 << "." << std::get<1>(p).toStdString();
    }
}

TEST(Catalog, EveryPreferenceColumnFeedsItsOwnProgramValue)
{
    // The first pass requires every SMRX column to be either a known preference or one of the
    // listed non-preferences, so a new column fails until it is placed.
    TestDatabase t;
    // SMRX columns that are no preference of the program state.
    const QStringList notPreferences = {QStringLiteral("BName"), QStringLiteral("BPassKG"), QStringLiteral("BPass"), QStringLiteral("ID")};
    const struct { const char* column; QString ProgramState::*text; bool ProgramState::*flag; } expected[] = {
        {"FName", &ProgramState::DefaultFamilyMember, nullptr}, {"AName", &ProgramState::DefaultAccount, nullptr},
        {"IName", &ProgramState::DefaultIncomeCategory, nullptr}, {"OName", &ProgramState::DefaultExpenseCategory, nullptr},
        {"TName", &ProgramState::DefaultInvestmentCategory, nullptr}, {"PName", &ProgramState::DefaultContact, nullptr},
        {"D_I", nullptr, &ProgramState::OnlyThisMonthIncome}, {"D_O", nullptr, &ProgramState::OnlyThisMonthExpense},
        {"D_C", nullptr, &ProgramState::OnlyThisMonthTransfers}, {"D_B", nullptr, &ProgramState::OnlyOpenDebts},
        {"D_D", nullptr, &ProgramState::OnlyOpenClaims}, {"D_T", nullptr, &ProgramState::OnlyOpenInvestments},
        {"TX_M", nullptr, &ProgramState::PlayPlanSound}, {"TX_T", nullptr, &ProgramState::ShowDuePlans}};
    QStringList known = notPreferences;
    for (const auto& e : expected)
        known << QLatin1String(e.column);
    for (const QString& column : schemaColumns(t.db()).value(QStringLiteral("SMRX")))
        EXPECT_TRUE(known.contains(column)) << "SMRX." << column.toStdString() << " is not known";

    // One column at a time: only its own value changes.
    for (const auto& e : expected) {
        const QString column = QLatin1String(e.column);
        // Each column gets its own book, named from the column, so the rows written for one case
        // never feed another.
        const QString book = QStringLiteral("本") + column;
        t.addBook(book);
        // TX_M is cleared first because it is on by default. Then the column under test gets a
        // name, or -1 for a flag, and -1 must read as true.
        writeOnce(t.db(), QStringLiteral("UPDATE SMRX SET TX_M=0 WHERE BName=?"), {book});   // the only flag on by default
        writeOnce(t.db(), QStringLiteral("UPDATE SMRX SET %1=? WHERE BName=?").arg(column),
                  {e.text ? QVariant(QStringLiteral("名字")) : QVariant(-1), book});
        QStringList columns;
        // The row is read in preferenceColumns order, which is the order setPreferences takes its
        // values in.
        for (const PreferenceColumn& c : preferenceColumns())
            columns << QLatin1String(c.column);
        QSqlQuery& q = t.db().run(QStringLiteral("SELECT %1 FROM SMRX WHERE BName=?").arg(columns.join(u',')), {book});
        ASSERT_TRUE(q.next());
        QVariantList row;
        for (int i = 0; i < columns.size(); ++i)
            row << q.value(i);
        q.finish();
        // Every expected value is reset to empty or false, so any value that comes out set must
        // have come from the row.
        ProgramState fresh;
        for (const auto& f : expected) {
            if (f.text)
                fresh.*f.text = QString();
            else
                fresh.*f.flag = false;
        }
        setPreferences(fresh, row);
        for (const auto& f : expected) {
            // The pointers are compared, and they match only when f and e are the same entry of
            // expected.
            const bool mine = f.column == e.column;
            if (f.text)
                EXPECT_EQ(fresh.*f.text, mine ? QStringLiteral("名字") : QString()) << e.column << " -> " << f.column;
            else
                EXPECT_EQ(fresh.*f.flag, mine) << e.column << " -> " << f.column;
        }
    }
}

TEST(Catalog, AWriteOutsideATransactionIsRefusedAndChangesNothing)
{
    TestDatabase t;
    const QString before = t.dump();
    // Both a raw statement and a method of the data module are refused outside a transaction. The
    // dump then shows that nothing was written.
    EXPECT_THROW(t.db().run(QStringLiteral("UPDATE SMRX SET D_I=-1")), DbError);
    EXPECT_THROW(t.dm().NewFamily(QStringLiteral("爸爸")), DbError);
    EXPECT_EQ(t.dump(), before);
    // Reads, pragmas and scripts still run; inside a guard the write goes through.
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT count(*) FROM SBase")).toInt(), 1);
    EXPECT_TRUE(t.db().check().isEmpty());
    // The same write succeeds once it is wrapped in a Transaction and committed.
    Transaction tx(t.db());
    t.dm().NewFamily(QStringLiteral("爸爸"));
    tx.commit();
    EXPECT_TRUE(t.db().exists(QStringLiteral("SELECT 1 FROM SFamily WHERE FName='爸爸'")));
}

// Names sort alike on both engines: the server's order of a name (its GBK
// bytes) against the program's own comparison, over every character of
// GB2312 level 1 and names mixing letters, digits and characters GBK lacks.
TEST(Collation, NamesSortAsTheProgramComparesThem)
{
    TestDatabase t;
    QStringList names;
    // The byte ranges span 40 rows of 94 cells each. The last row stops five cells short, giving
    // 40×94−5 = 3755 names.
    for (int hi = 0xB0; hi <= 0xD7; ++hi)
        for (int lo = 0xA1; lo <= 0xFE; ++lo)
            if (!(hi == 0xD7 && lo > 0xF9))
                names << Gbk::decode(QByteArray{char(hi), char(lo)});
    ASSERT_EQ(names.size(), 3755);
    // The extra names mix letter case, digits, an empty name, a leading space and characters that
    // GBK cannot encode.
    names << QStringLiteral("Zhang") << QStringLiteral("zhang") << QStringLiteral("张三") << QStringLiteral("张3")
          << QStringLiteral("张") << QStringLiteral("a张") << QStringLiteral("123") << QStringLiteral("") << QStringLiteral(" 空格")
          << QStringLiteral("😀") << QStringLiteral("😀猫") << QStringLiteral("𠀀") << QStringLiteral("é") << QStringLiteral("～")
          << QStringLiteral("Ⅻ") << QStringLiteral("丂") << QStringLiteral("ｶ") << QStringLiteral("€");
    // Inserted in a scrambled order; ties keep the order of their keys.
    QStringList inserted = names;
    // The fixed seed makes the scrambled insertion order the same on every run.
    std::mt19937 random(7);
    std::shuffle(inserted.begin(), inserted.end(), random);
    {
        Transaction tx(t.db());
        for (const QString& n : inserted)
            t.db().run(QStringLiteral("INSERT INTO SAType(theName) VALUES(?)"), {n});
        tx.commit();
    }
    QStringList expected = inserted;
    // IDs rise in insertion order, so the stable sort's ties in insertion order match the SQL's
    // secondary ordering by ID.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const QString& a, const QString& b) { return compareGbk(a, b) < 0; });
    QStringList sorted;
    // Only rows with ID above 5 are read. The size check that follows shows these are exactly the
    // inserted names.
    QSqlQuery& q = t.db().run(QStringLiteral("SELECT theName FROM SAType WHERE ID > 5 ORDER BY theName COLLATE GBK, ID"));
    while (q.next())
        sorted << q.value(0).toString();
    q.finish();
    ASSERT_EQ(sorted.size(), expected.size());
    // Each position is checked with its index, so the first place where the two orders part is
    // reported.
    for (qsizetype i = 0; i < sorted.size(); ++i)
        ASSERT_EQ(sorted[i], expected[i]) << "at " << i;
}

} // namespace
