#pragma once
// An amount of money in integer cents.  Sums are exact; the database stores the
// same integer.

#include <QString>
#include <QtGlobal>
#include <optional>

class Money {
public:
    constexpr Money() = default;
    static constexpr Money fromCents(qint64 cents) { Money m; m.cents_ = cents; return m; }

    // What a user types into an amount field: optional sign (when allowed),
    // digits, an optional point and at most two decimals ("12", "12.5", ".5",
    // "0.", "-3").  Anything else ("", "1-2", "1..2", "1e5", "abc", "1.234",
    // thousands separators, spaces inside) is refused.
    static std::optional<Money> parse(const QString& text, bool allowSign = true);

    constexpr qint64 cents() const { return cents_; }

    // "12,345.60", "-3,000.00": grouped with two decimals, as the lists show money.
    QString toDisplay() const;
    // "12345.6", "-3000", "0.05": the shortest exact decimal, for spreadsheets
    // and for places where the program shows the plain value.
    QString toPlain() const;
    // "12345.60": two decimals, no grouping.
    QString toFixed() const;

    constexpr Money operator+(Money o) const { return fromCents(cents_ + o.cents_); }
    constexpr Money operator-(Money o) const { return fromCents(cents_ - o.cents_); }
    constexpr Money operator-() const { return fromCents(-cents_); }
    Money& operator+=(Money o) { cents_ += o.cents_; return *this; }
    Money& operator-=(Money o) { cents_ -= o.cents_; return *this; }
    constexpr auto operator<=>(const Money&) const = default;

private:
    qint64 cents_ = 0;
};

// The validation message for a bad amount in a field: field + "格式错误！请重新录入！".
QString moneyFormatError(const QString& field);
