#pragma once
// Increases and decreases of a debt, claim or investment after it was
// entered: a signed row of the kind's change table, the outstanding amount,
// the account's balance and a journal row, in one transaction.  A decrease
// may not take more than is outstanding.

#include "bookkeeping/entry_service.h"

struct ChangeFields {
    QString date;      // yyyy-mm-dd
    QString amount;    // as typed, positive
    QString account;
    QString member;
    QString remark;
};

class AmountChangeService {
public:
    AmountChangeService(TfrmDM& dm, EntryKind kind);
    const EntryKindInfo& info() const { return info_; }
    const AmountChanges& changes() const { return *info_.changes; }

    // The changes of a record, newest first; decreases are negative.
    ListQuery listQuery(qint64 recordId) const;

    std::optional<Refusal> change(qint64 recordId, bool increase, const ChangeFields& f, qint64* newId = nullptr);

private:
    TfrmDM& dm_;
    Database& db_;
    const EntryKindInfo& info_;
};
