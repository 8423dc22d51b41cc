#pragma once
// An amount of money in integer cents.  Sums are exact; the database stores the
// same integer.

#include <QString>
#include <QtGlobal>
#include <QVariant>
#include <optional>

class Money {
public:
    constexpr Money() = default;
    static constexpr Money fromCents(qint64 cents) { Money m; m.cents_ = cents; return m; }

    // Every amount a user types has at most this many integer digits: far above
    // any household's figures, and a sum of many such amounts still needs care
    // (see checkedAdd).
    static constexpr int kMaxIntegerDigits = 12;
    static constexpr qint64 kMaxCents = 99999999999999;   // 999,999,999,999.99

    // What a user types into an amount field: optional sign (when allowed),
    // digits, an optional point and at most two decimals ("12", "12.5", ".5",
    // "0.", "-3").  Anything else ("", "1-2", "1..2", "1e5", "abc", "1.234",
    // thousands separators, spaces inside, more than kMaxIntegerDigits integer
    // digits) is refused.
    static std::optional<Money> parse(const QString& text, bool allowSign = true);

    // Whether the amount is one a user could have typed (within the limit).
    constexpr bool withinLimit() const { return cents_ >= -kMaxCents && cents_ <= kMaxCents; }

    // a + b, or nothing when the result leaves the 64-bit range.
    static std::optional<Money> checkedAdd(Money a, Money b);
    static std::optional<Money> checkedSub(Money a, Money b);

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

// A total of stored amounts.  Totals are summed in 128 bits, so a list of very
// many large amounts shows its true total instead of wrapping.
class MoneyTotal {
public:
    MoneyTotal() = default;
    MoneyTotal(Money m) : cents_(m.cents()) {}
    // What the MONEYSUM aggregate returns: an integer, or the decimal text of
    // a total beyond 64 bits.
    static MoneyTotal fromSql(const QVariant& value);
    // What toDisplay, toFixed or toPlain wrote, read back; nothing for other text.
    static std::optional<MoneyTotal> fromText(const QString& text);

    // The total as Money when it fits 64 bits.
    std::optional<Money> money() const;
    // The total, or the nearest 64-bit amount when it does not fit.
    Money saturated() const;
    QString toDisplay() const;   // "12,345.60"
    QString toFixed() const;     // "12345.60"
    QString toPlain() const;     // "12345.6": the shortest exact decimal
    // The cents as a double (ratios, chart heights): near, not exact.
    double toDouble() const { return static_cast<double>(cents_); }
    // The cents when they fit 64 bits, else the grouped text: a cell value
    // that a money column prints exactly either way.
    QVariant toCell() const;
    MoneyTotal operator+(const MoneyTotal& o) const { MoneyTotal t; t.cents_ = cents_ + o.cents_; return t; }
    MoneyTotal operator-(const MoneyTotal& o) const { MoneyTotal t; t.cents_ = cents_ - o.cents_; return t; }
    MoneyTotal operator-() const { MoneyTotal t; t.cents_ = -cents_; return t; }
    MoneyTotal& operator+=(const MoneyTotal& o) { cents_ += o.cents_; return *this; }
    MoneyTotal& operator-=(const MoneyTotal& o) { cents_ -= o.cents_; return *this; }
    bool operator==(const MoneyTotal& o) const { return cents_ == o.cents_; }
    bool operator<(const MoneyTotal& o) const { return cents_ < o.cents_; }
    bool operator>(const MoneyTotal& o) const { return o.cents_ < cents_; }
    bool operator<=(const MoneyTotal& o) const { return !(o.cents_ < cents_); }
    bool operator>=(const MoneyTotal& o) const { return !(cents_ < o.cents_); }
    bool isZero() const { return cents_ == 0; }
    int sign() const { return cents_ < 0 ? -1 : cents_ > 0 ? 1 : 0; }

private:
    __int128 cents_ = 0;
};
