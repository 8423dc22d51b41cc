#pragma once
// SQL over the rows of a kind that is settled (debts, claims, investments):
// what its lists show beside the record, for the services and the list filters alike.

#include "data/booking_kinds.h"

#include <QString>

// The remark of the change row a claim's write-off leaves: "坏账".
inline const QString kWriteOffRemark = QStringLiteral("坏账");

// SQL over a row of the kind's own table: whether the record is open, settled
// or written off (the settlement's state words); empty when the kind keeps no
// state.  The words are the program's own constants, so a list's statement
// still takes its values from its condition alone.
QString settlementStateSql(const EntryKindInfo& k);
// SQL over a row of the kind's own table: the amount its write-offs took off,
// in cents; empty when the kind keeps no state.
QString writtenOffSql(const EntryKindInfo& k);
