// The preference dialogs: sort orders saved and the program ended at once,
// default items and flags saved and applied to the open book at once.

#include "support/window_helpers.h"

#include "masterdata/preferences_dialog.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>

class PreferencesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void sortOrdersEndTheProgram();
    void defaultItemsApplyAtOnce();
};

void PreferencesTest::sortOrdersEndTheProgram()
{
    ProgramWindow p;
    {
        // Kept in its own scope so this connection is closed before the program opens the same
        // file.
        Database db(p.dataFile());
        // A stored list order outside the choices ticks no button.
        writeOnce(db, QStringLiteral("INSERT INTO SBook(BName,BPass,BDate,Remark,thePX,theJZPX) VALUES('家庭账簿','','2024-01-01','',9,3)"));
        writeOnce(db, QStringLiteral("INSERT INTO SMRX(BName) VALUES('家庭账簿')"));
    }
    WindowTable windows = programWindows();
    // The log-in dialog's factory returns null, so start does not wait at log-in; openBook then
    // opens the book directly.
    for (WindowEntry& e : windows)
        if (e.name == QLatin1String("TfrmOpenBook"))
            e.create = [](AppContext&) -> QWidget* { return nullptr; };
    QVERIFY(p.start(windows));
    p.openBook(QStringLiteral("家庭账簿"));
    TfrmMain& main = *p.main;
    ScriptedMessageService& messages = p.messages;
    // Reads the stored list-order and entry-order codes as "list/entry".
    auto codes = [&] { return main.context().db->scalar(QStringLiteral("SELECT thePX||'/'||theJZPX FROM SBook")).toString(); };

    bool missed = false;
    onDialog(QStringLiteral("TfrmSZ_PX"), [&](QDialog* d) {
        auto* dialog = qobject_cast<TfrmSZ_PX*>(d);
        QVERIFY(dialog);
        QCOMPARE(d->windowTitle(), QStringLiteral("家庭账簿 排序设置"));
        QCOMPARE(child<QGroupBox>(d, "GroupBox1")->title(), QStringLiteral("下拉选择排序设置"));
        // The stored list code 9 matches no button, so none is checked and -1 comes back; the
        // entry code 3 ticks its own button.
        QCOMPARE(dialog->listOrders()->checkedId(), -1);
        QCOMPARE(dialog->entryOrders()->checkedButton()->text(), QStringLiteral("按顺序降序"));
        // Saving without a list order is refused, writes nothing and leaves the dialog open.
        press(d, "BitBtn1");
        QCOMPARE(messages.last().text, QStringLiteral("请选择 下拉选择排序设置！"));
        QCOMPARE(codes(), QStringLiteral("9/3"));
        QVERIFY(d->isVisible());
        // The button ids are the stored codes, so picking 2 and 4 is saved as "2/4" below.
        dialog->listOrders()->button(2)->click();
        QCOMPARE(dialog->listOrders()->button(2)->text(), QStringLiteral("按名称升序"));
        dialog->entryOrders()->button(4)->click();
        QCOMPARE(dialog->entryOrders()->button(4)->text(), QStringLiteral("按日期降序"));
        press(d, "BitBtn1");
    }, &missed);
    // The dialog opens from the menu action, and the handler above runs while it is shown.
    main.findChild<QAction*>(QStringLiteral("ActSortOrder"))->trigger();
    QVERIFY(!missed);
    QCOMPARE(codes(), QStringLiteral("2/4"));
    QCOMPARE(messages.last().text, QStringLiteral("家庭账簿 排序设置 保存成功，请重新打开Quorvel！"));
    // Ended without the exit question; the orders wait for the next log-in.
    QVERIFY(!main.isVisible());
    for (const auto& shown : messages.shown)
        QVERIFY(shown.kind != ScriptedMessageService::Kind::Question);
    // The save leaves the state in memory as it was, still 5.
    QCOMPARE(main.state().ListSortOrder, QStringLiteral("5"));
}

void PreferencesTest::defaultItemsApplyAtOnce()
{
    WindowFixture f;
    TfrmDM& dm = f.t.dm();
    { Transaction tx_(dm.db()); dm.NewFamily(QStringLiteral("爸爸")); tx_.commit(); }
    { Transaction tx_(dm.db()); dm.NewAccount(QStringLiteral("现金"), QStringLiteral("爸爸")); tx_.commit(); }
    { Transaction tx_(dm.db()); dm.mySaveNew(NameList::Income, QStringLiteral("工资")); tx_.commit(); }
    { Transaction tx_(dm.db()); dm.mySaveNew(NameList::Expense, QStringLiteral("食品")); tx_.commit(); }
    { Transaction tx_(dm.db()); dm.mySaveNew(NameList::Investment, QStringLiteral("股票")); tx_.commit(); }
    { Transaction tx_(dm.db()); dm.mySaveNew(NameList::Contact, QStringLiteral("张三")); tx_.commit(); }
    {
        TfrmMRX d(f.ctx);
        QCOMPARE(d.windowTitle(), QStringLiteral("家庭账簿 默认项设置"));
        QCOMPARE(child<QGroupBox>(&d, "GroupBox3")->title(), QStringLiteral("家庭账簿 计划提醒设置"));
        // Nothing stored yet: every "空" is ticked; the sound is on by default.
        for (int i = 0; i < TfrmMRX::kNames; ++i)
            QVERIFY(d.none(i)->isChecked());
        QVERIFY(d.flag(6)->isChecked());

        const QString picks[TfrmMRX::kNames] = {QStringLiteral("爸爸"), QStringLiteral("现金"), QStringLiteral("工资"),
                                                QStringLiteral("食品"), QStringLiteral("股票"), QStringLiteral("张三")};
        for (int i = 0; i < TfrmMRX::kNames; ++i) {
            // Unticking "空" and picking a name makes that name the default for group i. The groups
            // follow the order of picks.
            d.none(i)->setChecked(false);
            d.lookup(i)->setCurrentIndex(d.lookup(i)->findText(picks[i]));
        }
        // A picked name with "空" ticked is no default.
        d.none(3)->setChecked(true);
        // A ticked flag is stored as -1 and an unticked one as 0. With only CheckD_O ticked among
        // the six D_ boxes they read 0-10000; TX_M off and TX_T on read 0-1.
        child<QCheckBox>(&d, "CheckD_O")->setChecked(true);
        child<QCheckBox>(&d, "CheckTX_M")->setChecked(false);
        child<QCheckBox>(&d, "CheckTX_T")->setChecked(true);
        press(&d, "BitBtn1");
        QCOMPARE(f.messages.last().text, QStringLiteral("家庭账簿 默认项设置 保存成功！"));
    }
    // The expense slot is empty because box 3 kept "空" ticked.
    QCOMPARE(f.scalar(QStringLiteral("SELECT FName||'/'||AName||'/'||IName||'/'||OName||'/'||TName||'/'||PName||'/'"
                                     "||D_I||D_O||D_C||D_B||D_D||D_T||'/'||TX_M||TX_T FROM SMRX")).toString(),
             QStringLiteral("爸爸/现金/工资//股票/张三/0-10000/0-1"));
    const ProgramState& s = f.t.state();
    // The program state holds the same defaults right after the save, without reopening the book.
    QCOMPARE(QStringList({s.DefaultFamilyMember, s.DefaultAccount, s.DefaultIncomeCategory, s.DefaultExpenseCategory,
                          s.DefaultInvestmentCategory, s.DefaultContact}).join(u'/'),
             QStringLiteral("爸爸/现金/工资//股票/张三"));
    QVERIFY(s.OnlyThisMonthExpense && !s.OnlyThisMonthIncome && !s.PlayPlanSound && s.ShowDuePlans);

    // Opened again, the dialog shows what was saved.
    TfrmMRX again(f.ctx);
    QCOMPARE(again.lookup(0)->currentText(), QStringLiteral("爸爸"));
    QVERIFY(!again.none(0)->isChecked() && again.none(3)->isChecked());
    // Flags 1, 6 and 7 come back as they were set through CheckD_O, CheckTX_M and CheckTX_T.
    QVERIFY(again.flag(1)->isChecked() && !again.flag(6)->isChecked() && again.flag(7)->isChecked());
}

QTEST_MAIN(PreferencesTest)
#include "preferences_wtest.moc"
