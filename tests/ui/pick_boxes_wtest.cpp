// The drop-down boxes of entry and query windows: plain boxes filled from the
// open book, pick-only boxes sharing one list per kind, type-ahead.

#include "support/test_database.h"
#include "ui/byte_limit.h"
#include "ui/pick_boxes.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QStringListModel>
#include <QTest>

class PickBoxesTest : public QObject {
    Q_OBJECT
private slots:
    void plainBoxesHoldEnabledNamesAndTwentyBytes();
    void lookupBoxesShareTheCurrentList();
    void typeAhead_data();
    void typeAhead();
    void completionNeverGarblesWhatIsTyped_data();
    void completionNeverGarblesWhatIsTyped();
    void pasteAndInputMethodComplete();
};

namespace {

void addNames(TestDatabase& t)
{
    const QString book = t.state().CurrentBookName;
    for (const char* name : {"工资", "奖金", "股票分红"})
        { Transaction tx_(t.dm().db()); t.dm().mySaveNew(NameList::Income, QString::fromUtf8(name)); tx_.commit(); }
    writeOnce(t.db(), QStringLiteral("UPDATE InD SET theState='停用' WHERE IName='股票分红'"));
    writeOnce(t.db(), QStringLiteral("INSERT INTO InD(IName,BName,thePY,theState) VALUES('外快','别的账簿','WK','启用')"));
    { Transaction tx_(t.dm().db()); t.dm().NewFamily(QStringLiteral("爸爸")); tx_.commit(); }
    { Transaction tx_(t.dm().db()); t.dm().NewFamily(QStringLiteral("妈妈")); tx_.commit(); }
    Q_UNUSED(book);
}

// Types text key by key, Chinese included.
void type(QWidget* w, const QString& text)
{
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

QStringList items(const QComboBox& box)
{
    QStringList out;
    for (int i = 0; i < box.count(); ++i)
        out << box.itemText(i);
    return out;
}

} // namespace

void PickBoxesTest::plainBoxesHoldEnabledNamesAndTwentyBytes()
{
    TestDatabase t;
    addNames(t);
    PickBoxes boxes(t.dm());
    QComboBox box;
    box.setEditable(true);
    box.addItem(QStringLiteral("旧内容"));
    box.setEditText(QStringLiteral("旧内容"));

    boxes.ComInType(&box);
    QCOMPARE(items(box), (QStringList{QStringLiteral("工资"), QStringLiteral("奖金")}));
    QCOMPARE(box.currentText(), QString());
    QCOMPARE(byteLimit(box.lineEdit()), 20);

    // Typing past 20 bytes is cut at a whole character.
    box.lineEdit()->setFocus();
    type(box.lineEdit(), QStringLiteral("一二三四五六七八九十壹"));
    QCOMPARE(box.currentText(), QStringLiteral("一二三四五六七八九十"));
    box.lineEdit()->selectAll();
    box.lineEdit()->insert(QStringLiteral("abcdefghijklmnopqrs家"));   // as a paste does
    QCOMPARE(box.currentText(), QStringLiteral("abcdefghijklmnopqrs"));
    // A text the program sets (a stored name) is never cut; it takes nothing more.
    box.setEditText(QStringLiteral("abcdefghijklmnopqrs家"));
    QCOMPARE(box.currentText(), QStringLiteral("abcdefghijklmnopqrs家"));
    box.lineEdit()->end(false);
    type(box.lineEdit(), QStringLiteral("x"));
    QCOMPARE(box.currentText(), QStringLiteral("abcdefghijklmnopqrs家"));

    boxes.ComFamily(&box);
    QCOMPARE(items(box), (QStringList{QStringLiteral("爸爸"), QStringLiteral("妈妈")}));
}

void PickBoxesTest::lookupBoxesShareTheCurrentList()
{
    TestDatabase t;
    addNames(t);
    PickBoxes boxes(t.dm());
    QComboBox first, second;
    boxes.DBComInType(&first);
    boxes.DBComInType(&second);
    QVERIFY(!first.isEditable());
    QCOMPARE(first.model(), second.model());
    QCOMPARE(items(first), (QStringList{QStringLiteral("工资"), QStringLiteral("奖金")}));

    // A refill shows the current names in every box of the kind.
    { Transaction tx_(t.dm().db()); t.dm().mySaveNew(NameList::Income, QStringLiteral("利息")); tx_.commit(); }
    QComboBox third;
    boxes.DBComInType(&third);
    QCOMPARE(items(first), (QStringList{QStringLiteral("工资"), QStringLiteral("奖金"), QStringLiteral("利息")}));

    QComboBox types;
    boxes.DBComSAType(&types);
    QCOMPARE(items(types), (QStringList{QStringLiteral("现金"), QStringLiteral("银行卡"), QStringLiteral("电子账户"),
                                        QStringLiteral("信用卡"), QStringLiteral("其它")}));
    QVERIFY(types.model() != first.model());
}

void PickBoxesTest::typeAhead_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("initials complete") << QStringLiteral("gz") << QStringLiteral("工资");
    QTest::newRow("part of the name completes") << QStringLiteral("奖") << QStringLiteral("奖金");
    QTest::newRow("two matches stay as typed") << QStringLiteral("j") << QStringLiteral("j");
    // Inside a name or its initials only: offered under the box, not put in place.
    QTest::newRow("initials matched inside stay as typed") << QStringLiteral("bf") << QStringLiteral("bf");
    QTest::newRow("a character inside stays as typed") << QStringLiteral("资") << QStringLiteral("资");
    QTest::newRow("disabled name never completes") << QStringLiteral("gp") << QStringLiteral("gp");
    QTest::newRow("other book's name never completes") << QStringLiteral("wk") << QStringLiteral("wk");
}

void PickBoxesTest::typeAhead()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    TestDatabase t;
    addNames(t);
    // Second names for "J" and "G", so that one letter is not enough.
    { Transaction tx_(t.dm().db()); t.dm().mySaveNew(NameList::Income, QStringLiteral("加班费")); tx_.commit(); }
    { Transaction tx_(t.dm().db()); t.dm().mySaveNew(NameList::Income, QStringLiteral("股息")); tx_.commit(); }
    PickBoxes boxes(t.dm());
    QComboBox box;
    boxes.ComInType(&box);
    boxes.mySelectCom(&box, NameList::Income);
    box.show();
    box.lineEdit()->setFocus();
    type(box.lineEdit(), typed);
    QCOMPARE(box.currentText(), shown);

    // The completion is selected: Backspace takes it away and leaves what was
    // typed; erasing on never completes again, so the text can be cleared.
    if (shown != typed) {
        QVERIFY(box.lineEdit()->hasSelectedText());
        QTest::keyClick(box.lineEdit(), Qt::Key_Backspace);
        QCOMPARE(box.currentText(), typed);
        for (int i = 0; i < typed.size(); ++i)
            QTest::keyClick(box.lineEdit(), Qt::Key_Backspace);
        QCOMPARE(box.currentText(), QString());
    }
}

// Accounts typed key by key: each key replaces the completion on show, so the
// text is the user's letters or the one name they lead to, never a mix.
void PickBoxesTest::completionNeverGarblesWhatIsTyped_data()
{
    QTest::addColumn<QString>("keys");      // "\n" stands for Enter
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("selected");
    QTest::newRow("name character by character") << QStringLiteral("工行卡") << QStringLiteral("工行卡") << QString();
    QTest::newRow("first characters") << QStringLiteral("工行") << QStringLiteral("工行卡") << QStringLiteral("卡");
    QTest::newRow("initials gh") << QStringLiteral("gh") << QStringLiteral("工行卡") << QStringLiteral("工行卡");
    QTest::newRow("initials lq") << QStringLiteral("lq") << QStringLiteral("零钱") << QStringLiteral("零钱");
    QTest::newRow("a letter that leads nowhere stays") << QStringLiteral("gx") << QStringLiteral("gx") << QString();
    QTest::newRow("Enter accepts, the next key goes after the name")
        << QStringLiteral("gh\nx") << QStringLiteral("工行卡x") << QString();
}

void PickBoxesTest::completionNeverGarblesWhatIsTyped()
{
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QFETCH(QString, selected);
    TestDatabase t;
    {
        Transaction tx(t.db());
        for (const char* name : {"工行卡", "零钱", "现金"})
            t.dm().NewAccount(QString::fromUtf8(name), QStringLiteral("爸爸"));
        tx.commit();
    }
    PickBoxes boxes(t.dm());
    QComboBox box;
    boxes.ComAccount(&box);
    boxes.mySelectCom(&box, NameList::Account);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.lineEdit()->setFocus();
    for (QChar c : keys) {
        if (c == u'\n')
            QTest::keyClick(box.lineEdit(), Qt::Key_Return);
        else
            type(box.lineEdit(), QString(c));
    }
    QCOMPARE(box.currentText(), shown);
    QCOMPARE(box.lineEdit()->selectedText(), selected);
}

void PickBoxesTest::pasteAndInputMethodComplete()
{
    TestDatabase t;
    {
        Transaction tx(t.db());
        t.dm().NewAccount(QStringLiteral("工行卡"), QStringLiteral("爸爸"));
        t.dm().NewAccount(QStringLiteral("零钱"), QStringLiteral("爸爸"));
        tx.commit();
    }
    PickBoxes boxes(t.dm());
    QComboBox box;
    boxes.ComAccount(&box);
    boxes.mySelectCom(&box, NameList::Account);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QLineEdit* edit = box.lineEdit();
    edit->setFocus();

    // An input method commits a whole word at once.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("工行"));
    QApplication::sendEvent(edit, &commit);
    QCOMPARE(box.currentText(), QStringLiteral("工行卡"));
    QCOMPARE(edit->selectedText(), QStringLiteral("卡"));

    // Pasting over everything completes the same way.
    edit->selectAll();
    QGuiApplication::clipboard()->setText(QStringLiteral("零"));
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(box.currentText(), QStringLiteral("零钱"));
    QCOMPARE(edit->selectedText(), QStringLiteral("钱"));

    // Tab accepts the completion as it stands.
    QTest::keyClick(edit, Qt::Key_Tab);
    QCOMPARE(box.currentText(), QStringLiteral("零钱"));
}

QTEST_MAIN(PickBoxesTest)
#include "pick_boxes_wtest.moc"
