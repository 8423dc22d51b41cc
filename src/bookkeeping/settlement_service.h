#pragma once
// Paying a record off by child rows: repayments of debts, collections of
// claims, returns of investments (principal back plus a gain or loss with its
// income or expense record), their deletion, and the write-off of a claim.
// One service for all of them, driven by the kind's Settlement descriptor.
// Every action is one transaction; amounts are checked before anything is
// written.

#include "bookkeeping/entry_service.h"

struct SettlementFields {
    QString date;      // yyyy-mm-dd
    QString amount;    // repaid, collected or principal returned, as typed
    QString gain;      // returns only; may be negative, empty means 0
    QString account;
    QString member;
    QString remark;
    // The outstanding amount the user was shown: when another program settled
    // part of it meanwhile, a refusal says so.
    std::optional<Money> seenOutstanding;
};

// A settlement refused because another program settled the record meanwhile.
QString settledMeanwhileMessage(Money outstandingNow);

class SettlementService {
public:
    SettlementService(TfrmDM& dm, EntryKind kind);
    const EntryKindInfo& info() const { return info_; }
    const Settlement& settlement() const { return *info_.settlement; }

    // The child rows of a record, newest first (ID first, then the shown columns).
    ListQuery recordsQuery(qint64 recordId) const;

    // A repayment, collection or return of the record.  `newId` receives the child row's key.
    std::optional<Refusal> settle(qint64 recordId, const SettlementFields& f, qint64* newId = nullptr);
    // Deletes a child row and undoes all it did.
    std::optional<Refusal> remove(qint64 childId);
    // Claims: the outstanding amount becomes 0 and the loss is kept as a
    // change row of the claim (no account, remark kWriteOffRemark); no
    // balance moves and no journal row is written.
    std::optional<Refusal> writeOff(qint64 recordId);

private:
    QString today() const;
    // Adds to the record's outstanding and settled amounts; one leaving the
    // 64-bit range throws DbError.
    void moveAmounts(qint64 recordId, Money outstanding, Money settled);
    void journal(const QString& date, const QString& word, Money amount, int direction, const QString& account,
                 const QString& member, const QString& remark, qint64 childId, JournalEvent event);
    // An income or expense record of a gain or loss (no balance move, no journal row).
    void bookResult(EntryKind kind, const QString& date, const QString& category, Money amount, const QString& account,
                    const QString& member, const QString& remark);

    TfrmDM& dm_;
    Database& db_;
    const EntryKindInfo& info_;
};
