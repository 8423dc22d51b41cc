/*
 * Checks the Money value, which holds whole cents: parsing typed text, three text forms, the
 * wording of the format error, and exact sums. Each case goes through parse or fromCents and
 * compares cents() or the strings, and every toPlain result is parsed back, so plain text must
 * stay within what parse accepts.
 */
#include "data/money.h"
#include "support/qstring_print.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Only an optional sign, digits and at most two decimals pass; whitespace, separators, exponents
// and full-width digits fail, and "1000000000000000" fails on size alone while "999999999999.99"
// passes.
TEST(Money, ParsesWhatUsersTypeAndRefusesTheRest)
{
    const struct { const char* text; qint64 cents; } good[] = {
        {"12", 1200}, {"12.5", 1250}, {"12.50", 1250}, {"-3", -300}, {".5", 50}, {"0.", 0},
        {"0", 0}, {"+7.05", 705}, {"0.01", 1}, {"-0.99", -99}, {"999999999999.99", 99999999999999},
    };
    for (const auto& c : good) {
        const auto m = Money::parse(QString::fromUtf8(c.text));
        ASSERT_TRUE(m.has_value()) << c.text;
        EXPECT_EQ(m->cents(), c.cents) << c.text;
    }
    for (const char* bad : {"", "1-2", "1..2", "1e5", "abc", "1.234", "-", ".", "1,000", " 1", "1 ", "--1",
                            "1.2.3", "0x10", "１２", "1000000000000000", "'1'", "1;"})
        EXPECT_FALSE(Money::parse(QString::fromUtf8(bad)).has_value()) << bad;
    // With false as second argument a negative amount is refused while a positive one still
    // parses.
    EXPECT_FALSE(Money::parse(QStringLiteral("-3"), false).has_value());
    EXPECT_TRUE(Money::parse(QStringLiteral("3"), false).has_value());
}

TEST(Money, FormatsForListsAndForSpreadsheets)
{
    // toDisplay groups thousands and keeps two decimals, toPlain drops trailing zeros and a bare
    // point (1234560 cents gives "12345.6", 100 gives "1"), and toFixed keeps two decimals without
    // grouping.
    const struct { qint64 cents; const char* display; const char* plain; const char* fixed; } cases[] = {
        {1234560, "12,345.60", "12345.6", "12345.60"},
        {-300000, "-3,000.00", "-3000", "-3000.00"},
        {0, "0.00", "0", "0.00"},
        {5, "0.05", "0.05", "0.05"},
        {-5, "-0.05", "-0.05", "-0.05"},
        {99999, "999.99", "999.99", "999.99"},
        {100000000, "1,000,000.00", "1000000", "1000000.00"},
        {100, "1.00", "1", "1.00"},
        {-100000, "-1,000.00", "-1000", "-1000.00"},
        {123456789012, "1,234,567,890.12", "1234567890.12", "1234567890.12"},
    };
    for (const auto& c : cases) {
        const Money m = Money::fromCents(c.cents);
        EXPECT_EQ(m.toDisplay(), QString::fromLatin1(c.display));
        EXPECT_EQ(m.toPlain(), QString::fromLatin1(c.plain));
        EXPECT_EQ(m.toFixed(), QString::fromLatin1(c.fixed));
        EXPECT_EQ(Money::parse(m.toPlain())->cents(), c.cents) << "plain text reads back";
    }
    // The ends of the range, beyond what is typed, still read right.
    EXPECT_EQ(Money::fromCents(std::numeric_limits<qint64>::max()).toDisplay(), QStringLiteral("92,233,720,368,547,758.07"));
    // The minimum's magnitude is one more than any positive qint64, so this case fails if the sign
    // is taken off by negating the value.
    EXPECT_EQ(Money::fromCents(std::numeric_limits<qint64>::min()).toDisplay(), QStringLiteral("-92,233,720,368,547,758.08"));
    // A malformed number gets the message alone; separators, currency signs and
    // words also hear that only digits and the point are typed.
    const struct { const char* typed; bool hint; } typed[] = {
        {"", false}, {"1-2", false}, {"1..2", false}, {"1.234", false}, {"-3", false},
        {"1,200", true}, {"¥12", true}, {"12元", true}, {"1 200", true}, {"abc", true},
    };
    // The hint is added only when the text holds something besides digits, '.' and '-'; "1-2" and
    // "-3" get the message alone.
    for (const auto& t : typed)
        EXPECT_EQ(moneyFormatError(QStringLiteral("金额"), QString::fromUtf8(t.typed)),
                  QStringLiteral("金额格式错误！请重新录入！") + (t.hint ? QStringLiteral("请只输入数字和小数点！") : QString()))
            << t.typed;
}

TEST(Money, SumsAreExact)
{
    // A default Money is zero, so 1000 × 10 cents must come to exactly 10000.
    Money sum;
    for (int i = 0; i < 1000; ++i)
        sum += *Money::parse(QStringLiteral("0.10"));
    EXPECT_EQ(sum, Money::fromCents(10000));
    // In binary floating point 0.1 + 0.2 is not 0.3; in cents it is 10 + 20 = 30, shown as "0.3".
    EXPECT_EQ((*Money::parse(QStringLiteral("0.1")) + *Money::parse(QStringLiteral("0.2"))).toPlain(), QStringLiteral("0.3"));
}

} // namespace
