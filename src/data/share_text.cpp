/*
 * Formats part × 100 ÷ whole as text with two decimals and a "%" sign. The MoneyTotal overload
 * takes the exact integer path whenever both totals fit in 64 bits.
 */
#include "data/share_text.h"

#include <QLocale>

#include <limits>

QString shareText(const MoneyTotal& part, const MoneyTotal& whole)
{
    QLocale c(QLocale::C);
    // The C locale omits group separators by default, so resetting the options turns grouping on.
    c.setNumberOptions(QLocale::DefaultNumberOptions);
    // Exact when both fit 64 bits; beyond, near enough for a share.
    if (const auto p = part.money(), w = whole.money(); p && w)
        return shareText(p->cents(), w->cents());
    const double share = whole.isZero() ? 0.0 : part.toDouble() * 100.0 / whole.toDouble();
    return c.toString(share, 'f', 2) + QStringLiteral("%");
}

QString shareText(qint64 part, qint64 whole)
{
    QLocale c(QLocale::C);
    c.setNumberOptions(QLocale::DefaultNumberOptions);
    if (whole == 0)
        return QStringLiteral("0.00%");
    // Hundredths of a percent, rounded half away from zero on the exact quotient.
    __int128 num = __int128(part) * 10000 * 2, den = __int128(whole) * 2;
    if (den < 0) {
        num = -num;
        den = -den;
    }
    // Doubling both sides makes den/2 exact, so adding it rounds half away from zero. For example,
    // part 2 and whole 3 give num 40000 and den 6, so q is 40003/6 = 6667, shown as "66.67%".
    const __int128 q = (num + (num < 0 ? -den / 2 : den / 2)) / den;
    const __int128 whole64 = q / 100;
    if (whole64 > std::numeric_limits<qint64>::max() || whole64 < std::numeric_limits<qint64>::min())
        return c.toString(double(part) * 100.0 / double(whole), 'f', 2) + QStringLiteral("%");
    const int cents = int(q < 0 ? -(q % 100) : q % 100);
    // When the whole-percent part is 0, toString prints no sign. So q = -50 needs the "-" added
    // here to give "-0.50%".
    const QString sign = q < 0 && whole64 == 0 ? QStringLiteral("-") : QString();
    return sign + c.toString(qint64(whole64)) + QLatin1Char('.') + QString::number(cents).rightJustified(2, u'0') +
           QLatin1Char('%');
}
