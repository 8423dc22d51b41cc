#include "data/gbk.h"
#include "support/qstring_print.h"

#include <gtest/gtest.h>

namespace {

TEST(Gbk, CountsCodePage936Bytes)
{
    EXPECT_EQ(Gbk::byteLength(QString()), 0);
    EXPECT_EQ(Gbk::byteLength(QStringLiteral("abc")), 3);
    EXPECT_EQ(Gbk::byteLength(QStringLiteral("工资")), 4);
    EXPECT_EQ(Gbk::byteLength(QStringLiteral("中国银行A卡")), 11);
    EXPECT_EQ(Gbk::byteLength(QStringLiteral("一二三四五六七八九十")), 20);
    EXPECT_EQ(Gbk::byteLength(QStringLiteral("ａ①")), 4);   // full-width and symbols are double-byte
    EXPECT_EQ(Gbk::byteLength(QStringLiteral("工😀a")), 4);   // a character GBK lacks is stored as "?"
    // Every ideograph of the common block is double-byte in GBK.
    for (char16_t u = 0x4E00; u <= 0x9FA5; ++u)
        ASSERT_EQ(Gbk::byteLength(QString(QChar(u)) + QStringLiteral("a")), 3) << int(u);
}

TEST(Gbk, CutsNeverSplitACharacter)
{
    const struct { const char* text; int limit; const char* cut; } cases[] = {
        {"一二三四五六七八九十一", 20, "一二三四五六七八九十"},
        {"a一二", 2, "a"},
        {"a一二", 3, "a一"},
        {"abc", 0, ""},
        {"abc", 10, "abc"},
        {"工资ab", 5, "工资a"},
        {"工资", 1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Gbk::truncateToBytes(QString::fromUtf8(c.text), c.limit), QString::fromUtf8(c.cut))
            << c.text << " @" << c.limit;
}

TEST(Gbk, ConvertsBothWays)
{
    const QString text = QStringLiteral("银行卡 A1 ①Ω");
    const QByteArray bytes = Gbk::encode(text);
    EXPECT_EQ(bytes.left(6), QByteArray("\xD2\xF8\xD0\xD0\xBF\xA8"));
    EXPECT_EQ(Gbk::decode(bytes), text);
    // A character GBK lacks becomes "?"; broken bytes do not stop the rest.
    EXPECT_EQ(Gbk::encode(QStringLiteral("a😀b")), QByteArray("a?b"));
    EXPECT_EQ(Gbk::decode(QByteArray("\xD2\xF8x\xFF")).left(2), QStringLiteral("银x"));
}

} // namespace
