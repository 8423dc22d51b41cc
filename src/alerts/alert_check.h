#pragma once
// The monthly alert check an entry window runs each time it is shown: every
// enabled alert of its kind whose family member has booked at least the
// alert's amount in the current month gives one message.

#include "data/data_services.h"

struct AlertMessage {
    QString caption;   // "爸爸 2024-03 支出 提醒"
    QString member;    // first line: member + "："
    QString amounts;   // "每月提醒金额：1,000.00，本月记账金额：1,000.00。"
    QString hint;      // the alert's own text
};

QList<AlertMessage> dueAlerts(const TfrmDM& dm, EntryKind kind, QDate today = {});
