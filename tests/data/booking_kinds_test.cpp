// The booking kinds checked against the delivered schema and against the
// program's words as the user sees them: every list, report, alert and plan
// reads its tables and columns from these rows.

#include "support/qstring_print.h"
#include "support/test_database.h"

#include "data/booking_kinds.h"

#include <gtest/gtest.h>

namespace {

QString l1(const char* s) { return QString::fromLatin1(s); }

TEST(BookingKinds, EveryTableAndColumnTheyNameIsInTheSchema)
{
    TestDatabase t{QString()};
    const QMap<QString, QStringList> schema = schemaColumns(t.db());
    auto expectColumn = [&](const char* table, const QString& column) {
        EXPECT_TRUE(schema.value(l1(table)).contains(column)) << table << "." << column.toStdString();
    };
    // Every record table of a booking, each named by one kind.
    QStringList tables;
    for (EntryKind kind : entryKinds()) {
        const EntryKindInfo& k = entryKindInfo(kind);
        tables << l1(k.table);
        expectColumn(k.table, QStringLiteral("BName"));
        for (const EntryField& f : k.fields)
            expectColumn(k.table, l1(f.column));
        for (const AccountSide& side : k.sides)
            EXPECT_NE(k.field(side.role), nullptr) << k.table;
        if (k.settlement) {
            expectColumn(k.table, l1(k.settlement->outstandingColumn));
            expectColumn(k.table, l1(k.settlement->settledColumn));
            expectColumn(k.settlement->childTable, l1(k.settlement->keyColumn));
        }
        if (k.changes)
            expectColumn(k.changes->table, l1(k.changes->keyColumn));
    }
    tables.sort();
    EXPECT_EQ(tables, QStringList({"Borrow", "ChangeT", "Debt", "InTable", "OutTable", "TTable"}));
}

TEST(BookingKinds, AlertsAndPlansOfferTheirKindsInButtonOrder)
{
    auto words = [](const std::vector<EntryKind>& kinds) {
        QStringList out;
        for (EntryKind k : kinds)
            out << entryKindWord(k);
        return out;
    };
    const QStringList five{"收入", "支出", "债务", "债权", "投资"};
    EXPECT_EQ(words(alertKinds()), five);
    EXPECT_EQ(words(planKinds()), five);
    for (const QString& word : five)
        EXPECT_EQ(entryKindWord(*entryKindOf(word)), word);
    EXPECT_FALSE(entryKindOf(QStringLiteral("别的")).has_value());
}

} // namespace
