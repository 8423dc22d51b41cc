/*
 * Implements cell addressing, the typing of values, range styles and the page-setup presets for
 * SheetDoc. setText passes text through typed, which tries typedNumber, then typedDate, and
 * otherwise keeps text, recording the number format typing would give. Cells sit in a QMap keyed
 * by (row, column), so they are ordered by row and then column, and lastRow reads the last key.
 * Style calls only append to a list, and resolvedStyles later combines them per cell, with later
 * calls overriding the fields they set.
 */
#include "output/sheet_doc.h"

#include "output/maker.h"

#include <QDate>
#include <cmath>

QString sheetColumnLetters(int column)
{
    QString s;
    while (column > 0) {
        // The letters count in bijective base 26: for 28, d=1 gives "B", column becomes 1, and d=0
        // gives "A", so the result is "AB". Zero or a negative column gives an empty string.
        const int d = (column - 1) % 26;
        s.prepend(QLatin1Char(char('A' + d)));
        column = (column - 1) / 26;
    }
    return s;
}

namespace {

// "B12" -> (12, 2)
std::optional<std::pair<int, int>> parseCellRef(QStringView s)
{
    int col = 0, row = 0;
    qsizetype i = 0;
    // Only upper-case letters are read; columns beyond 16384 and rows beyond 1048576 are refused.
    while (i < s.size() && s[i] >= QLatin1Char('A') && s[i] <= QLatin1Char('Z')) {
        col = col * 26 + (s[i].unicode() - 'A' + 1);
        if (col > 16384)
            return std::nullopt;
        ++i;
    }
    // At least one letter and one digit are required.
    if (i == 0 || i == s.size())
        return std::nullopt;
    for (; i < s.size(); ++i) {
        if (!s[i].isDigit())
            return std::nullopt;
        row = row * 10 + (s[i].unicode() - '0');
        if (row > 1048576)
            return std::nullopt;
    }
    // "A0" is rejected.
    if (row < 1)
        return std::nullopt;
    return std::make_pair(row, col);
}

} // namespace

std::optional<SheetRange> SheetRange::parse(const QString& text)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    const auto a = parseCellRef(colon < 0 ? QStringView(text) : QStringView(text).left(colon));
    if (!a)
        return std::nullopt;
    if (colon < 0)
        return cell(a->first, a->second);
    const auto b = parseCellRef(QStringView(text).mid(colon + 1));
    // A reversed range such as "B3:A1" is rejected rather than swapped; a second colon makes the
    // second part fail.
    if (!b || b->first < a->first || b->second < a->second)
        return std::nullopt;
    return SheetRange{a->first, a->second, b->first, b->second};
}

QString SheetRange::toString() const
{
    const QString a = sheetColumnLetters(firstColumn) + QString::number(firstRow);
    // A one-cell range prints without a colon.
    if (firstRow == lastRow && firstColumn == lastColumn)
        return a;
    return a + QLatin1Char(':') + sheetColumnLetters(lastColumn) + QString::number(lastRow);
}

void SheetStyle::apply(const SheetStyle& o)
{
    // A set field overrides even when it holds false, so bold=false clears an earlier bold.
    if (o.fontName) fontName = o.fontName;
    if (o.fontSize) fontSize = o.fontSize;
    if (o.bold) bold = o.bold;
    if (o.hAlign) hAlign = o.hAlign;
    if (o.vAlign) vAlign = o.vAlign;
    if (o.border) border = o.border;
    if (o.numberFormat) numberFormat = o.numberFormat;
    if (o.wrap) wrap = o.wrap;
}

bool SheetStyle::isEmpty() const
{
    return !fontName && !fontSize && !bold && !hAlign && !vAlign && !border && !numberFormat && !wrap;
}

QString SheetPageSetup::standardFooter()
{
    return QStringLiteral("Quorvel ") + makerWebAddress() + QStringLiteral(" 共&N页，第&P页");
}

namespace {
constexpr double kStandardMargin = 42.857142857142854;
constexpr double kWideBottomMargin = 51.42857142857143;
} // namespace

SheetPageSetup SheetPageSetup::standard()
{
    SheetPageSetup p;
    p.orientation = SheetOrientation::Landscape;
    p.left = p.right = p.top = p.bottom = kStandardMargin;
    p.centerFooter = standardFooter();
    return p;
}

SheetPageSetup SheetPageSetup::portraitStandard()
{
    // Built from standard so the margins and footer stay in step with it.
    SheetPageSetup p = standard();
    p.orientation = SheetOrientation::Portrait;
    return p;
}

SheetPageSetup SheetPageSetup::bottomMarginAndFooter()
{
    // The orientation stays Unchanged, and only the bottom margin is set.
    SheetPageSetup p;
    p.bottom = kWideBottomMargin;
    p.centerFooter = standardFooter();
    return p;
}

SheetPageSetup SheetPageSetup::landscapeAndFooter()
{
    SheetPageSetup p;
    p.orientation = SheetOrientation::Landscape;
    p.centerFooter = standardFooter();
    return p;
}

namespace {

// Accepts ASCII digits only, unlike QChar::isDigit, which accepts digits of other scripts.
bool isDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

// Sign, digits (optionally grouped by thousands), decimals, exponent, percent.
std::optional<SheetDoc::Cell> typedNumber(const QString& t)
{
    // "-1,234.50%": the sign is noted, digits become "1234.50", grouped with decimals 2 and
    // percent set, so v=-12.345 with format "#,##0.00%".
    qsizetype i = 0;
    const qsizetype n = t.size();
    bool negative = false;
    if (i < n && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        negative = t[i++] == QLatin1Char('-');
    QString digits; // without grouping
    int intDigits = 0;
    bool grouped = false;
    int groupLen = -1; // digits since the last comma
    while (i < n && (isDigit(t[i]) || t[i] == QLatin1Char(','))) {
        if (t[i] == QLatin1Char(',')) {
            // A comma needs digits before it, a previous group of exactly 3 and a first group of
            // at most 3. "1234,567" fails here, and "12,34" fails at the check below.
            if (intDigits == 0 || (groupLen >= 0 && groupLen != 3) || (groupLen < 0 && intDigits > 3))
                return std::nullopt;
            grouped = true;
            groupLen = 0;
        } else {
            digits += t[i];
            ++intDigits;
            if (groupLen >= 0)
                ++groupLen;
        }
        ++i;
    }
    if (grouped && groupLen != 3)
        return std::nullopt;
    int decimals = 0;
    if (i < n && t[i] == QLatin1Char('.')) {
        digits += QLatin1Char('.');
        ++i;
        while (i < n && isDigit(t[i])) {
            digits += t[i++];
            ++decimals;
        }
    }
    // "", "-" and "." are not numbers.
    if (intDigits + decimals == 0)
        return std::nullopt;
    // "007" and "01.5" keep their zeros as text; "0", "0.5" are numbers.
    if (intDigits > 1 && digits[0] == QLatin1Char('0'))
        return std::nullopt;
    bool exponent = false;
    if (i < n && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        // Grouping and an exponent together stay text.
        if (grouped)
            return std::nullopt;
        qsizetype j = i + 1;
        QString e = QStringLiteral("e");
        if (j < n && (t[j] == QLatin1Char('-') || t[j] == QLatin1Char('+')))
            e += t[j++];
        const qsizetype start = j;
        while (j < n && isDigit(t[j]))
            e += t[j++];
        // "1e" without exponent digits stays text.
        if (j == start)
            return std::nullopt;
        digits += e;
        exponent = true;
        i = j;
    }
    bool percent = false;
    if (i < n && t[i] == QLatin1Char('%')) {
        percent = true;
        ++i;
    }
    // Anything left over, such as "12 kg", makes the whole value text.
    if (i != n)
        return std::nullopt;

    // More significant digits than a double keeps exactly: stays text.
    int significant = 0;
    bool leading = true;
    // Leading zeros and the point are not counted, and counting stops at the exponent, so
    // "0.000123" has 3 significant digits.
    for (QChar c : digits) {
        if (c == QLatin1Char('e'))
            break;
        if (!isDigit(c))
            continue;
        if (leading && c == QLatin1Char('0'))
            continue;
        leading = false;
        ++significant;
    }
    if (significant > 15)
        return std::nullopt;

    bool ok = false;
    double v = digits.toDouble(&ok);
    // "1e999" overflows to infinity and stays text.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    if (negative)
        v = -v;
    SheetDoc::Cell c;
    c.kind = SheetDoc::Cell::Kind::Number;
    c.text = t;
    if (percent) {
        // "12.5%" becomes 0.125; a percent with any decimals gets a two-decimal format.
        v /= 100;
        c.numberFormat = decimals > 0 ? (grouped ? QStringLiteral("#,##0.00%") : QStringLiteral("0.00%"))
                                      : (grouped ? QStringLiteral("#,##0%") : QStringLiteral("0%"));
    } else if (grouped) {
        c.numberFormat = decimals > 0 ? QStringLiteral("#,##0.00") : QStringLiteral("#,##0");
    } else if (exponent) {
        c.numberFormat = QStringLiteral("0.00E+00");
    }
    c.number = v;
    return c;
}

// "2024-03-05" -> serial day number with the format that shows it the same.
std::optional<SheetDoc::Cell> typedDate(const QString& t)
{
    // Month and day must be zero-padded with dashes at positions 4 and 7, so a "yyyy-mm" month
    // fails the length check and stays text.
    if (t.size() != 10 || t[4] != QLatin1Char('-') || t[7] != QLatin1Char('-'))
        return std::nullopt;
    const QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid() || d < QDate(1900, 3, 1))
        return std::nullopt;
    SheetDoc::Cell c;
    c.kind = SheetDoc::Cell::Kind::Number;
    c.text = t;
    // The serial number is the signed day count from the fixed base day to d.
    c.number = double(QDate(1899, 12, 30).daysTo(d));
    c.numberFormat = QStringLiteral("yyyy-mm-dd");
    return c;
}

} // namespace

SheetDoc::Cell SheetDoc::typed(const QString& text)
{
    // Numbers are tried first; a date never passes typedNumber, since its first '-' leaves
    // characters over.
    if (auto n = typedNumber(text))
        return *n;
    if (auto d = typedDate(text))
        return *d;
    Cell c;
    c.text = text;
    return c;
}

void SheetDoc::setText(int row, int column, const QString& text)
{
    // Empty text removes the cell rather than storing an empty one.
    if (text.isEmpty()) {
        clear(row, column);
        return;
    }
    cells_[{row, column}] = typed(text);
}

void SheetDoc::setPlainText(int row, int column, const QString& text)
{
    if (text.isEmpty()) {
        clear(row, column);
        return;
    }
    Cell c;
    c.text = text;
    cells_[{row, column}] = c;
}

void SheetDoc::setNumberFormat(int row, int column, const QString& numberFormat)
{
    const auto it = cells_.find({row, column});
    // A missing cell or a text cell is left unchanged.
    if (it != cells_.end() && it->kind == Cell::Kind::Number)
        it->numberFormat = numberFormat;
}

void SheetDoc::setNumber(int row, int column, double value, const QString& numberFormat)
{
    Cell c;
    c.kind = Cell::Kind::Number;
    c.number = value;
    // Text holds 15 significant digits, so 0.1+0.2 is stored as "0.3".
    c.text = QString::number(value, 'g', 15);
    c.numberFormat = numberFormat;
    cells_[{row, column}] = c;
}

const SheetDoc::Cell* SheetDoc::cell(int row, int column) const
{
    const auto it = cells_.constFind({row, column});
    // nullptr when no value is set at that position.
    return it == cells_.constEnd() ? nullptr : &*it;
}

void SheetDoc::setAlignment(const SheetRange& range, SheetHAlign h, std::optional<SheetVAlign> v)
{
    // Each helper sets only its own fields, so the other fields of earlier range operations
    // survive.
    SheetStyle s;
    s.hAlign = h;
    s.vAlign = v;
    setStyle(range, s);
}

void SheetDoc::setFont(const SheetRange& range, std::optional<QString> name, std::optional<double> size,
                       std::optional<bool> bold)
{
    SheetStyle s;
    s.fontName = std::move(name);
    s.fontSize = size;
    // Passing nullopt for bold leaves any earlier bold setting alone.
    s.bold = bold;
    setStyle(range, s);
}

void SheetDoc::setBorders(const SheetRange& range)
{
    SheetStyle s;
    s.border = true;
    setStyle(range, s);
}

void SheetDoc::setColumnWidths(const QList<double>& widths, int firstColumn)
{
    // Widths already set for these columns are overwritten.
    for (qsizetype i = 0; i < widths.size(); ++i)
        widths_[firstColumn + int(i)] = widths[i];
}

QMap<std::pair<int, int>, SheetStyle> SheetDoc::resolvedStyles() const
{
    QMap<std::pair<int, int>, SheetStyle> out;
    // Each touched cell starts from an empty style and takes each range in call order. A bold font
    // on A1:C1 followed by an alignment on B1 leaves B1 bold and aligned. The work grows with the
    // total number of cells the ranges cover.
    for (const auto& [range, style] : styles_)
        for (int r = range.firstRow; r <= range.lastRow; ++r)
            for (int c = range.firstColumn; c <= range.lastColumn; ++c)
                out[{r, c}].apply(style);
    return out;
}
