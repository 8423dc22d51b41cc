/*
 * Builds the messages of the alerts due now. It reads the book's enabled alerts of one kind in ID
 * order. For each alert it compares that member's total for today's month with the alert's limit,
 * and each alert at or over its limit gives one message.
 */
#include "alerts/alert_check.h"

QList<AlertMessage> dueAlerts(const TfrmDM& dm, EntryKind kind, QDate today)
{
    if (!today.isValid())
        today = QDate::currentDate();
    const QString& word = entryKindWord(kind);
    struct Alert { QString member; Money limit; QString hint; };
    QList<Alert> alerts;
    QSqlQuery& q = dm.db().run(QStringLiteral("SELECT FName, WMoney, Remark FROM UWarn WHERE BName=? AND theType=? AND theState=? ORDER BY ID"),
                               {dm.book(), word, kStateOn});
    while (q.next())
        alerts.append({q.value(0).toString(), Money::fromCents(q.value(1).toLongLong()), q.value(2).toString().trimmed()});
    q.finish();

    QList<AlertMessage> due;
    const QString month = today.toString(QStringLiteral("yyyy-MM"));
    for (const Alert& a : alerts) {
        const Money total = dm.myRetMMoney(kind, a.member, today);
        // Reaching the limit counts: a limit of 1,000.00 with exactly 1,000.00 booked is due.
        if (total < a.limit)
            continue;
        due.append({a.member + u' ' + month + u' ' + word + QStringLiteral(" 提醒"), a.member + QStringLiteral("："),
                    QStringLiteral("每月提醒金额：%1，本月记账金额：%2。").arg(a.limit.toDisplay(), total.toDisplay()), a.hint});
    }
    return due;
}
