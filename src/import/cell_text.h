#pragma once
// How a spreadsheet cell becomes the text the program works with: numbers as
// plain decimals the way the spreadsheet shows them, dates as yyyy-mm-dd.

#include <QString>
#include <string_view>

namespace CellText {

// The number with at most 15 significant digits (what the spreadsheet itself
// keeps), trailing zeros dropped, no exponent for ordinary magnitudes:
// 0.30000000000000004 -> "0.3", 1234.5 -> "1234.5", -0.0 -> "0".
QString number(double value);

// A date serial (days since the workbook's epoch, a fraction for the time of
// day) as "yyyy-mm-dd" with the time dropped; empty when it is no date the
// spreadsheet could show.
QString dateFromSerial(double serial, bool epoch1904 = false);
// The same with the time of day to the second ("yyyy-mm-dd hh:mm:ss") when
// the serial has one, the day alone at midnight.
QString dateTimeFromSerial(double serial, bool epoch1904 = false);

// Text in year-month-day order ("2024-3-5", "2024/03/05", "2024.3.5",
// "2024年3月5日", each optionally followed by a time of day) as "yyyy-mm-dd";
// any other text comes back unchanged.
QString normalizeDate(const QString& text);

// Whether a number format shows a date: the built-in date and time formats,
// or a format code with a year, month or day letter outside quotes, brackets
// and escapes.
bool isBuiltinDateFormat(int numFmtId);
bool isDateFormatCode(std::string_view formatCode);

} // namespace CellText
