#pragma once
// The accounts of the open book: opening one (journaled as "开户"), changing
// its type, owner, name and note (a rename reaches every record of the book),
// correcting its balance by a journaled "调账", enabling and disabling, and
// deleting an account whose balance is zero.  Each action is one transaction.

#include "data/data_services.h"

#include <optional>


struct AccountRow {
    qint64 id = 0;
    QString type;      // one of SAType
    QString member;    // owner
    QString name;
    QString balance;   // as typed: the opening amount of a new account
    QString remark;
};

class AccountService {
public:
    explicit AccountService(TfrmDM& dm);

    ListQuery listQuery() const;          // the accounts window's list, in the book's list order
    ListQuery wizardListQuery() const;    // the first-use wizard's list ("初始金额")

    // New account with its opening balance.  `balanceCaption` is "账户余额"
    // in the accounts window and "初始金额" in the wizard.
    std::optional<Refusal> add(const AccountRow& row, const QString& balanceCaption = QStringLiteral("账户余额"));
    // Type, owner, name and note; the balance stays.
    std::optional<Refusal> update(const QString& oldName, const AccountRow& row);
    // Sets the balance to the actual amount typed, journaling the difference.
    std::optional<Refusal> adjust(qint64 id, const QString& actualText);
    // Only at balance 0 (`requireZero` is off in the wizard).
    std::optional<Refusal> remove(qint64 id, bool requireZero = true);
    // Why the account may not be deleted (asked before the delete question); nullopt when it may.
    std::optional<Refusal> removalRefused(qint64 id) const;
    void setState(qint64 id, const QString& state);

private:
    TfrmDM& dm_;
    Database& db_;
};
