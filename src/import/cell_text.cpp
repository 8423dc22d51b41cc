/*
 * Turns raw spreadsheet cell values into text for the bill import. number prints a double with at
 * most 15 significant digits and no trailing zeros, switching to E notation for very large or very
 * small values. dateFromSerial and dateTimeFromSerial turn serial day numbers from either the 1900
 * or the 1904 epoch into ISO date text. normalizeDate rewrites text dates with -, /, . or 年月日
 * separators, optionally followed by a time of day, into ISO form and returns any other text
 * unchanged. isBuiltinDateFormat and isDateFormatCode tell whether a cell's number format shows a
 * date.
 */
#include "import/cell_text.h"

#include <QDate>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace CellText {

namespace {

QString isoDate(const QDate& d)
{
    // QDate::toString with a format is slow for a sheet's worth of cells.
    const int y = d.year(), m = d.month(), day = d.day();
    // Years outside four digits cannot fit the fixed ten-character buffer, so they take Qt's
    // slower path.
    if (y < 0 || y > 9999)
        return d.toString(Qt::ISODate);
    const char text[10] = {char('0' + y / 1000), char('0' + y / 100 % 10), char('0' + y / 10 % 10), char('0' + y % 10), '-',
                           char('0' + m / 10), char('0' + m % 10), '-', char('0' + day / 10), char('0' + day % 10)};
    return QString::fromLatin1(text, 10);
}

} // namespace

QString number(double value)
{
    if (std::isnan(value) || std::isinf(value))
        return QStringLiteral("#NUM!");
    if (value == 0)
        return QStringLiteral("0");

    // d.dddddddddddddde±x: 15 significant digits, correctly rounded.
    char sci[40];
    // Precision 14 after the point gives the 15 significant digits; from_chars cannot read a
    // leading '+', so the exponent parse below skips it.
    const auto res = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific, 14);
    const std::string_view s(sci, res.ptr - sci);
    const bool negative = s.front() == '-';
    const size_t mantStart = negative ? 1 : 0;
    const size_t ePos = s.find('e');
    int exponent = 0;
    std::from_chars(s.data() + ePos + 1 + (s[ePos + 1] == '+' ? 1 : 0), s.data() + s.size(), exponent);

    char digits[20];
    int n = 0;
    for (size_t i = mantStart; i < ePos; ++i)
        if (s[i] != '.')
            digits[n++] = s[i];
    // Trailing zeros of the mantissa are cut, but at least one digit stays: 1234.5 gives digits
    // 12345 with exponent 3.
    while (n > 1 && digits[n - 1] == '0')
        --n;

    char out[64];
    int len = 0;
    auto put = [&](char c) { out[len++] = c; };
    if (negative)
        put('-');
    // Exponents from -20 to 20 print in full; 1e21 prints as 1E+21.
    if (exponent >= 21 || exponent < -20) {
        put(digits[0]);
        if (n > 1) {
            put('.');
            for (int i = 1; i < n; ++i)
                put(digits[i]);
        }
        put('E');
        put(exponent < 0 ? '-' : '+');
        const auto e = std::to_chars(out + len, out + sizeof out, std::abs(exponent));
        len = int(e.ptr - out);
    } else if (exponent < 0) {
        put('0');
        put('.');
        for (int i = -1; i > exponent; --i)
            put('0');
        for (int i = 0; i < n; ++i)
            put(digits[i]);
    } else {
        // For 1234.5, intDigits is 4, so 1234 is written, then .5 from the digit left over; for
        // 1e20, the places past the digits are padded with zeros.
        const int intDigits = exponent + 1;
        for (int i = 0; i < intDigits; ++i)
            put(i < n ? digits[i] : '0');
        if (n > intDigits) {
            put('.');
            for (int i = intDigits; i < n; ++i)
                put(digits[i]);
        }
    }
    return QString::fromLatin1(out, len);
}

QString dateFromSerial(double serial, bool epoch1904)
{
    // 2958466 is the first serial past the latest day allowed; negative, infinite and NaN values
    // give empty text.
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466.0)
        return {};
    // Whole milliseconds first, so that 23:59:59.9996 stored as a float does
    // not slip into the next day and a float just under midnight does not
    // fall back a day.
    const long long ms = std::llround(serial * 86400000.0);
    const long long days = ms / 86400000;
    if (epoch1904)
        return isoDate(QDate(1904, 1, 1).addDays(days));
    // Serial 0 in the 1900 system would fall before its first day, so it gives empty text.
    if (days < 1)
        return {};
    // The 1900 calendar counts a 29 February 1900 that never was.
    if (days == 60)
        return QStringLiteral("1900-02-29");
    // Before the fictional leap day the base is one day later: serial 59 lands on 28 February and
    // serial 61 lands on 1 March, since both bases skip the counted 29th.
    const QDate base = days < 60 ? QDate(1899, 12, 31) : QDate(1899, 12, 30);
    return isoDate(base.addDays(days));
}

QString dateTimeFromSerial(double serial, bool epoch1904)
{
    const QString day = dateFromSerial(serial, epoch1904);
    if (day.isEmpty())
        return day;
    // Rounded to the second as the spreadsheet shows it; a time that rounds
    // up to midnight stays on its day (dateFromSerial rounded the same way).
    const long long ms = std::llround(serial * 86400000.0) % 86400000;
    // ms 86399600 rounds to 86400 seconds, which is capped at 86399, so it shows 23:59:59 rather
    // than 00:00:00.
    const long long seconds = std::min(86399LL, (ms + 500) / 1000);
    // A serial with no time part shows as the bare date.
    if (seconds == 0)
        return day;
    return day + QStringLiteral(" %1:%2:%3")
                     .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                     .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                     .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

namespace {

bool isAsciiDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

// Advances pos past at most maxLen ASCII digits and returns -1 when fewer than minLen were read or
// when another digit follows, so "20245" is not a year; pos is left moved even on failure.
int readDigits(const QString& t, qsizetype& pos, int minLen, int maxLen)
{
    int value = 0;
    int len = 0;
    while (pos < t.size() && len < maxLen && isAsciiDigit(t[pos])) {
        value = value * 10 + (t[pos].unicode() - '0');
        ++pos;
        ++len;
    }
    if (len < minLen || (pos < t.size() && isAsciiDigit(t[pos])))
        return -1;
    return value;
}

void skipSpaces(const QString& t, qsizetype& pos)
{
    while (pos < t.size() && t[pos].isSpace())
        ++pos;
}

// "10:30", "10:30:15", "10:30:15.25", "10时30分", "10时30分15秒", optionally
// followed by AM/PM; everything up to the end of the text.
bool isTimeOfDay(const QString& t, qsizetype pos)
{
    if (readDigits(t, pos, 1, 2) < 0 || pos >= t.size())
        return false;
    // A time that starts with the Chinese hour sign also accepts Chinese minute and second signs
    // and no colons.
    const bool chinese = t[pos] == QChar(0x65F6); // 时
    if (!chinese && t[pos] != QLatin1Char(':'))
        return false;
    ++pos;
    if (readDigits(t, pos, 1, 2) < 0)
        return false;
    if (chinese && pos < t.size() && t[pos] == QChar(0x5206)) // 分
        ++pos;
    // The seconds part is optional; in the Chinese form, seconds may follow the minutes directly
    // without a colon.
    if (pos < t.size() && (t[pos] == QLatin1Char(':') || (chinese && isAsciiDigit(t[pos])))) {
        if (t[pos] == QLatin1Char(':'))
            ++pos;
        if (readDigits(t, pos, 1, 2) < 0)
            return false;
        if (!chinese && pos < t.size() && t[pos] == QLatin1Char('.')) {
            ++pos;
            if (readDigits(t, pos, 1, 9) < 0)
                return false;
        }
        if (chinese && pos < t.size() && t[pos] == QChar(0x79D2)) // 秒
            ++pos;
    }
    skipSpaces(t, pos);
    // AM/PM is accepted after any time whether or not the hour fits a 12-hour clock; only the end
    // of the text after it is checked.
    if (pos + 2 <= t.size()) {
        const QString tail = t.mid(pos, 2).toUpper();
        if (tail == QLatin1String("AM") || tail == QLatin1String("PM"))
            pos += 2;
    }
    skipSpaces(t, pos);
    return pos == t.size();
}

} // namespace

QString normalizeDate(const QString& text)
{
    // Cheap rejection first: this runs on every text cell of a sheet.
    qsizetype pos = 0;
    skipSpaces(text, pos);
    // The shortest accepted date has eight characters: four for the year, two separators and one
    // digit each for month and day.
    if (text.size() - pos < 8 || !isAsciiDigit(text[pos]))
        return text;

    const int year = readDigits(text, pos, 4, 4);
    if (year < 0 || pos >= text.size())
        return text;
    const QChar sep = text[pos];
    const bool chinese = sep == QChar(0x5E74); // 年
    if (!chinese && sep != QLatin1Char('-') && sep != QLatin1Char('/') && sep != QLatin1Char('.'))
        return text;
    ++pos;
    const int month = readDigits(text, pos, 1, 2);
    if (month < 0 || pos >= text.size())
        return text;
    // With 年 the month must end in 月; otherwise the second separator must repeat the first, so
    // mixing - and / is refused.
    const QChar sep2 = chinese ? QChar(0x6708) : sep; // 月
    if (text[pos] != sep2)
        return text;
    ++pos;
    const int day = readDigits(text, pos, 1, 2);
    if (day < 0)
        return text;
    if (chinese && pos < text.size() && (text[pos] == QChar(0x65E5) || text[pos] == QChar(0x53F7))) // 日 号
        ++pos;

    if (pos < text.size()) {
        const qsizetype afterDate = pos;
        skipSpaces(text, pos);
        if (pos < text.size()) {
            // A Latin date must be followed by a space or T before its time, while a Chinese date
            // may run straight into its time.
            if (pos == afterDate && text[pos] != QLatin1Char('T') && !chinese)
                return text;
            if (text[pos] == QLatin1Char('T'))
                ++pos;
            if (!isTimeOfDay(text, pos))
                return text;
        }
    }

    // QDate checks the calendar, so a day such as 31 in a 30-day month leaves the text as it was;
    // any time of day is dropped from the result.
    const QDate date(year, month, day);
    if (!date.isValid())
        return text;
    return isoDate(date);
}

bool isBuiltinDateFormat(int id)
{
    // 14-22 and 45-47 everywhere; 27-36 and 50-58 are the East Asian
    // built-in date and time formats (年月日, 时分秒).
    return (id >= 14 && id <= 22) || (id >= 45 && id <= 47) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58);
}

bool isDateFormatCode(std::string_view code)
{
    // Only the first section decides (positive numbers).
    bool inQuotes = false;
    for (size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (inQuotes) {
            if (c == '"')
                inQuotes = false;
            continue;
        }
        switch (c) {
        case '"':
            inQuotes = true;
            break;
        case '\\':
        case '_':
        case '*':
            // The character after the escape is skipped, so "\d" or "_m" never counts as a date
            // letter.
            ++i; // escaped, padding or fill character
            break;
        case '[': {
            // [Red], [$-804], [h] ... ; elapsed hours/minutes/seconds count as time
            const size_t close = code.find(']', i);
            if (close == std::string_view::npos)
                return false;
            i = close;
            break;
        }
        case ';':
            // A format whose first section has no y, m or d before its first ';' is not a date;
            // "0.00;[Red]-0.00" stops here.
            return false;
        case 'y': case 'Y': case 'm': case 'M': case 'd': case 'D':
            // The first date letter outside quotes decides: "yyyy-mm-dd" matches at the y, while a
            // d inside quotes does not match.
            return true;
        default:
            break;
        }
    }
    return false;
}

} // namespace CellText
