#pragma once
// An income saved the way the entry window saves one, built from the data
// services in their calling order, as one action.  Used by tests and
// benchmarks of the data layer.

#include "data/data_services.h"

struct IncomeBooking {
    QString date;
    QString category;
    Money amount;
    QString account;
    QString member;
    QString remark;
};

// Creates missing names, counts uses, raises the balance, stores the row and
// writes its journal row, all in one transaction.  Returns the row's key.
qint64 bookIncome(TfrmDM& dm, const IncomeBooking& b);
