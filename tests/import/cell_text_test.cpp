/*
 * Checks the conversions from spreadsheet cell values to the text the importer reads: numbers as a
 * spreadsheet displays them, date serials as dates or date-times under either epoch, year-first
 * date texts normalized to yyyy-MM-dd, and whether a format id or code marks a date. Each test
 * walks a table of cases and streams the input into the failure message, so a failing row names
 * itself.
 */
#include "import/cell_text.h"
#include "support/qstring_print.h"

#include <gtest/gtest.h>

namespace {

TEST(CellText, NumbersAsTheSpreadsheetShowsThem)
{
    // Numbers keep at most 15 significant digits. For example, 123456789012345678 becomes
    // 123456789012346000, and 1/3 becomes 0.333333333333333. Very large and very small magnitudes
    // such as 1e25 switch to E notation.
    const struct { double value; const char* text; } cases[] = {
        {0.1 + 0.2, "0.3"},
        {0.30000000000000004, "0.3"},
        {1234.5, "1234.5"},
        {-1234567.89, "-1234567.89"},
        {12.5, "12.5"},
        {100, "100"},
        {-0.0, "0"},
        {0.05, "0.05"},
        {1e15, "1000000000000000"},
        {123456789012345678.0, "123456789012346000"},
        {0.000123, "0.000123"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {45356, "45356"},
        {99999999.99, "99999999.99"},
        {1.1 * 1.1, "1.21"},
        {1e25, "1E+25"},
        {-2.5e-30, "-2.5E-30"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CellText::number(c.value), QString::fromLatin1(c.text)) << c.text;
}

TEST(CellText, DateSerialsDropTheTimeOfDay)
{
    // Serials 59 and 61 are two apart but give dates one day apart, so the serial between them is
    // left out of the table. Zero in the 1900 epoch, negative serials and serials past 9999-12-31
    // all give an empty string.
    const struct { double serial; bool epoch1904; const char* text; } cases[] = {
        {45356, false, "2024-03-05"},
        {45356.99999, false, "2024-03-05"},
        {45356.999999999, false, "2024-03-06"}, // a float just under midnight is midnight
        {45657.78125, false, "2024-12-31"},
        {61, false, "1900-03-01"},
        {59, false, "1900-02-28"},
        {1, false, "1900-01-01"},
        {2958465, false, "9999-12-31"},
        {43894, true, "2024-03-05"},
        {0, true, "1904-01-01"},
        {0, false, ""},
        {-1, false, ""},
        {2958466, false, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CellText::dateFromSerial(c.serial, c.epoch1904), QString::fromLatin1(c.text)) << c.serial;
}

TEST(CellText, DateTimeSerialsKeepTheSecond)
{
    // The time of day is carried to the second, and 86399.6 seconds stays 23:59:59 rather than
    // rolling over into the next day. A serial with no fraction gives the date alone.
    const struct { double serial; bool epoch1904; const char* text; } cases[] = {
        {45356.0, false, "2024-03-05"},                          // midnight: the day alone
        {45356.5, false, "2024-03-05 12:00:00"},
        {45356.0 + (8 * 3600 + 60 + 10) / 86400.0, false, "2024-03-05 08:01:10"},
        {45356.0 + 86399.6 / 86400.0, false, "2024-03-05 23:59:59"},   // never the next day's 00:00:00
        {45356.99999999, false, "2024-03-05 23:59:59"},
        {0.25, true, "1904-01-01 06:00:00"},
        {-1, false, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CellText::dateTimeFromSerial(c.serial, c.epoch1904), QString::fromLatin1(c.text)) << c.serial;
}

TEST(CellText, DateTextsInYearMonthDayOrder)
{
    // Only full year-first dates with a real day are rewritten, and any time that follows is
    // dropped. Anything else, such as 2024-02-30, a trailing word or eight bare digits, comes back
    // unchanged.
    const struct { const char* in; const char* out; } cases[] = {
        {"2024-3-5", "2024-03-05"},
        {"2024/03/05", "2024-03-05"},
        {"2024.3.5", "2024-03-05"},
        {"2024年3月5日", "2024-03-05"},
        {"2024年03月05日 10时30分", "2024-03-05"},
        {"2024-03-05 10:30:00", "2024-03-05"},
        {"2024-03-05T10:30:15.5", "2024-03-05"},
        {"2024/3/5 9:05 PM", "2024-03-05"},
        {" 2024-03-05 ", "2024-03-05"},
        // not dates: left as they are
        {"2024-02-30", "2024-02-30"},
        {"2024-3", "2024-3"},
        {"2024-3/5", "2024-3/5"},
        {"24-3-5", "24-3-5"},
        {"3/5/2024", "3/5/2024"},
        {"2024-03-05abc", "2024-03-05abc"},
        {"2024-03-05 午饭", "2024-03-05 午饭"},
        {"20240305", "20240305"},
        {"12.50", "12.50"},
        {"2024.3.5.6", "2024.3.5.6"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CellText::normalizeDate(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(CellText, DateFormatsAreToldFromOtherFormats)
{
    for (int id : {14, 15, 17, 22, 31, 45, 47, 57, 58})
        EXPECT_TRUE(CellText::isBuiltinDateFormat(id)) << id;
    for (int id : {0, 1, 2, 4, 9, 10, 11, 12, 37, 44, 49, 164})
        EXPECT_FALSE(CellText::isBuiltinDateFormat(id)) << id;

    // Quoted or escaped literals, such as "元" or \d, do not make a numeric code count as a date.
    // The date letters in yyyy and m/d do.
    const struct { const char* code; bool date; } codes[] = {
        {"yyyy-mm-dd", true},
        {"yyyy\\年m\\月d\\日", true},
        {"yyyy\"年\"m\"月\"d\"日\";@", true},
        {"[$-804]yyyy/m/d", true},
        {"mmm-yy", true},
        {"General", false},
        {"#,##0.00", false},
        {"0.00\"元\"", false},
        {"\"day\"0", false},
        {"[Red]#,##0.00", false},
        {"#,##0.00_);[Red](#,##0.00)", false},
        {"0.00E+00", false},
        {"@", false},
        {"\\d0", false},
    };
    for (const auto& c : codes)
        EXPECT_EQ(CellText::isDateFormatCode(c.code), c.date) << c.code;
}

} // namespace
