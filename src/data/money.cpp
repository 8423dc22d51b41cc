/*
 * Parses typed amounts into integer cents and writes cents as grouped, fixed or shortest text.
 * Money adds and subtracts with overflow checks. MoneyTotal carries 128-bit totals, read from the
 * database aggregate or from its own formatted text, and narrows back to Money when the value
 * fits. Money::toPlain goes through MoneyTotal, so both share one shortest-decimal rule.
 */
#include "data/money.h"

#include <limits>

std::optional<Money> Money::parse(const QString& text, bool allowSign)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    // A sign is taken only as the first character. A sign anywhere else stops the digit loops and
    // leaves i short of n, so "1-2" is refused below.
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        if (!allowSign)
            return std::nullopt;
        negative = text[i] == u'-';
        ++i;
    }
    qint64 whole = 0;
    int intDigits = 0;
    while (i < n && text[i] >= u'0' && text[i] <= u'9') {
        // With at most 12 integer digits, whole stays below 10^12, so whole * 100 cannot overflow
        // qint64.
        if (++intDigits > kMaxIntegerDigits)
            return std::nullopt;
        whole = whole * 10 + (text[i].unicode() - u'0');
        ++i;
    }
    qint64 fraction = 0;
    int fracDigits = 0;
    if (i < n && text[i] == u'.') {
        ++i;
        while (i < n && text[i] >= u'0' && text[i] <= u'9') {
            if (++fracDigits > 2)
                return std::nullopt;
            fraction = fraction * 10 + (text[i].unicode() - u'0');
            ++i;
        }
        if (intDigits == 0 && fracDigits == 0)
            return std::nullopt;  // a lone point
    }
    // Trailing characters, or no digit at all, refuse the text: "", "-" and "1 2" all end here.
    if (i != n || (intDigits == 0 && fracDigits == 0))
        return std::nullopt;
    // A single decimal is tenths: "12.5" gives fraction 50, so 1250 cents. "0." keeps fraction 0.
    if (fracDigits == 1)
        fraction *= 10;
    const qint64 cents = whole * 100 + fraction;
    return fromCents(negative ? -cents : cents);
}

QString Money::toFixed() const
{
    const qint64 abs = cents_ < 0 ? -cents_ : cents_;
    return QStringLiteral("%1%2.%3")
        .arg(cents_ < 0 ? QStringLiteral("-") : QString())
        .arg(abs / 100)
        .arg(abs % 100, 2, 10, QLatin1Char('0'));
}

QString Money::toDisplay() const
{
    // Written from the last digit backwards into one buffer: every money cell
    // a list shows passes here.
    quint64 v = cents_ < 0 ? 0 - quint64(cents_) : quint64(cents_);
    // The largest magnitude needs at most 20 digits, 5 commas, the point and a sign, so 27 units
    // fit in 32.
    char16_t text[32];
    int at = 32;
    // The two cent digits and the point come first, so amounts under one unit still show a leading
    // zero: 5 cents becomes "0.05".
    text[--at] = char16_t(u'0' + v % 10);
    v /= 10;
    text[--at] = char16_t(u'0' + v % 10);
    v /= 10;
    text[--at] = u'.';
    // Testing digits == 0 forces one integer digit for zero. A comma goes before every fourth,
    // seventh and later digit: 123456 cents becomes "1,234.56".
    for (int digits = 0; digits == 0 || v > 0; ++digits, v /= 10) {
        if (digits > 0 && digits % 3 == 0)
            text[--at] = u',';
        text[--at] = char16_t(u'0' + v % 10);
    }
    if (cents_ < 0)
        text[--at] = u'-';
    return QString(reinterpret_cast<const QChar*>(text + at), 32 - at);
}

QString Money::toPlain() const
{
    return MoneyTotal(*this).toPlain();
}

QString moneyFormatError(const QString& field, const QString& typed)
{
    const QString message = field + QStringLiteral("格式错误！请重新录入！");
    // The hint about digits and the point is added only when the trimmed text holds some other
    // character. "1..2" gets the plain message.
    for (const QChar c : typed.trimmed())
        if (!(c >= u'0' && c <= u'9') && c != u'.' && c != u'-' && c != u'+')
            return message + QStringLiteral("请只输入数字和小数点！");
    return message;
}

std::optional<Money> Money::checkedAdd(Money a, Money b)
{
    qint64 sum = 0;
    if (__builtin_add_overflow(a.cents(), b.cents(), &sum))
        return std::nullopt;
    return fromCents(sum);
}

std::optional<Money> Money::checkedSub(Money a, Money b)
{
    qint64 difference = 0;
    if (__builtin_sub_overflow(a.cents(), b.cents(), &difference))
        return std::nullopt;
    return fromCents(difference);
}

namespace {

QString digitsOf(unsigned __int128 v)
{
    QString s;
    do {
        s.prepend(QChar(u'0' + int(v % 10)));
        v /= 10;
    } while (v != 0);
    return s;
}

QString formatCents(__int128 cents, bool grouped)
{
    const bool negative = cents < 0;
    // Negating in unsigned 128 bits also works for the most negative value.
    const unsigned __int128 abs = negative ? -static_cast<unsigned __int128>(cents) : static_cast<unsigned __int128>(cents);
    QString whole = digitsOf(abs / 100);
    // Commas go in from the right every three digits: "1234567" becomes "1,234,567".
    if (grouped)
        for (qsizetype pos = whole.size() - 3; pos > 0; pos -= 3)
            whole.insert(pos, u',');
    return QStringLiteral("%1%2.%3")
        .arg(negative ? QStringLiteral("-") : QString(), whole)
        .arg(int(abs % 100), 2, 10, QLatin1Char('0'));
}

} // namespace

MoneyTotal MoneyTotal::fromSql(const QVariant& value)
{
    MoneyTotal t;
    // Non-text values are taken as integer cents. Text is the decimal form of a total beyond 64
    // bits, read digit by digit up to the first non-digit.
    if (value.typeId() != QMetaType::QString && value.typeId() != QMetaType::QByteArray) {
        t.cents_ = value.toLongLong();
        return t;
    }
    const QString text = value.toString();
    qsizetype i = 0;
    const bool negative = text.startsWith(u'-');
    if (negative)
        ++i;
    __int128 v = 0;
    for (; i < text.size() && text[i].isDigit(); ++i)
        v = v * 10 + (text[i].unicode() - u'0');
    t.cents_ = negative ? -v : v;
    return t;
}

std::optional<Money> MoneyTotal::money() const
{
    if (cents_ < std::numeric_limits<qint64>::min() || cents_ > std::numeric_limits<qint64>::max())
        return std::nullopt;
    return Money::fromCents(static_cast<qint64>(cents_));
}

Money MoneyTotal::saturated() const
{
    if (const auto m = money())
        return *m;
    // An oversized total clamps to the 64-bit end on the side of its sign.
    return Money::fromCents(cents_ < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max());
}

QString MoneyTotal::toDisplay() const
{
    return formatCents(cents_, true);
}

QString MoneyTotal::toFixed() const
{
    return formatCents(cents_, false);
}

std::optional<MoneyTotal> MoneyTotal::fromText(const QString& text)
{
    QString t = text.trimmed();
    // Commas are removed wherever they stand, so their grouping is not checked.
    t.remove(u',');
    const bool negative = t.startsWith(u'-');
    if (negative)
        t.remove(0, 1);
    const qsizetype point = t.indexOf(u'.');
    // ".5" leaves whole empty and is refused. "12." leaves fraction empty and reads as 1200 cents.
    const QString whole = point < 0 ? t : t.left(point);
    const QString fraction = point < 0 ? QString() : t.mid(point + 1);
    // 36 digits stay far inside 128 bits.
    if (whole.isEmpty() || whole.size() > 36 || fraction.size() > 2)
        return std::nullopt;
    __int128 v = 0;
    // The fraction is right-padded to two digits, so "12.5" reads as 1250 cents. A second point or
    // a sign inside the digits fails the digit test.
    for (QChar c : whole + fraction.leftJustified(2, u'0')) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        v = v * 10 + (c.unicode() - u'0');
    }
    MoneyTotal m;
    m.cents_ = negative ? -v : v;
    return m;
}

QString MoneyTotal::toPlain() const
{
    QString s = toFixed();
    // "3000.00" becomes "3000", "12345.60" becomes "12345.6", and "0.05" stays as it is.
    if (s.endsWith(QLatin1String(".00")))
        return s.left(s.size() - 3);
    if (s.endsWith(u'0'))
        s.chop(1);
    return s;
}

QVariant MoneyTotal::toCell() const
{
    // Money-range totals give the integer cents, so the cell type depends on the size of the
    // total.
    if (const auto m = money())
        return m->cents();
    return toDisplay();
}
