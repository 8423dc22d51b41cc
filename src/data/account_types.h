#pragma once
// The five account types every book offers (the rows of SAType), named once:
// the dashboard sums balances by them, a new account is cash, the account
// query offers them in this order.

#include <QString>
#include <QStringList>
#include <array>

enum class AccountType { Cash, BankCard, CreditCard, Electronic, Other };

inline const QString& accountTypeWord(AccountType type)
{
    static const std::array<QString, 5> words{QStringLiteral("现金"), QStringLiteral("银行卡"), QStringLiteral("信用卡"),
                                              QStringLiteral("电子账户"), QStringLiteral("其它")};
    return words.at(size_t(type));
}

// The words in the order above.
inline QStringList accountTypeWords()
{
    QStringList words;
    for (AccountType type : {AccountType::Cash, AccountType::BankCard, AccountType::CreditCard, AccountType::Electronic,
                             AccountType::Other})
        words << accountTypeWord(type);
    return words;
}
