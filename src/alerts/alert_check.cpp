#include "alerts/alert_check.h"

QString bookingKindWord(BookingKind kind)
{
    switch (kind) {
    case BookingKind::Income: return QStringLiteral("收入");
    case BookingKind::Expense: return QStringLiteral("支出");
    case BookingKind::Debt: return QStringLiteral("债务");
    case BookingKind::Claim: return QStringLiteral("债权");
    case BookingKind::Investment: return QStringLiteral("投资");
    }
    return {};
}

QList<AlertMessage> dueAlerts(const TfrmDM& dm, BookingKind kind, QDate today)
{
    if (!today.isValid())
        today = QDate::currentDate();
    const QString word = bookingKindWord(kind);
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
        if (total < a.limit)
            continue;
        due.append({a.member + u' ' + month + u' ' + word + QStringLiteral(" 提醒"), a.member + QStringLiteral("："),
                    QStringLiteral("每月提醒金额：%1，本月记账金额：%2。").arg(a.limit.toDisplay(), total.toDisplay()), a.hint});
    }
    return due;
}
