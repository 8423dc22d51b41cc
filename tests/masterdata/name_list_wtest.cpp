// The name-list windows driven by clicks: one category list through all its
// states and pop-up editors, what each of the five kinds shows, and the
// family birthday that only changes when the user changes it.

#include "support/window_helpers.h"

#include "books/book_check_service.h"
#include "masterdata/name_code_dialog.h"
#include "masterdata/name_list_window.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>

// Registers NameKind so it can be a QTest data column and read back with QFETCH.
Q_DECLARE_METATYPE(NameKind)

namespace {

// Which controls are enabled (and, for the save buttons, shown).
QString look(QWidget* w)
{
    // Gives '1' only for a control that exists and is enabled. A missing control reads as '0'
    // after child has warned.
    auto on = [w](const char* name) { auto* c = child(w, name); return QString(c && c->isEnabled() ? u'1' : u'0'); };
    // isVisibleTo(w) answers for visibility within the window, so the check works before the
    // window is shown.
    auto shown = [w](const char* name) { auto* c = child(w, name); return QString(c && c->isVisibleTo(w) ? u'1' : u'0'); };
    // QString::arg with several strings fills the lowest markers left. The first call fills %1 to
    // %6, which leaves %7 to %10 for the second call.
    return QStringLiteral("detail%1 new%2 med%3 del%4 save%5%6 saveEdit%7%8 can%9 grid%10")
        .arg(on("GroupBox1"), on("ButNew"), on("ButMed"), on("ButDel"), on("ButSave"), shown("ButSave"))
        .arg(on("ButSaveEdit"), shown("ButSaveEdit"), on("ButCan"), on("DBGrid1"));
}
// Browse state: the detail group and Cancel are off, Save is shown but disabled, and SaveEdit is
// hidden.
const QString kBrowse = QStringLiteral("detail0 new1 med1 del1 save01 saveEdit00 can0 grid1");
// New-entry state: the grid and list buttons are off, and Save is shown and enabled.
const QString kEntryNew = QStringLiteral("detail1 new0 med0 del0 save11 saveEdit00 can1 grid0");
// Edit state: Save is hidden, and SaveEdit is shown and enabled.
const QString kEntryEdit = QStringLiteral("detail1 new0 med0 del0 save00 saveEdit11 can1 grid0");

QString lastMessage(const ScriptedMessageService& m)
{
    // Gives an empty string when no message has been shown, which the tests use to mean nothing
    // was refused.
    return m.shown.isEmpty() ? QString() : m.shown.last().text;
}

QString visibleTitles(NameListWindow& w)
{
    QStringList titles;
    // Hidden grid columns are skipped. Titles are looked up by model column, so grid and model
    // columns must line up.
    for (int c = 0; c < w.model()->columnCount(); ++c)
        if (!w.grid()->isColumnHidden(c))
            titles << w.model()->titles().at(c);
    return titles.join(u'|');
}

} // namespace

// Each _data slot feeds the slot of the same name without the suffix, once per row.
class NameListWindowTest : public QObject {
    Q_OBJECT
private slots:
    void expenseListThroughItsStates();
    void kindsDiffer_data();
    void kindsDiffer();
    void familyBirthdayChangesOnlyWhenSet();
    void familyFormByKeys();
    void deletingAUsedNameSaysHowManyKeepIt_data();
    void deletingAUsedNameSaysHowManyKeepIt();
};

void NameListWindowTest::expenseListThroughItsStates()
{
    // Seeds one expense category through dm in a committed transaction, so the window opens onto a
    // stored row.
    WindowFixture f;
    { Transaction tx_(f.t.dm().db()); f.t.dm().mySaveNew(NameList::Expense, QStringLiteral("食品")); tx_.commit(); }
    NameListWindow w(f.ctx, NameKind::Expense);
    w.show();
    // The window opens in browse state with its first row shown in the detail fields.
    QCOMPARE(look(&w), kBrowse);
    QCOMPARE(text(&w, "EditName"), QStringLiteral("食品"));

    // New: empty, duplicate and a bad limit are refused in that order, the entry state stays.
    press(&w, "ButNew");
    // New clears the name field and gives it the focus.
    QCOMPARE(look(&w), kEntryNew);
    QCOMPARE(focused(&w), QStringLiteral("EditName"));
    QCOMPARE(text(&w, "EditName"), QString());
    // Empty is checked before the limit, then the duplicate, then the limit format. Focus moves to
    // whichever field was refused, and the window stays in new-entry state.
    const struct { const char* name; const char* limit; const char* message; const char* focus; } refused[] = {
        {"", "3..0", "支出类别不能为空！请重新录入！", "EditName"},
        {"食品", "", "支出类别添加重复！", "EditName"},
        {"宠物", "3..0", "月上限格式错误！请重新录入！", "EditLimit"},
    };
    for (const auto& r : refused) {
        type(&w, "EditName", QString::fromUtf8(r.name));
        type(&w, "EditLimit", QString::fromUtf8(r.limit));
        press(&w, "ButSave");
        QCOMPARE(lastMessage(f.messages), QString::fromUtf8(r.message));
        QCOMPARE(focused(&w), QLatin1String(r.focus));
        QCOMPARE(look(&w), kEntryNew);
    }
    // None of the three refusals wrote a row.
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM OutD")).toInt(), 1);
    type(&w, "EditLimit", QStringLiteral("300"));
    type(&w, "EditRemark", QStringLiteral("猫粮"));
    press(&w, "ButSave");
    QCOMPARE(look(&w), kBrowse);
    // Worked example: a limit of 300 is stored as 30000, and 宠物 gets the code CW. The state starts
    // as 启用 and the count at 0.
    QCOMPARE(f.scalar(QStringLiteral("SELECT thePY||'/'||theMC||'/'||theState||'/'||theCount||'/'||Remark FROM OutD WHERE OName='宠物'")).toString(),
             QStringLiteral("CW/30000/启用/0/猫粮"));
    QCOMPARE(text(&w, "EditName"), QStringLiteral("宠物"));
    QCOMPARE(text(&w, "EditLimit"), QStringLiteral("300"));

    // Edit with a rename: onto an existing name it is refused, otherwise the book's records follow.
    f.t.addBook(QStringLiteral("别的账簿"));
    for (const char* book : {"家庭账簿", "别的账簿"})
        writeOnce(f.db(), QStringLiteral("INSERT INTO OutTable(BName,ODate,OName,OMoney,AName,FName) VALUES(?,'2026-01-02','宠物',500,'现金','爸爸')"),
                   {QString::fromUtf8(book)});
    // Sets up the same expense record in two books, so the rename can be seen reaching only the
    // open one.
    press(&w, "ButMed");
    QCOMPARE(look(&w), kEntryEdit);
    type(&w, "EditName", QStringLiteral("食品"));
    // Renaming onto the existing category is refused, and the window stays in edit state.
    press(&w, "ButSaveEdit");
    QCOMPARE(lastMessage(f.messages), QStringLiteral("支出类别添加重复！"));
    QCOMPARE(look(&w), kEntryEdit);
    type(&w, "EditName", QStringLiteral("宠物用品"));
    press(&w, "ButSaveEdit");
    QCOMPARE(look(&w), kBrowse);
    QCOMPARE(text(&w, "EditName"), QStringLiteral("宠物用品"));
    // Only the home book's record follows the rename; the other book's record keeps 宠物.
    QCOMPARE(f.scalar(QStringLiteral("SELECT group_concat(BName||':'||OName, ' ') FROM (SELECT * FROM OutTable ORDER BY ID)")).toString(),
             QStringLiteral("家庭账簿:宠物用品 别的账簿:宠物"));

    // Cancel leaves the row as stored.
    press(&w, "ButMed");
    type(&w, "EditName", QStringLiteral("乱改"));
    // Cancel throws away the typed name and reloads the stored row.
    press(&w, "ButCan");
    QCOMPARE(look(&w), kBrowse);
    QCOMPARE(text(&w, "EditName"), QStringLiteral("宠物用品"));
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM OutD WHERE OName='乱改'")).toInt(), 0);

    // The pinyin code: an empty one is refused inside the dialog.
    bool missed = false;
    // The handler is armed before trigger because the action opens a modal dialog and returns only
    // after it closes. The timer fires inside the dialog's own event loop.
    onDialog(QStringLiteral("TfrmPY"), [&](QDialog* d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("宠物用品 拼音码 修改"));
        // The dialog opens with the code generated for the renamed category.
        QCOMPARE(text(d, "EditPY"), QStringLiteral("CWYP"));
        type(d, "EditPY", QString());
        press(d, "BitBtn1");
        QCOMPARE(lastMessage(f.messages), QStringLiteral("拼音码 不能为空！"));
        // An empty code is refused inside the dialog, and the dialog stays open for another try.
        QVERIFY(d->isVisible());
        type(d, "EditPY", QStringLiteral("cw"));
        press(d, "BitBtn1");
    }, &missed);
    trigger(&w, "P1");
    QVERIFY(!missed);
    // The code is stored exactly as typed, lowercase included, and the grid's model is refreshed
    // to match.
    QCOMPARE(f.scalar(QStringLiteral("SELECT thePY FROM OutD WHERE OName='宠物用品'")).toString(), QStringLiteral("cw"));
    QCOMPARE(w.model()->value(w.currentRow(), QStringLiteral("拼音码")).toString(), QStringLiteral("cw"));

    // The usage count takes digits only.
    onDialog(QStringLiteral("TfrmJZCS"), [&](QDialog* d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("修改记账次数"));
        QCOMPARE(child<QGroupBox>(d, "GroupBox1")->title(), QStringLiteral("宠物用品 的记账次数"));
        // The label carries the master table's name.
        QCOMPARE(child<QLabel>(d, "Lab_F")->text(), QStringLiteral("OutD"));
        child<QLineEdit>(d, "EditCount")->clear();
        // Typing x1-2 leaves 12, so the count field drops every key that is not a digit.
        QTest::keyClicks(child<QLineEdit>(d, "EditCount"), QStringLiteral("x1-2"));
        QCOMPARE(text(d, "EditCount"), QStringLiteral("12"));
        press(d, "BitBtn1");
    }, &missed);
    trigger(&w, "A1");
    QVERIFY(!missed);
    QCOMPARE(f.scalar(QStringLiteral("SELECT theCount FROM OutD WHERE OName='宠物用品'")).toInt(), 12);

    // Disable and enable: the row stays in this list either way.
    trigger(&w, "N2");
    QCOMPARE(f.scalar(QStringLiteral("SELECT theState FROM OutD WHERE OName='宠物用品'")).toString(), QStringLiteral("停用"));
    QCOMPARE(text(&w, "EditName"), QStringLiteral("宠物用品"));
    QCOMPARE(w.model()->rowCount(), 2);
    trigger(&w, "N1");
    QCOMPARE(f.scalar(QStringLiteral("SELECT theState FROM OutD WHERE OName='宠物用品'")).toString(), QStringLiteral("启用"));

    // Delete asks first, "No" by default, and says that the record using the name keeps it.
    f.messages.answer(false);
    // The first scripted answer is No, so the row survives this press.
    press(&w, "ButDel");
    const ScriptedMessageService::Shown question = f.messages.last();
    QCOMPARE(question.kind, ScriptedMessageService::Kind::Question);
    QCOMPARE(question.caption, QStringLiteral("删除"));
    // One record uses the name: the home book's expense row. The other book's row still reads 宠物.
    QCOMPARE(question.text, QStringLiteral("“宠物用品”有 1 条记账记录在用，删除后这些记录仍保留这个名称。\n"
                                           "确认要删除吗？该删除将不可恢复！"));
    // The question offers No as the default button.
    QVERIFY(!question.defaultYes);
    QCOMPARE(w.model()->rowCount(), 2);
    f.messages.answer(true);
    press(&w, "ButDel");
    // After a Yes the row is deleted, and the selection moves to the one category left.
    QCOMPARE(w.model()->rowCount(), 1);
    QCOMPARE(text(&w, "EditName"), QStringLiteral("食品"));
    // The record that used the name keeps it after the category is gone.
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM OutTable WHERE OName='宠物用品'")).toInt(), 1);
}

void NameListWindowTest::kindsDiffer_data()
{
    QTest::addColumn<NameKind>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("columns");
    QTest::addColumn<bool>("titleSorts");

    // The four category kinds share this menu. The family list has its own menu and its own
    // mnemonic on the edit button.
    const QString categoryMenu = QStringLiteral("启用 &S|停用 &E|-|修改拼音码 &P|修改记账次数 &A");
    QTest::newRow("income") << NameKind::Income << "收入类别" << "收入类别信息" << "收入类别：" << "修改（&E）" << categoryMenu
                            << "收入类别|拼音码|备注|状态|记账次数" << false;
    QTest::newRow("expense") << NameKind::Expense << "支出类别" << "支出类别信息" << "支出类别：" << "修改（&E）" << categoryMenu
                             << "支出类别|拼音码|备注|状态|记账次数|月上限" << false;
    QTest::newRow("investment") << NameKind::Investment << "投资类别" << "投资类别信息" << "投资类别：" << "修改（&E）"
                                << categoryMenu << "投资类别|拼音码|备注|状态|记账次数" << false;
    QTest::newRow("contact") << NameKind::Contact << "往来人员" << "往来人员信息" << "往来人员：" << "修改（&E）" << categoryMenu
                             << "往来人员|拼音码|备注|状态|记账次数" << true;
    QTest::newRow("family") << NameKind::Family << "家庭成员管理" << "家庭成员信息" << "姓名：" << "修改（&M）"
                            << "修改拼音码 &P|查看流动记录 &V" << "姓名|拼音码|关系|生日|备注" << true;
}

void NameListWindowTest::kindsDiffer()
{
    QFETCH(NameKind, kind);
    WindowFixture f;
    NameListWindow w(f.ctx, kind);
    QTEST(w.windowTitle(), "caption");
    QTEST(w.detailGroup()->title(), "detail");
    QString label;
    // The label is found as the buddy of EditName, not by its object name.
    for (QLabel* l : w.findChildren<QLabel*>())
        if (l->buddy() == child(&w, "EditName"))
            label = l->text();
    QTEST(label, "label");
    QTEST(child<QPushButton>(&w, "ButMed")->text(), "edit");
    QStringList items;
    for (QAction* a : w.popupMenu()->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QTEST(items.join(u'|'), "menu");
    QTEST(visibleTitles(w), "columns");
    // Only the expense list has a limit field.
    QCOMPARE(w.findChild<QLineEdit*>(QStringLiteral("EditLimit")) != nullptr, kind == NameKind::Expense);

    // A click on the first column title sorts only where the kind says so.
    QFETCH(bool, titleSorts);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QHeaderView* header = w.grid()->horizontalHeader();
    // Clicks 5 pixels into the first header section at half its height.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
    // sortColumn is -1 when the click did not sort.
    QCOMPARE(w.model()->sortColumn(), titleSorts ? 0 : -1);
}

void NameListWindowTest::familyBirthdayChangesOnlyWhenSet()
{
    WindowFixture f;
    NameListWindow w(f.ctx, NameKind::Family);
    // The stack swaps between the date picker's page while editing and the read-only EditBirthday
    // field while browsing.
    auto* stack = w.findChild<QStackedWidget*>();
    auto* has = child<QCheckBox>(&w, "CheckBirthday");
    auto* picker = child<QDateEdit>(&w, "DateTimePicker1");
    QVERIFY(stack && has && picker);
    auto stored = [&] { return f.scalar(QStringLiteral("SELECT BirDate FROM SFamily WHERE FName='爸爸'")).toString(); };

    press(&w, "ButNew");
    // A new member starts with the picker showing and the birthday box unticked.
    QCOMPARE(stack->currentWidget(), picker->parentWidget());
    QVERIFY(!has->isChecked());
    type(&w, "EditName", QStringLiteral("爸爸"));
    type(&w, "EditRelation", QStringLiteral("父亲"));
    press(&w, "ButSave");
    // After a save with the box unticked, browse shows the text field and nothing is stored.
    QCOMPARE(stack->currentWidget(), child(&w, "EditBirthday"));
    QCOMPARE(stored(), QString());

    // Each edit starts from what is stored; only ticking or picking changes it.
    const struct { int tick; QDate pick; const char* expected; } edits[] = {
        {-1, {}, ""},                          // untouched: stays empty
        {1, QDate(1975, 3, 4), "1975-03-04"},  // set
        {-1, {}, "1975-03-04"},                // untouched: stays
        {0, {}, ""},                           // cleared
    };
    // tick -1 leaves the box as loaded, 1 ticks it and 0 clears it. Each edit must open with the
    // box and date matching what is stored.
    for (const auto& e : edits) {
        const QString before = stored();
        press(&w, "ButMed");
        QCOMPARE(has->isChecked(), !before.isEmpty());
        if (!before.isEmpty())
            QCOMPARE(picker->date().toString(QStringLiteral("yyyy-MM-dd")), before);
        if (e.tick >= 0)
            has->setChecked(e.tick == 1);
        if (e.pick.isValid())
            picker->setDate(e.pick);
        press(&w, "ButSaveEdit");
        QCOMPARE(stored(), QString::fromUtf8(e.expected));
        QCOMPARE(text(&w, "EditBirthday"), QString::fromUtf8(e.expected));
    }
    // The relation survived all four edits.
    QCOMPARE(f.scalar(QStringLiteral("SELECT theGX FROM SFamily WHERE FName='爸爸'")).toString(), QStringLiteral("父亲"));

    // A rename reaches the accounts the member owns; onto another member it is refused.
    { Transaction tx_(f.t.dm().db()); f.t.dm().NewFamily(QStringLiteral("妈妈")); tx_.commit(); }
    { Transaction tx_(f.t.dm().db()); f.t.dm().NewAccount(QStringLiteral("现金"), QStringLiteral("爸爸")); tx_.commit(); }
    // Ref reloads the list after dm wrote rows behind the window's back.
    w.Ref();
    QCOMPARE(text(&w, "EditName"), QStringLiteral("爸爸"));
    press(&w, "ButMed");
    type(&w, "EditName", QStringLiteral("妈妈"));
    press(&w, "ButSaveEdit");
    // Renaming onto the other family member is refused.
    QCOMPARE(f.messages.last().text, QStringLiteral("姓名添加重复！"));
    type(&w, "EditName", QStringLiteral("老爸"));
    press(&w, "ButSaveEdit");
    // The account owned by the member follows the rename.
    QCOMPARE(f.scalar(QStringLiteral("SELECT FName FROM SAccount WHERE AName='现金'")).toString(), QStringLiteral("老爸"));
}

// The family form as a keyboard user meets it: fields in reading order, names
// without their blanks, a name of blanks refused.
void NameListWindowTest::familyFormByKeys()
{
    WindowFixture f;
    NameListWindow w(f.ctx, NameKind::Family);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    press(&w, "ButNew");
    auto* name = child<QLineEdit>(&w, "EditName");
    name->setFocus();
    // Climbs from the focused widget past unnamed and qt_-prefixed internal children to the named
    // control.
    auto where = [] {
        QWidget* f = QApplication::focusWidget();
        while (f && (f->objectName().isEmpty() || f->objectName().startsWith(QStringLiteral("qt_"))))
            f = f->parentWidget();
        return f ? f->objectName() : QString();
    };
    QStringList order{where()};
    child<QCheckBox>(&w, "CheckBirthday")->setChecked(true);   // so that the date is reached too
    // (Tab steps through the date's year, month and day before it leaves the date.)
    for (int i = 0; i < 8 && order.last() != QStringLiteral("EditRemark"); ++i) {
        // A name is recorded only when it changes, so the date's year, month and day sections show
        // up as one entry. At most eight Tabs are sent.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (where() != order.last())
            order << where();
    }
    QCOMPARE(order, (QStringList{QStringLiteral("EditName"), QStringLiteral("EditRelation"), QStringLiteral("CheckBirthday"),
                                 QStringLiteral("DateTimePicker1"), QStringLiteral("EditRemark")}));
    // Each field must expose a non-empty accessible name.
    for (const char* field : {"EditName", "EditRelation", "CheckBirthday", "EditRemark"})
        QVERIFY2(!QAccessible::queryAccessibleInterface(child(&w, field))->text(QAccessible::Name).isEmpty(), field);

    // Clears earlier messages so an empty result means the save raised none. Sends each character
    // as a key event, so the text goes through the editor's input handling rather than setText.
    auto save = [&](const QString& typed) {
        f.messages.shown.clear();
        name->clear();
        for (QChar c : typed)
            QTest::sendKeyEvent(QTest::Click, name, Qt::Key_unknown, QString(c), Qt::NoModifier);
        press(&w, "ButSave");
        return lastMessage(f.messages);
    };
    // The surrounding blanks are dropped before the name is stored.
    QCOMPARE(save(QStringLiteral(" 老王 ")), QString());
    QCOMPARE(f.scalar(QStringLiteral("SELECT group_concat(FName, '|') FROM SFamily")).toString(), QStringLiteral("老王"));
    press(&w, "ButNew");
    // Trailing blanks alone do not make a new name; trimmed, it is a duplicate.
    QCOMPARE(save(QStringLiteral("老王  ")), QStringLiteral("姓名添加重复！"));
    QCOMPARE(save(QStringLiteral("   ")), QStringLiteral("姓名不能为空！请重新录入！"));
    // Only the first save stored a row.
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM SFamily")).toInt(), 1);
}

void NameListWindowTest::deletingAUsedNameSaysHowManyKeepIt_data()
{
    QTest::addColumn<NameKind>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("uses");   // rows that hold the name, of this book or another
    QTest::addColumn<int>("counted");
    // The member's name is used by four rows in this book and one in another book, yet the
    // expected count is 3. So the question counts only some of these rows, and never the other
    // book's row.
    QTest::newRow("family member") << NameKind::Family << QStringLiteral("妈妈")
                                   << QStringList{QStringLiteral("INSERT INTO InTable(BName,IDate,IName,IMoney,AName,FName) VALUES('家庭账簿','2024-01-01','工资',100,'现金','妈妈')"),
                                                  QStringLiteral("INSERT INTO ChangeT(BName,CDate,OldN,NewN,CMoney,FName) VALUES('家庭账簿','2024-01-02','现金','银行卡',100,'妈妈')"),
                                                  QStringLiteral("INSERT INTO DebtR(BName,DID,RDate,RMoney,AName,FName) VALUES('家庭账簿',1,'2024-01-03',5,'现金','妈妈')"),
                                                  QStringLiteral("INSERT INTO UPlan(BName,PType,PName,FName) VALUES('家庭账簿','收入','工资','妈妈')"),
                                                  QStringLiteral("INSERT INTO OutTable(BName,ODate,OName,OMoney,AName,FName) VALUES('别的账簿','2024-01-01','食品',1,'现金','妈妈')")}
                                   << 3;
    // Both the borrowing row and the debt row in this book name the contact.
    QTest::newRow("contact") << NameKind::Contact << QStringLiteral("老王")
                             << QStringList{QStringLiteral("INSERT INTO Borrow(BName,BDate,BPro,BMoney,RMoney,AName,FName) VALUES('家庭账簿','2024-01-01','老王',100,0,'现金','爸爸')"),
                                            QStringLiteral("INSERT INTO Debt(BName,DDate,DPro,DMoney,RMoney,AName,FName) VALUES('家庭账簿','2024-01-01','老王',100,0,'现金','爸爸')")}
                             << 2;
    // With nothing using the name, the question is the plain confirmation with no count.
    QTest::newRow("unused") << NameKind::Contact << QStringLiteral("老王") << QStringList{} << 0;
}

// The records keep a deleted name: the question says how many do, and the
// book check then lists the name as a note, not as a fault.
void NameListWindowTest::deletingAUsedNameSaysHowManyKeepIt()
{
    QFETCH(NameKind, kind);
    QFETCH(QString, name);
    QFETCH(QStringList, uses);
    QFETCH(int, counted);
    WindowFixture f;
    {
        // Seeds the name as the only entry of its list, so row 0 is that name.
        Transaction tx(f.db());
        if (kind == NameKind::Family)
            f.t.dm().NewFamily(name);
        else
            f.t.dm().mySaveNew(NameList::Contact, name);
        tx.commit();
    }
    for (const QString& sql : uses)
        writeOnce(f.db(), sql);
    NameListWindow w(f.ctx, kind);
    // Selecting the row loads it into the detail fields that the delete acts on.
    w.selectRow(0);
    QCOMPARE(text(&w, "EditName"), name);
    // Answers Yes, so the delete goes ahead.
    f.messages.answer(true);
    press(&w, "ButDel");
    const QString question = counted == 0 ? QStringLiteral("确认要删除吗？该删除将不可恢复！")
                                          : QStringLiteral("“%1”有 %2 条记账记录在用，删除后这些记录仍保留这个名称。\n"
                                                           "确认要删除吗？该删除将不可恢复！").arg(name).arg(counted);
    QCOMPARE(f.messages.last().text, question);
    // The list is empty after the delete.
    QCOMPARE(w.model()->rowCount(), 0);

    QStringList notes;
    // Nothing the book check reports as a finding may mention the deleted name. A "已不在" note for
    // it appears exactly when some record still uses it.
    const QStringList findings = BookCheckService(f.db()).check({}, &notes);
    for (const QString& line : findings)
        QVERIFY2(!line.contains(name), qPrintable(line));
    QCOMPARE(notes.filter(QStringLiteral("“%1”已不在").arg(name)).isEmpty(), counted == 0);
}

// QTEST_MAIN creates the application object that widgets need. The moc include is required because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(NameListWindowTest)
#include "name_list_wtest.moc"
