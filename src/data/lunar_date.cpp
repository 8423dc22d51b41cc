/*
 * Turns a Gregorian date into lunar-calendar text in Chinese numerals. It picks the lunar year in
 * the built-in table whose first day is not after the date, then walks that year's months until
 * the remaining day offset falls inside one. Each month is 29 or 30 days, read from a bit mask.
 * Small helpers spell the year digit by digit and the month and day in their usual forms.
 */
#include "data/lunar_date.h"

#include "data/lunar_table.h"

namespace {

const QString kOutOfRange = QStringLiteral("输入越界");
const QChar kNumerals[] = {u'零', u'一', u'二', u'三', u'四', u'五', u'六', u'七', u'八', u'九', u'十'};

QString yearText(int year)
{
    QString s;
    // Each decimal digit maps to its numeral: 2024 gives 二零二四.
    for (QChar digit : QString::number(year))
        s += kNumerals[digit.digitValue()];
    return s;
}

QString monthText(int month)
{
    // Months 11 and 12 become 十 followed by 一 or 二.
    return month <= 10 ? QString(kNumerals[month]) : QString(kNumerals[10]) + kNumerals[month - 10];
}

QString dayText(int day)
{
    // Days 1 to 10 take the 初 prefix: 3 gives 初三, 15 gives 十五, 20 gives 二十, 23 gives 二十三.
    if (day <= 10)
        return QStringLiteral("初") + kNumerals[day];
    if (day < 20)
        return QString(kNumerals[10]) + kNumerals[day - 10];
    if (day % 10 == 0)
        return QString(kNumerals[day / 10]) + kNumerals[10];
    return QString(kNumerals[day / 10]) + kNumerals[10] + kNumerals[day % 10];
}

QDate yearStart(const lunar::YearInfo& y)
{
    return QDate(y.year, y.startMonth, y.startDay);
}

} // namespace

QString LunarDateText(const QDate& date)
{
    if (!date.isValid())
        return kOutOfRange;

    // The last year whose 一月初一 is not after the date.
    const lunar::YearInfo* year = nullptr;
    for (const auto& y : lunar::kYears) {
        if (yearStart(y) > date)
            break;
        year = &y;
    }
    if (!year)
        return kOutOfRange;

    qint64 n = yearStart(*year).daysTo(date);
    const int monthCount = year->leapMonth ? 13 : 12;
    int month = 0;
    for (int i = 0; i < monthCount; ++i) {
        // The leap month sits at index leapMonth and repeats the month before it without advancing
        // the number. With leapMonth 4, indices 0 to 3 are months 1 to 4, index 4 is the leap
        // fourth month, and index 5 is month 5.
        const bool leap = year->leapMonth && i == year->leapMonth;
        if (!leap)
            ++month;
        const int length = (year->longMonths >> i) & 1 ? 30 : 29;
        if (n < length) {
            return QStringLiteral("农历") + yearText(year->year) + u'年' + monthText(month) + u'月'
                + (leap ? QStringLiteral("(闰)") : QString()) + dayText(int(n) + 1);
        }
        n -= length;
    }
    return kOutOfRange; // past the end of lunar year 2050
}
