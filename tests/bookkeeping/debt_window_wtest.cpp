// The debt and investment windows inside the main window, on a real data
// file, by clicks: a new debt, a repayment, its deletion in the records
// window, an increase, and an investment return with its income record.

#include "bookkeeping/entry_window.h"
#include "support/window_helpers.h"

#include <QMenu>
#include <QTableView>

namespace {

const QString kBook = QStringLiteral("家庭账簿");

// The program on a book with one member, two accounts and an investment.
struct Program : ProgramWindow {
    // The book gets member 爸爸, accounts 现金 and 银行卡 and investment 股票; 现金 is the default account,
    // so a new debt or investment saved without choosing one moves 现金.
    Program()
    {
        addBook(kBook, [](TfrmDM& dm) {
            dm.NewFamily(QStringLiteral("爸爸"));
            for (const char* a : {"现金", "银行卡"})
                dm.NewAccount(QString::fromUtf8(a), QStringLiteral("爸爸"));
            dm.mySaveNew(NameList::Investment, QStringLiteral("股票"));
        });
        startOn(kBook, [](ProgramState& s) {
            s.DefaultFamilyMember = QStringLiteral("爸爸");
            s.DefaultAccount = QStringLiteral("现金");
        });
    }

    // Gives the first column of the first row as text; amounts come back in cents, so 700 reads
    // 70000.
    QString scalar(const QString& sql) { return db().scalar(sql).toString(); }

    EntryWindow* open(const char* action, const char* windowClass)
    {
        // qobject_cast gives null when the opened window is not an EntryWindow, and each test
        // checks for that with QVERIFY.
        return qobject_cast<EntryWindow*>(ProgramWindow::open(action, windowClass));
    }
};

} // namespace

class DebtWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Keeps the application running when the last test window or dialog closes, so later steps and
    // tests can still open windows.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void debtNewRepaymentRecordsDeleteAndIncrease()
    {
        Program p;
        EntryWindow* w = p.open("ActBorrow", "TfrmBorrow");
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("债务"));
        QStringList items;
        // Separators become "-", so the whole popup menu, order included, is compared as one list.
        for (QAction* a : w->popupMenu()->actions())
            items << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(items, QStringList({"还债 &R", "还债记录 &V", "-", "增加债务金额 &Z", "减少债务金额 &J", "增减债务记录 &B", "-",
                                     "未还债务 &D", "已还债务 &L", "全部债务 &A"}));

        // New debt of 1000 from 张三, a new contact made when the user says so, into the default account.
        click(w, "ButNew");
        child<QComboBox>(w, QStringLiteral("ComboBox1"))->setEditText(QStringLiteral("张三"));
        typeInto(child<QLineEdit>(w, QStringLiteral("DBMoney")), QStringLiteral("1000"));
        // The yes is queued before saving because the question about the unknown contact 张三 is
        // asked during the save.
        p.messages.answer(true);
        click(w, "ButSave");
        QCOMPARE(p.messages.texts(), QStringList{QStringLiteral("“张三”不是已有的往来人员，要新建吗？")});
        p.messages.clear();
        // No account was chosen in the form, so the borrowed 1000 lands on the default 现金.
        QCOMPARE(p.balance("现金"), QStringLiteral("1000"));
        QCOMPARE(label(w, "LabCount"), QStringLiteral("记账： 1"));
        // The sum label uses thousands separators and two decimals.
        QCOMPARE(label(w, "LabSum"), QStringLiteral("合计： 1,000.00"));

        // Repayment of 300.
        onNextDialog([](QDialog* d) {
            // The handler is registered before R1 is triggered below, because it has to act on the
            // dialog that trigger opens.
            QCOMPARE(d->windowTitle(), QStringLiteral("还债"));
            // The repayment dialog starts with the whole outstanding 1000 as its amount.
            QCOMPARE(child<QLineEdit>(d, QStringLiteral("EdtMoney"))->text(), QStringLiteral("1000"));
            typeInto(child<QLineEdit>(d, QStringLiteral("EdtMoney")), QStringLiteral("300"));
            click(d, "ButOK");
        });
        child<QAction>(w, QStringLiteral("R1"))->trigger();
        // BMoney holds what is still owed and RMoney what was repaid, in cents: 1000 less 300
        // gives 70000/30000.
        QCOMPARE(p.scalar(QStringLiteral("SELECT BMoney||'/'||RMoney FROM Borrow")), QStringLiteral("70000/30000"));
        QCOMPARE(p.balance("现金"), QStringLiteral("700"));
        QCOMPARE(label(w, "LabSum"), QStringLiteral("合计： 700.00"));

        // A debt with repayments is not deleted; no question is asked.
        click(w, "ButDel");
        // Only this refusal is shown; no delete confirmation comes first, so no answer was queued.
        QCOMPARE(p.messages.texts(), QStringList{QStringLiteral("该债务有 已还金额，不能删除；如要删除，请先删除 还债记录。")});
        p.messages.clear();

        // The records window deletes the repayment.
        onNextDialog([&p](QDialog* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("还债记录"));
            auto* grid = child<QTableView>(d, QStringLiteral("DBGrid1"));
            QCOMPARE(grid->model()->rowCount(), 1);
            grid->selectRow(0);
            // Deleting the repayment asks for confirmation, answered yes before D1 fires.
            p.messages.answer(true);
            child<QAction>(d, QStringLiteral("D1"))->trigger();
            QCOMPARE(grid->model()->rowCount(), 0);
            // Rejecting closes the records window so the trigger of V1 returns.
            d->reject();
        });
        child<QAction>(w, QStringLiteral("V1"))->trigger();
        // Deleting the repayment restores both sides: the debt is back to 100000/0 and 现金 back to
        // 1000.
        QCOMPARE(p.scalar(QStringLiteral("SELECT BMoney||'/'||RMoney FROM Borrow")), QStringLiteral("100000/0"));
        QCOMPARE(p.balance("现金"), QStringLiteral("1000"));

        // Increase by 200 into 银行卡.
        onNextDialog([](QDialog* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("增加债务金额"));
            // The increase goes to 银行卡 rather than the default 现金, so only that balance moves.
            child<QComboBox>(d, QStringLiteral("DBComAccount"))->setCurrentText(QStringLiteral("银行卡"));
            typeInto(child<QLineEdit>(d, QStringLiteral("EdtMoney")), QStringLiteral("200"));
            click(d, "ButSave");
        });
        child<QAction>(w, QStringLiteral("Z1"))->trigger();
        QCOMPARE(p.scalar(QStringLiteral("SELECT BMoney FROM Borrow")), QStringLiteral("120000"));
        // The increase is recorded in BList as 20000 cents on 银行卡.
        QCOMPARE(p.scalar(QStringLiteral("SELECT theMoney||AName FROM BList")), QStringLiteral("20000银行卡"));
        QCOMPARE(p.balance("银行卡"), QStringLiteral("200"));
        // 1000 plus the 200 increase.
        QCOMPARE(label(w, "LabSum"), QStringLiteral("合计： 1,200.00"));
    }

    void investmentReturnWithGain()
    {
        Program p;
        EntryWindow* w = p.open("ActTZ", "TfrmTZ");
        QVERIFY(w);
        click(w, "ButNew");
        child<QComboBox>(w, QStringLiteral("ComboBox1"))->setEditText(QStringLiteral("股票"));
        typeInto(child<QLineEdit>(w, QStringLiteral("DBMoney")), QStringLiteral("5000"));
        click(w, "ButSave");
        // Investing 5000 takes it from the default account, leaving 现金 at -5000.
        QCOMPARE(p.balance("现金"), QStringLiteral("-5000"));

        onNextDialog([](QDialog* d) {
            // 5000 comes back as principal and 300 as gain, both paid into 银行卡.
            QCOMPARE(d->windowTitle(), QStringLiteral("收益"));
            typeInto(child<QLineEdit>(d, QStringLiteral("EdtMoney")), QStringLiteral("5000"));
            typeInto(child<QLineEdit>(d, QStringLiteral("EdtGain")), QStringLiteral("300"));
            child<QComboBox>(d, QStringLiteral("DBComAccount"))->setCurrentText(QStringLiteral("银行卡"));
            click(d, "ButOK");
        });
        child<QAction>(w, QStringLiteral("R1"))->trigger();
        // The full return raises no message.
        QCOMPARE(p.messages.texts(), QStringList());
        // TMoney drops to 0 once all 5000 is back; RMoney reads 30000, the 300 gain in cents.
        QCOMPARE(p.scalar(QStringLiteral("SELECT TMoney||'/'||RMoney FROM TTable")), QStringLiteral("0/30000"));
        // The 5000 returned plus the 300 gain.
        QCOMPARE(p.balance("银行卡"), QStringLiteral("5300"));
        // The gain also becomes an income record: category 股票, 30000 cents, remark 投资收益.
        QCOMPARE(p.scalar(QStringLiteral("SELECT IName||IMoney||Remark FROM InTable")), QStringLiteral("股票30000投资收益"));
        // Nothing is left invested, so the sum is 0.00.
        QCOMPARE(label(w, "LabSum"), QStringLiteral("合计： 0.00"));
    }
};

QTEST_MAIN(DebtWindowTest)
#include "debt_window_wtest.moc"
