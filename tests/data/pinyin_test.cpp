/*
 * Checks turning names into pinyin initials and the tables behind it. PinyinInitials takes either
 * a QString with default options and a limit of 255, or raw GBK bytes with an options value and a
 * byte limit. The table tests follow every two-byte GBK code through readingIndex into kReadings,
 * whose value is an index into kSyllables, the same path syllableOf uses for one character.
 */
#include "data/gbk.h"
#include "data/pinyin.h"
#include "data/pinyin_table.h"
#include "support/qstring_print.h"

#include <QSet>
#include <gtest/gtest.h>

#include <cstring>

namespace {

// Encodes one character to GBK and follows its lead and trail bytes through readingIndex and
// kReadings to the stored syllable. Anything not two bytes long (ASCII, or a character encode
// turns into "?") gets a marker text instead.
QString syllableOf(const QString& ch)
{
    const QByteArray b = Gbk::encode(ch);
    if (b.size() != 2)
        return QStringLiteral("<not a GBK character>");
    const auto lead = static_cast<unsigned char>(b[0]);
    const auto trail = static_cast<unsigned char>(b[1]);
    return QString::fromLatin1(PinyinTable::kSyllables[PinyinTable::kReadings[PinyinTable::readingIndex(lead, trail)]]);
}

struct TextCase {
    const char* text;
    const char* initials;
};

// A hanzi gives the upper-cased first letter of its reading, ASCII letters are upper-cased, digits
// and numbered symbols give digits, punctuation vanishes, a GBK character without a reading gives
// "?", and a character outside GBK is dropped.
TEST(PinyinInitials, NamesWithDefaultOptions)
{
    const TextCase cases[] = {
        {"工资", "GZ"},
        {"其他日常杂项", "QTRCZX"},
        {"银行卡", "YHK"},
        {"中国银行A卡", "ZGYHAK"},
        {"小王2", "XW2"},
        {"a-b c", "ABC"},
        {"给钱", "?Q"},
        {"佛山", "?S"},
        {"按揭还款", "AJHK"},
        {"银行手续费", "YHSXF"},
        {"娱乐费", "YLF"},
        {"书籍及音像", "SJJYX"},
        {"贵金属", "GJS"},
        {"", ""},
        {"a, b; (c)!", "ABC"},       // punctuation and spaces vanish
        {"，！（x）", "X"},           // so does full-width punctuation
        {"。、《》", "????"},         // other double-byte symbols have no reading
        {"ａＢ１", "aB1"},            // full-width letters keep their case
        {"①", "1"},
        {"⑩", "10"},
        {"⑴Ⅻ", "112"},
        {"Ω", "O"},
        {"αθψ", "ATHPS"},
        {"长辈调整利率", "ZBTZLL"},
        {"☆★", "??"},                // double-byte symbols without a reading
        {"中😀国", "ZG"},             // a character outside GBK is dropped
    };
    for (const auto& c : cases)
        EXPECT_EQ(PinyinInitials(QString::fromUtf8(c.text)), QString::fromLatin1(c.initials)) << c.text;
}

// Pins the reading kept for characters with several, such as 行 as "hang"; an empty syllable means
// no reading, which is why 佛 and 给 give "?" above.
TEST(PinyinInitials, CharactersKeepTheirChosenReading)
{
    const TextCase cases[] = {
        {"行", "hang"}, {"长", "zhang"}, {"重", "zhong"}, {"乐", "le"},  {"还", "huan"},
        {"调", "tiao"}, {"卡", "ka"},    {"账", "zhang"}, {"债", "zhai"}, {"银", "yin"},
        {"绿", "lv"},   {"率", "lv"},    {"曾", "ceng"},  {"仇", "chou"}, {"都", "dou"},
        {"着", "zhe"},  {"嗯", "en"},    {"呒", "mu"},    {"佛", ""},     {"给", ""},
        {"髟", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(syllableOf(QString::fromUtf8(c.text)), QLatin1String(c.initials)) << c.text;
}

struct ByteCase {
    QByteArray gbk;
    int options;
    int limit;
    QByteArray initials;
};

// The cases fit options read as bits: 1 gives whole syllables, 2 puts "?" for a character without
// a reading, 4 keeps other characters. The limit counts output bytes, so 中国 with whole syllables
// and limit 7 gives ZHONG (5) plus GU (2).
TEST(PinyinInitials, OptionsLimitAndRawBytes)
{
    const ByteCase cases[] = {
        // whole syllables, at most six letters
        {Gbk::encode("中国双"), 3, 255, "ZHONGGUOSHUANG"},
        {Gbk::encode("佛山"), 1, 255, "SHAN"},
        // without the mark, unknown characters vanish
        {Gbk::encode("给钱☆"), 0, 255, "Q"},
        {"\xA2\x40", 2, 255, "?"},
        {"\xA2\x40", 0, 255, ""},
        {"\xA6\xE0", 2, 255, "?"},
        // gaps of the numbered-symbol row give nothing, even with the mark
        {"\xA2\xAB\xA2\xE3\xA2\xFE", 2, 255, ""},
        {"\xA2\xC4\xA2\xD8\xA2\xEE", 2, 255, "202010"},
        // keep everything: symbols pass, upper-cased; full-width symbols pass unchanged
        {"a-b c!", 4, 255, "A-B C!"},
        {Gbk::encode("（ａ）"), 4, 255, "(a)"},
        {Gbk::encode("（ａ）"), 2, 255, "a"},
        {Gbk::encode("佛x"), 6, 255, "?X"},
        // a lone lead byte at the end is dropped
        {Gbk::encode("工资") + "\xB9", 2, 255, "GZ"},
        {"\x81", 2, 255, ""},
        {"\xB9" "1", 2, 255, "1"},   // 0x31 cannot be a trail byte
        // cut to the limit
        {Gbk::encode("其他日常杂项"), 2, 3, "QTR"},
        {Gbk::encode("中国"), 3, 7, "ZHONGGU"},
        {Gbk::encode("工资"), 2, 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PinyinInitials(c.gbk, c.options, c.limit), c.initials)
            << c.gbk.toHex().constData() << " options " << c.options << " limit " << c.limit;
}

// 200 copies of 工资 give 400 letters; only the first 255 stay, so the result ends on a G.
TEST(PinyinInitials, LongNameIsCutTo255)
{
    const QString name = QString::fromUtf8("工资").repeated(200);
    EXPECT_EQ(PinyinInitials(name), QString::fromLatin1("GZ").repeated(200).left(255));
}

// Entries 1 to 393 are strictly ascending by strcmp, 394 is empty and 395 onwards hold 11 more out
// of order. Each sorted entry has one to six lower-case letters, and neither "fo" nor "gei" is
// among them, matching 佛 and 给 having none.
TEST(PinyinTable, SyllableList)
{
    using PinyinTable::kSyllables;
    EXPECT_STREQ(kSyllables[1], "a");
    EXPECT_STREQ(kSyllables[393], "zuo");
    EXPECT_STREQ(kSyllables[394], "");
    for (int i = 2; i <= 393; ++i)
        EXPECT_LT(std::strcmp(kSyllables[i - 1], kSyllables[i]), 0) << i;
    const char* extras[] = {"ei", "m", "n", "dia", "cen", "nou", "jv", "qv", "xv", "lv", "nv"};
    for (int i = 0; i < 11; ++i)
        EXPECT_STREQ(kSyllables[395 + i], extras[i]);
    for (int i = 1; i <= 393; ++i) {
        const QByteArray s = kSyllables[i];
        EXPECT_TRUE(!s.isEmpty() && s.size() <= 6 && s == s.toLower()) << s.constData();
        EXPECT_NE(s, "fo");
        EXPECT_NE(s, "gei");
    }
}

// Walks every lead 0x81–0xFE with every trail 0x40–0xFE. A reading must be between 0 and
// kSyllableCount and never 394, the empty entry, and a non-zero one may only sit on a code that
// decodes to one ideograph of the main, extension A or compatibility block.
TEST(PinyinTable, ReadingsBelongToTheHanziOfGbk)
{
    int nonZero = 0;
    QSet<QString> gb2312WithoutReading;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const int n = PinyinTable::kReadings[PinyinTable::readingIndex(lead, trail)];
            ASSERT_TRUE(n >= 0 && n <= PinyinTable::kSyllableCount && n != 394);
            const char bytes[] = {static_cast<char>(lead), static_cast<char>(trail)};
            const QByteArray code(bytes, 2);
            const QString ch = Gbk::decode(code);
            // A code that decodes to more or fewer than one character counts as 0, so it is never
            // taken for a hanzi.
            const char16_t u = ch.size() == 1 ? ch.at(0).unicode() : 0;
            const bool hanzi = (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3400 && u <= 0x4DBF)
                || (u >= 0xF900 && u <= 0xFAFF);
            if (n) {
                ++nonZero;
                EXPECT_TRUE(hanzi) << code.toHex().constData();
            } else if (hanzi && lead >= 0xB0 && lead <= 0xF7 && trail >= 0xA1) {
                gb2312WithoutReading.insert(ch);
            }
        }
    }
    EXPECT_EQ(nonZero, 20843);
    // Among the common (GB2312) hanzi only these have no reading.
    const QSet<QString> expected{"佛", "给", "髟", "哦", "噢", "哟", "唷"};
    EXPECT_EQ(gb2312WithoutReading, expected);
}

// One initial per character and no "?" means every character of every built-in name has a reading;
// a name listed twice, like 网银, is only checked twice.
TEST(PinyinTable, BuiltInCategoryNamesAllHaveReadings)
{
    const char* names[] = {
        // income
        "工资", "奖金", "补助津贴", "中奖奖金", "稿费版税收入", "赡养费", "亲属赠予金", "经营所得",
        "分红", "利息收入", "出卖实物财产", "租赁所得", "其他收入", "网银",
        // expense
        "食品", "水费", "电费", "煤气费", "烟酒饮料", "衣服", "鞋帽", "日常用品", "房租",
        "其他日常杂项", "医疗药品费", "保健费", "电话费", "手机费", "上网费", "邮寄费", "学杂费",
        "培训费", "书籍及音像", "订阅报章杂志", "外出就餐", "旅游度假", "娱乐费", "公共汽车费",
        "汽油费", "养路费", "年检费", "汽车维护费", "停车过路费", "房屋维修", "电器维修", "家具维修",
        "赡养费", "抚养费", "慈善捐款", "礼品礼金", "福利彩票", "购买家电", "购买家具",
        "购买数码产品", "购买通讯产品", "购买收藏品", "赎回典当物品", "利息支出", "交纳保费",
        "按揭还款", "额外付款", "银行手续费", "其他支出", "网银",
        // investment
        "股票", "基金", "国债", "保险", "房产", "外汇", "期货", "贵金属", "其他投资",
    };
    for (const char* name : names) {
        const QString text = QString::fromUtf8(name);
        const QString initials = PinyinInitials(text);
        EXPECT_EQ(initials.size(), text.size()) << name << " -> " << initials.toStdString();
        EXPECT_FALSE(initials.contains(u'?')) << name;
    }
}

} // namespace
