// Book creation through its dialogs: the first-use wizard from an empty data
// file to an open book (book, family members, accounts, log-in), and a
// further book whose lists are copied, built in or empty.

#include "support/window_helpers.h"

#include "books/new_book_dialog.h"
#include "ui/record_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>

namespace {

// Returns false when no child of that name exists, so a missing widget counts as disabled.
bool enabled(const QObject* parent, const char* name)
{
    auto* w = child(parent, name);
    return w && w->isEnabled();
}

// Picks the item by its text. If the box lacks that text, findText gives -1, the box is cleared
// and the comparison fails. A missing box fails the test at once.
void pick(const QObject* parent, const char* box, const QString& item)
{
    auto* b = child<QComboBox>(parent, box);
    QVERIFY2(b, box);
    b->setCurrentIndex(b->findText(item));
    QCOMPARE(b->currentText(), item);
}

} // namespace

class NewBookTest : public QObject {
    Q_OBJECT
private slots:
    // Dialogs open and close here while no main window is shown; without this, Qt would quit the
    // application when the last window closes.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void firstUseWizardEndsInAnOpenBook();
    void furtherBookTakesListsFromBooks();
    void escapeOnTheFamilyStepSaysHowToGoOn();
};

void NewBookTest::firstUseWizardEndsInAnOpenBook()
{
    ProgramWindow p;
    TfrmMain& main = p.make();
    ScriptedMessageService& messages = p.messages;
    const QString book = QStringLiteral("我家账簿");
    // One flag per step handler, each passed to onDialog and required to be false at the end. The
    // list records the order in which the step dialogs appeared.
    bool missed[4] = {};
    QStringList reached;

    // Only the step at hand is on screen.
    auto alone = [](QDialog* d) {
        QStringList others;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(w) && w != d && w->isVisible())
                others << w->objectName();
        return others;
    };
    // Last step: the password typed here must be the "Abc" given when the book was made, or the
    // book would not open.
    auto login = [&](QDialog* d) {
        reached << d->objectName();
        QCOMPARE(alone(d), QStringList());
        // The book just created is chosen already.
        QCOMPARE(child<QComboBox>(d, "ComBook")->currentText(), book);
        QCOMPARE(focused(d), QStringLiteral("EdtPass"));
        type(d, "EdtPass", QStringLiteral("Abc"));
        press(d, "ButOpen");
    };
    // Third step. Next stays disabled until one account is saved. An emptied amount is refused,
    // then 200 is accepted; the data file later holds it as 20000.
    auto accounts = [&](QDialog* d) {
        reached << d->objectName();
        QCOMPARE(alone(d), QStringList());
        QCOMPARE(d->windowTitle(), QStringLiteral("账户初始金额"));
        QVERIFY(!enabled(d, "ButNext"));
        press(d, "ButNew");
        QCOMPARE(text(d, "EditMoney"), QStringLiteral("0"));
        pick(d, "ComType", QStringLiteral("现金"));
        pick(d, "ComFamily", QStringLiteral("爸爸"));
        type(d, "EditName", QStringLiteral("现金"));
        type(d, "EditMoney", QString());
        press(d, "ButSave");
        QCOMPARE(messages.last().text, QStringLiteral("初始金额不能为空！请重新录入！"));
        type(d, "EditMoney", QStringLiteral("200"));
        press(d, "ButSave");
        QVERIFY(enabled(d, "ButNext"));
        // Registered before Next is pressed, so the handler is in place when the log-in dialog
        // opens.
        onDialog(QStringLiteral("TfrmOpenBook"), login, &missed[3]);
        press(d, "ButNext");
    };
    // Second step. The new name is already the current book here, so the book exists before any
    // member is added.
    auto family = [&](QDialog* d) {
        reached << d->objectName();
        QCOMPARE(alone(d), QStringList());
        QCOMPARE(main.state().CurrentBookName, book);
        QVERIFY(!enabled(d, "ButNext"));
        press(d, "ButNew");
        QVERIFY(!enabled(d, "ButNext"));
        // New followed by Cancel leaves no member, so Next is still refused with the message that
        // at least one member is needed.
        press(d, "ButCan");
        press(d, "ButNext");
        QCOMPARE(messages.last().text, QStringLiteral("至少新增一个家庭成员！"));
        press(d, "ButNew");
        type(d, "EditName", QStringLiteral("爸爸"));
        press(d, "ButSave");
        QVERIFY(enabled(d, "ButNext"));
        // Saving one member enables Next. The next handler is registered before the press that
        // opens its dialog, the same as in every step.
        onDialog(QStringLiteral("TfrmNewA"), accounts, &missed[2]);
        press(d, "ButNext");
    };
    // First step, expected to open from FormCreate on an empty data file. No book is counted yet,
    // the offered name is the book name, and every list box starts ticked.
    onDialog(QStringLiteral("TfrmNewBook"), [&](QDialog* d) {
        reached << d->objectName();
        QCOMPARE(d->windowTitle(), QStringLiteral("新建账簿"));
        QCOMPARE(child<QLabel>(d, "LabCount")->text(), QStringLiteral("0"));
        QCOMPARE(text(d, "EditName"), book);
        for (QCheckBox* box : d->findChildren<QCheckBox*>())
            QVERIFY2(box->isChecked(), qPrintable(box->text()));
        type(d, "EditPass", QStringLiteral("Abc"));
        // Passwords that differ only in the last letter are refused. Focus goes back to the first
        // password field, and the zero count shows no SBook row was written.
        type(d, "EditPass2", QStringLiteral("abd"));
        press(d, "ButOK");
        QCOMPARE(messages.last().text, QStringLiteral("新密码与确认密码不一致！"));
        QCOMPARE(focused(d), QStringLiteral("EditPass"));
        QCOMPARE(main.context().db->scalar(QStringLiteral("SELECT count(*) FROM SBook")).toInt(), 0);
        type(d, "EditPass2", QStringLiteral("Abc"));
        type(d, "EditName", QStringLiteral(" ") + book + QStringLiteral(" "));   // blanks around are not part of it
        onDialog(QStringLiteral("TfrmNewF"), family, &missed[1]);
        press(d, "ButOK");
    }, &missed[0]);

    // Returns only after the whole chain of nested handlers has run. Each handler registers the
    // next one before pressing the button that opens it.
    QVERIFY(main.FormCreate());
    QCOMPARE(reached.join(u','), QStringLiteral("TfrmNewBook,TfrmNewF,TfrmNewA,TfrmOpenBook"));
    for (bool m : missed)
        QVERIFY(!m);

    // The book is open with its members, account and the built-in categories.
    QCOMPARE(main.state().CurrentBookName, book);
    QCOMPARE(main.windowTitle(), book);
    QVERIFY(main.findChild<QMenu*>(QStringLiteral("MenuBase"))->menuAction()->isVisible());
    Database& db = *main.context().db;
    // Counts enabled, unused rows in the three category tables, joined as a/b/c; the expected
    // values are the built-in lists a new book receives.
    QCOMPARE(db.scalar(QStringLiteral("SELECT (SELECT count(*) FROM InD WHERE theState='启用' AND theCount=0)||'/'||"
                                      "(SELECT count(*) FROM OutD WHERE theState='启用' AND theCount=0)||'/'||"
                                      "(SELECT count(*) FROM TD WHERE theState='启用' AND theCount=0)")).toString(),
             QStringLiteral("14/50/9"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT group_concat(FName) FROM SFamily WHERE BName=?"), {book}).toString(), QStringLiteral("爸爸"));
    // The typed amount 200 comes back as 20000, both in the account and in its opening entry in
    // UList.
    QCOMPARE(db.scalar(QStringLiteral("SELECT theType||FName||AName||AMoney FROM SAccount WHERE BName=?"), {book}).toString(),
             QStringLiteral("现金爸爸现金20000"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT theType||theIn||'/'||theOut FROM UList WHERE BName=?"), {book}).toString(),
             QStringLiteral("开户20000/0"));
    // Only checks that the stored value is not empty and does not contain the plain password.
    const QString stored = db.scalar(QStringLiteral("SELECT BPass FROM SBook WHERE BName=?"), {book}).toString();
    QVERIFY(!stored.isEmpty() && !stored.contains(QStringLiteral("Abc")));
}

void NewBookTest::furtherBookTakesListsFromBooks()
{
    {
        // The name offered after one book "我家账簿1" is that same name, and it is refused.
        WindowFixture f(QStringLiteral("我家账簿1"));
        // The offered name does not skip a name that is already taken. Pressing OK reports the
        // duplicate and puts focus back on the name field.
        NewBookDialog d(f.ctx, NewBookDialog::FurtherBook);
        QCOMPARE(text(&d, "EditName"), QStringLiteral("我家账簿1"));
        press(&d, "ButOK");
        QCOMPARE(f.messages.last().text, QStringLiteral("账簿名称 重复，请重新录入！"));
        QCOMPARE(focused(&d), QStringLiteral("EditName"));
    }

    // The fixture's own book gets one member, one account whose amount is set directly in the
    // table, and one contact. These are the rows a copy can take.
    WindowFixture f;
    { Transaction tx_(f.t.dm().db()); f.t.dm().NewFamily(QStringLiteral("爸爸")); tx_.commit(); }
    { Transaction tx_(f.t.dm().db()); f.t.dm().NewAccount(QStringLiteral("现金"), QStringLiteral("爸爸")); tx_.commit(); }
    writeOnce(f.db(), QStringLiteral("UPDATE SAccount SET AMoney=123450"));
    { Transaction tx_(f.t.dm().db()); f.t.dm().mySaveNew(NameList::Contact, QStringLiteral("张三")); tx_.commit(); }
    NewBookDialog d(f.ctx, NewBookDialog::FurtherBook);
    QCOMPARE(child<QLabel>(&d, "LabCount")->text(), QStringLiteral("1"));
    QCOMPARE(text(&d, "EditName"), QStringLiteral("我家账簿1"));
    // At first the first three groups are set to built in and the rest to empty.
    const int initial[kBookListCount] = {NewBookDialog::BuiltInChoice, NewBookDialog::BuiltInChoice, NewBookDialog::BuiltInChoice,
                                         NewBookDialog::EmptyChoice,   NewBookDialog::EmptyChoice,   NewBookDialog::EmptyChoice};
    for (int i = 0; i < kBookListCount; ++i)
        QCOMPARE(d.choices(i)->checkedId(), initial[i]);

    // Copying the family list needs a book picked; nothing is written before.
    d.choices(int(BookList::Family))->button(NewBookDialog::CopyChoice)->click();
    press(&d, "ButOK");
    QCOMPARE(f.messages.last().text, QStringLiteral("请选择 账簿名称！"));
    // Focus moves to the book list of the family group, which chose copying without naming a
    // source.
    QCOMPARE(focused(&d), QStringLiteral("ComBook4"));
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM SBook")).toInt(), 1);

    // Picking a book in a group's list chooses to copy from it.
    for (BookList list : {BookList::Family, BookList::Account}) {
        QComboBox* box = d.bookList(int(list));
        box->setCurrentIndex(box->findText(QStringLiteral("家庭账簿")));
        // setCurrentIndex alone does not emit activated, which Qt sends only when the user
        // chooses, so it is emitted here by hand to act like a user pick.
        emit box->activated(box->currentIndex());
    }
    // The pick alone moved the account group to copying, without its button being clicked.
    QCOMPARE(d.choices(int(BookList::Account))->checkedId(), int(NewBookDialog::CopyChoice));
    d.choices(int(BookList::Expense))->button(NewBookDialog::EmptyChoice)->click();
    press(&d, "ButOK");
    QCOMPARE(d.result(), int(QDialog::Accepted));

    auto rows = [&](const char* table) {
        return f.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE BName='我家账簿1'").arg(QLatin1String(table))).toInt();
    };
    // The expected counts follow the choices: built-in rows where built in stayed, 0 for the list
    // set to empty, and one copied member and one copied account.
    QCOMPARE(QList<int>({rows("InD"), rows("OutD"), rows("TD"), rows("SFamily"), rows("SAccount"), rows("PD"), rows("SMRX")}),
             QList<int>({14, 0, 9, 1, 1, 0, 1}));
    // The copied account keeps the amount 123450 that was written into the source book.
    QCOMPARE(f.scalar(QStringLiteral("SELECT AMoney FROM SAccount WHERE BName='我家账簿1'")).toLongLong(), 123450);
    // Making a further book leaves the currently open book as it was.
    QCOMPARE(f.t.state().CurrentBookName, QStringLiteral("家庭账簿"));
}

void NewBookTest::escapeOnTheFamilyStepSaysHowToGoOn()
{
    ProgramWindow p;
    TfrmMain& main = p.make();
    ScriptedMessageService& messages = p.messages;
    bool missed[2] = {};
    onDialog(QStringLiteral("TfrmNewBook"), [&](QDialog* d) {
        // Escape closes the family step before any member is added.
        onDialog(QStringLiteral("TfrmNewF"), [&](QDialog* step) { QTest::keyClick(step, Qt::Key_Escape); }, &missed[1]);
        press(d, "ButOK");
    }, &missed[0]);
    QVERIFY(main.FormCreate());
    QVERIFY(!missed[0] && !missed[1]);
    // The book stays created even though the wizard stopped at the family step.
    QCOMPARE(main.context().db->scalar(QStringLiteral("SELECT group_concat(BName) FROM SBook")).toString(), QStringLiteral("我家账簿"));
    const QString said = messages.last().text;
    // The last message must name the book, say it is created, and mention opening the book and
    // adding members.
    for (const char* part : {"我家账簿", "已经建立", "打开账簿", "家庭成员"})
        QVERIFY2(said.contains(QString::fromUtf8(part)), qPrintable(said));
}

QTEST_MAIN(NewBookTest)
#include "new_book_wtest.moc"
