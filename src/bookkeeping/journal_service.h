#pragma once
// The fund-flow journal as a log beside the data: rows are read through the
// journal's list filter, deleted one by one or as listed, corrected one at a
// time, and an account's running balances are recomputed.  None of this
// touches a record or an account balance.

#include "data/money.h"
#include "data/refusal.h"
#include "output/list_filter.h"

#include <optional>

class Database;

struct JournalRow {
    qint64 id = 0;
    QString date, type, remark, account, member;
    Money in, out, balance;
};

// The edit dialog's fields; the amounts as typed.
struct JournalEdit {
    QString date, type, remark, in, out, account, member;
};

class JournalService {
public:
    JournalService(Database& db, QString book) : db_(db), book_(std::move(book)) {}

    std::optional<JournalRow> row(qint64 id) const;
    void remove(qint64 id);
    // Deletes every row the filter lists; returns how many.  `accounts`
    // receives the accounts of the deleted rows.
    int removeListed(const ListFilter& filter, QStringList* accounts = nullptr);
    // Stores the corrected row; an amount that is not a number (a sign is
    // allowed) is refused before anything is written (an empty amount is 0);
    // the refusal points at the amount, index 0 for the income and 1 for the
    // expense.
    std::optional<Refusal> edit(qint64 id, const JournalEdit& e);
    // Walks each account's rows in the order they were written and stores
    // each row's balance after it; returns how many rows were walked.
    int recompute(const QString& account) { return recompute(QStringList{account}); }
    int recompute(const QStringList& accounts);

private:
    Database& db_;
    QString book_;
};
