/*
 * Books one income as a single Transaction, calling the TfrmDM services in a fixed order: name
 * registration and use counts, the account balance, the InTable insert, then a journal entry whose
 * key comes from myRetID and is also returned.
 */
#include "datagen/booking.h"

qint64 bookIncome(TfrmDM& dm, const IncomeBooking& b)
{
    Database& db = dm.db();
    Transaction tx(db);
    dm.mySaveNew(NameList::Income, b.category);
    dm.NewFamily(b.member);
    dm.NewAccount(b.account, b.member);
    dm.myCountUp(NameList::Income, b.category);
    dm.myCountUp(NameList::Account, b.account);
    dm.AccountUp(b.amount, b.account);
    db.run(QStringLiteral("INSERT INTO InTable(BName,IDate,IName,IMoney,AName,FName,Remark) VALUES(?,?,?,?,?,?,?)"),
           {dm.book(), b.date, b.category, b.amount.cents(), b.account, b.member, b.remark});
    const qint64 key = dm.myRetID();
    dm.List_Add({b.date, b.category, b.remark, b.amount, Money(), b.account, b.member, QStringLiteral("InTable"), key,
                 QStringLiteral("新增")});
    tx.commit();
    return key;
}
