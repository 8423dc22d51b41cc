// 修改日志 saves what it shows: every row of a generated book saved unchanged
// leaves the journal as it was; long remarks, negative amounts and names that
// are no longer in their lists survive a save.  Deleting rows says that the
// balances stay and offers to recompute the running balances.

#include "bookkeeping/journal_window.h"
#include "datagen/sample_book.h"
#include "support/window_helpers.h"
#include "ui/query_table_model.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QSqlRecord>
#include <QTableView>
#include <QTest>

namespace {

const QString kBook = QStringLiteral("家庭账簿");

QString journalDump(Database& db)
{
    QStringList rows;
    QSqlQuery& q = db.run(QStringLiteral("SELECT * FROM UList ORDER BY ID"));
    while (q.next()) {
        QStringList cells;
        for (int c = 0; c < q.record().count(); ++c)
            cells << q.value(c).toString() + u':' + QString::fromLatin1(q.value(c).typeName());
        rows << cells.join(u'|');
    }
    q.finish();
    return rows.join(u'\n');
}

qint64 addRow(Database& db, const QString& account, const QString& member, qint64 in, qint64 out, const QString& remark,
              qint64 balance = 0)
{
    writeOnce(db, QStringLiteral("INSERT INTO UList(BName, theDate, theType, Remark, AName, FName, theIn, theOut, AMoney, theE) "
                                 "VALUES(?, '2024-03-01', '开户', ?, ?, ?, ?, ?, ?, '新增')"),
              {kBook, remark, account, member, in, out, balance});
    return db.scalar(QStringLiteral("SELECT max(ID) FROM UList")).toLongLong();
}

} // namespace

class JournalWindowTest : public QObject {
    Q_OBJECT
private slots:
    void everyRowOfABookSavedUnchanged();
    void keepsLongRemarksNegativeAmountsAndOwnNames();
    void deleteSaysBalancesStayAndOffersRecompute();
    void theEditDialogLeavesTheWindowsAccountAlone();
};

void JournalWindowTest::everyRowOfABookSavedUnchanged()
{
    WindowFixture f{QString()};
    SampleBookOptions o;
    o.records = 1200;
    o.years = 1;
    fillSampleBook(f.db(), o);
    f.t.openBook(o.book);
    // A disabled account keeps its rows.
    writeOnce(f.db(), QStringLiteral("UPDATE SAccount SET theState='停用' WHERE ID=(SELECT min(ID) FROM SAccount WHERE BName=?)"), {o.book});

    const QString before = journalDump(f.db());
    QList<qint64> ids;
    QSqlQuery& q = f.db().run(QStringLiteral("SELECT ID FROM UList WHERE BName=? ORDER BY ID"), {o.book});
    while (q.next())
        ids << q.value(0).toLongLong();
    q.finish();
    QVERIFY(ids.size() > 1000);
    for (qint64 id : ids) {
        TfrmPage3_M dialog(f.ctx, id);
        dialog.ButSaveClick();
        QVERIFY2(f.messages.last().text == QStringLiteral("资金流动日志 修改成功！"),
                 qPrintable(QStringLiteral("row %1: %2").arg(id).arg(f.messages.last().text)));
    }
    QCOMPARE(journalDump(f.db()), before);
}

void JournalWindowTest::keepsLongRemarksNegativeAmountsAndOwnNames()
{
    WindowFixture f;
    Database& db = f.db();
    for (const char* a : {"现金", "旧存折"})
        writeOnce(db, QStringLiteral("INSERT INTO SAccount(BName, AName) VALUES(?, ?)"), {kBook, QString::fromUtf8(a)});
    writeOnce(db, QStringLiteral("INSERT INTO SFamily(BName, FName) VALUES(?, '妈妈')"), {kBook});
    writeOnce(db, QStringLiteral("UPDATE SAccount SET theState='停用' WHERE AName='旧存折'"));
    const QString remark = QStringLiteral("每月定期取现转入 工商银行卡->建设银行卡");
    // An account opened below zero, on a disabled account, by a member no longer listed.
    const qint64 id = addRow(db, QStringLiteral("旧存折"), QStringLiteral("爷爷"), -50000, 0, remark);

    {
        TfrmPage3_M d(f.ctx, id);
        auto* remarkEdit = child<QLineEdit>(&d, "Edit2");
        QCOMPARE(remarkEdit->text(), remark);
        QCOMPARE(text(&d, "Edit3"), QStringLiteral("-500"));
        QCOMPARE(child<QComboBox>(&d, "DBLookupComboBox1")->currentText(), QStringLiteral("旧存折"));
        QCOMPARE(child<QComboBox>(&d, "DBLookupComboBox2")->currentText(), QStringLiteral("爷爷"));
        // The limit stops typing: the long remark takes no more, yet may be shortened.
        remarkEdit->setFocus();
        remarkEdit->end(false);
        QTest::keyClicks(remarkEdit, QStringLiteral("x"));
        QCOMPARE(remarkEdit->text(), remark);
        QTest::keyClick(remarkEdit, Qt::Key_Backspace);
        QCOMPARE(remarkEdit->text(), remark.chopped(1));
        type(remarkEdit, QStringLiteral("卡"));   // still past the limit: not taken
        QCOMPARE(remarkEdit->text(), remark.chopped(1));
        remarkEdit->setText(remark);
        d.ButSaveClick();
        QCOMPARE(f.messages.last().text, QStringLiteral("资金流动日志 修改成功！"));
    }
    QCOMPARE(db.scalar(QStringLiteral("SELECT Remark || '|' || AName || '|' || FName || '|' || theIn FROM UList WHERE ID=?"), {id})
                 .toString(),
             remark + QStringLiteral("|旧存折|爷爷|-50000"));

    {
        // A sign typed key by key is a number; another pick replaces the row's names.
        TfrmPage3_M d(f.ctx, id);
        auto* in = child<QLineEdit>(&d, "Edit3");
        in->clear();
        QTest::keyClicks(in, QStringLiteral("-1234.5"));
        QCOMPARE(in->text(), QStringLiteral("-1234.5"));
        choose(&d, "DBLookupComboBox1", QStringLiteral("现金"));
        choose(&d, "DBLookupComboBox2", QStringLiteral("妈妈"));
        d.ButSaveClick();
        QCOMPARE(f.messages.last().text, QStringLiteral("资金流动日志 修改成功！"));
    }
    QCOMPARE(db.scalar(QStringLiteral("SELECT AName || '|' || FName || '|' || theIn FROM UList WHERE ID=?"), {id}).toString(),
             QStringLiteral("现金|妈妈|-123450"));

    // What is no number stays refused; a field of the booking kind still stops typing at its limit.
    {
        TfrmPage3_M d(f.ctx, id);
        for (const char* bad : {"1-2", "--5", "1.234"}) {
            type(&d, "Edit4", QString::fromLatin1(bad));
            d.ButSaveClick();
            QCOMPARE(f.messages.last().text, QStringLiteral("支出格式错误！请重新录入！"));
        }
        auto* kind = child<QLineEdit>(&d, "Edit1");
        kind->clear();
        type(kind, QStringLiteral("一二三四五六七八九十壹"));
        QCOMPARE(kind->text(), QStringLiteral("一二三四五六七八九十"));
    }
}

void JournalWindowTest::deleteSaysBalancesStayAndOffersRecompute()
{
    WindowFixture f;
    Database& db = f.db();
    writeOnce(db, QStringLiteral("INSERT INTO SAccount(BName, AName, AMoney) VALUES(?, '现金', 85000)"), {kBook});
    addRow(db, QStringLiteral("现金"), QStringLiteral("爸爸"), 100000, 0, QString(), 100000);
    addRow(db, QStringLiteral("现金"), QStringLiteral("爸爸"), 0, 20000, QString(), 80000);
    addRow(db, QStringLiteral("现金"), QStringLiteral("爸爸"), 5000, 0, QString(), 85000);

    auto* w = new JournalWindow(f.ctx);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->showAccount(QStringLiteral("现金"));
    auto* grid = child<QTableView>(w, "DBGrid1");
    grid->setCurrentIndex(w->model()->index(1, 1));
    f.messages.answer(true);    // delete
    f.messages.answer(true);    // recompute
    child<QAction>(w, "D1")->trigger();
    const auto& shown = f.messages.shown;
    QVERIFY(shown.size() >= 2);
    QVERIFY(shown[shown.size() - 2].text.startsWith(QStringLiteral("删除日志不会改变账户余额")));
    QVERIFY(shown[shown.size() - 2].text.contains(QStringLiteral("确认要删除吗？该删除将不可恢复！")));
    QCOMPARE(shown.last().caption, QStringLiteral("重新计算本次余额"));
    QVERIFY(shown.last().text.contains(QStringLiteral("“现金”")));
    // The balance stays; the running balances follow the journal that is left.
    QCOMPARE(db.scalar(QStringLiteral("SELECT AMoney FROM SAccount")).toLongLong(), 85000);
    QCOMPARE(db.scalar(QStringLiteral("SELECT group_concat(AMoney) FROM (SELECT AMoney FROM UList ORDER BY ID)")).toString(),
             QStringLiteral("100000,105000"));

    // Declining the offer leaves the stored running balances.
    writeOnce(db, QStringLiteral("UPDATE UList SET AMoney=1"));
    f.messages.answer(true);
    f.messages.answer(false);
    grid->setCurrentIndex(w->model()->index(0, 1));
    child<QAction>(w, "D1")->trigger();
    QCOMPARE(db.scalar(QStringLiteral("SELECT group_concat(AMoney) FROM UList")).toString(), QStringLiteral("1"));

    // Deleting all listed rows asks and offers the same.
    f.messages.answer(true);
    f.messages.answer(true);
    child<QAction>(w, "A1")->trigger();
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM UList")).toLongLong(), 0);
    QVERIFY(shown[shown.size() - 2].text.startsWith(QStringLiteral("删除日志不会改变账户余额")));
    QCOMPARE(shown.last().caption, QStringLiteral("重新计算本次余额"));
    delete w;
}

// The dialog fills its own account box from the book's list; the journal's
// filter box shows the same list and must keep the account it was set to,
// or 重新计算本次余额 would recompute another account.
void JournalWindowTest::theEditDialogLeavesTheWindowsAccountAlone()
{
    WindowFixture f;
    Database& db = f.db();
    for (const char* a : {"现金", "银行卡"})
        writeOnce(db, QStringLiteral("INSERT INTO SAccount(BName, AName, AMoney) VALUES(?, ?, 0)"), {kBook, QString::fromUtf8(a)});
    addRow(db, QStringLiteral("现金"), QStringLiteral("爸爸"), 100, 0, QString(), 999);
    const qint64 id = addRow(db, QStringLiteral("银行卡"), QStringLiteral("爸爸"), 5000, 0, QString(), 777);

    auto* w = new JournalWindow(f.ctx);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->showAccount(QStringLiteral("银行卡"));
    auto* accounts = child<QComboBox>(w, "DBLookupComboBox1");
    QCOMPARE(accounts->currentText(), QStringLiteral("银行卡"));

    for (bool listChanged : {false, true}) {
        if (listChanged)   // a name added meanwhile changes the shared list
            writeOnce(db, QStringLiteral("INSERT INTO SAccount(BName, AName, AMoney) VALUES(?, '支付宝', 0)"), {kBook});
        {
            TfrmPage3_M d(f.ctx, id);
            QCOMPARE(child<QComboBox>(&d, "DBLookupComboBox1")->currentText(), QStringLiteral("银行卡"));
        }
        QCOMPARE(accounts->currentText(), QStringLiteral("银行卡"));
    }
    // 重新计算本次余额 works on the account the window shows.
    w->J1Click();
    QCOMPARE(db.scalar(QStringLiteral("SELECT group_concat(AMoney) FROM (SELECT AMoney FROM UList ORDER BY ID)")).toString(),
             QStringLiteral("999,5000"));
    delete w;
}

QTEST_MAIN(JournalWindowTest)
#include "journal_window_wtest.moc"
