#include "data/money.h"

#include <limits>

std::optional<Money> Money::parse(const QString& text, bool allowSign)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        if (!allowSign)
            return std::nullopt;
        negative = text[i] == u'-';
        ++i;
    }
    // Up to 15 integer digits keeps every sum of such amounts far inside qint64.
    constexpr int kMaxIntegerDigits = 15;
    qint64 whole = 0;
    int intDigits = 0;
    while (i < n && text[i] >= u'0' && text[i] <= u'9') {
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
    if (i != n || (intDigits == 0 && fracDigits == 0))
        return std::nullopt;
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
    const qint64 abs = cents_ < 0 ? -cents_ : cents_;
    QString whole = QString::number(abs / 100);
    for (qsizetype pos = whole.size() - 3; pos > 0; pos -= 3)
        whole.insert(pos, u',');
    return QStringLiteral("%1%2.%3")
        .arg(cents_ < 0 ? QStringLiteral("-") : QString(), whole)
        .arg(abs % 100, 2, 10, QLatin1Char('0'));
}

QString Money::toPlain() const
{
    QString s = toFixed();
    if (s.endsWith(QLatin1String(".00")))
        return s.left(s.size() - 3);
    if (s.endsWith(u'0'))
        s.chop(1);
    return s;
}

QString moneyFormatError(const QString& field)
{
    return field + QStringLiteral("格式错误！请重新录入！");
}
