// The books windows on a real data file inside the real main window: log-in
// with remembered book and log-in, the book list with delete and rename, the
// password change, backup and restore.

#include "books/backup_dialog.h"
#include "books/book_manage_window.h"
#include "books/change_password_dialog.h"
#include "books/open_book_dialog.h"
#include "data/database.h"
#include "datagen/sample_book.h"
#include "support/window_helpers.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Three book names shared by the tests; each test creates the ones it needs in a fresh program, so
// which one carries a password differs from test to test.
const QString kHome = QStringLiteral("家庭账簿");
const QString kOld = QStringLiteral("老家账簿");
const QString kTrip = QStringLiteral("旅行账簿");

// The program as started by a user, with this test's own store of remembered
// log-ins.  The start-up's book dialog is recorded, not shown.
struct Program : ProgramWindow {
    // The member initializer can use dir because the ProgramWindow base is constructed before any
    // member, so the remembered log-ins land in logins.ini inside the test's own folder.
    SettingsTokenStore tokens{dir.filePath(QStringLiteral("logins.ini"))};
    // Names of the book dialogs the program asked for, filled in by the replacement factories
    // below in the order the requests came.
    QStringList dialogsRun;

    Program()
    {
        // The factories are swapped before start(), because start() is what builds the windows
        // from this table.
        WindowTable windows = programWindows();
        for (WindowEntry& e : windows) {
            const QString name = e.name;
            // The book list window gets this test's token store, so deleting or renaming a book
            // works on the same remembered log-ins the dialogs here read.
            if (name == QLatin1String("TfrmB_Manage"))
                e.create = [this](AppContext& c) -> QWidget* { return new TfrmB_Manage(c, tokens); };
            else if (name == QLatin1String("TfrmOpenBook") || name == QLatin1String("TfrmNewBook"))
                e.create = [this, name](AppContext&) -> QWidget* {
                    // The name is captured by value: the loop variable is gone by the time the
                    // program calls the factory.
                    dialogsRun << name;
                    return nullptr;
                };
        }
        // Without a running main window no test step means anything, so the whole run stops here.
        if (!start(windows))
            qFatal("the program did not start");
        main->show();
        // The requests made during start-up are dropped, so each test sees only the dialogs its
        // own steps asked for; restoreReturnsToNoBook expects exactly one.
        dialogsRun.clear();
    }
    // The windows go before the log-in store and the record they use.
    ~Program() { main.reset(); }

    // Books are made through BookService rather than raw SQL, with the note "备注" plus the name and
    // the given creation date; bookListDeletes checks both in its grid.
    void addBook(const QString& name, const QString& password = QString(), const QString& date = QStringLiteral("2024-01-01"))
    {
        BookService(*ctx().dm, tokens).createBook(name, password, QStringLiteral("备注") + name, date);
    }
    // A book opened the way the log-in dialog does it.
    void openBook(const QString& name, const QString& password = QString())
    {
        // open() returns an empty optional on success and a value when refused; passwordChange
        // relies on the same convention. bookOpened() then lets the main window refresh its title,
        // menus and funds as after a real log-in.
        QVERIFY(!BookService(*ctx().dm, tokens).open({name, password, false, false, false}).has_value());
        main->bookOpened();
    }
    // The visibility of the ActCloseBook action is read as the sign that the book menus are shown.
    bool menusShown() { return main->findChild<QAction*>(QStringLiteral("ActCloseBook"))->isVisible(); }
    // A text snapshot of the whole database; comparing two snapshots shows a step wrote nothing.
    QString dump() { return dumpDatabase(db()); }
    // The question boxes shown so far.
    int questions() const
    {
        // Only question boxes are counted, so plain messages shown on the way do not hide an
        // unwanted exit question.
        return int(std::count_if(messages.shown.begin(), messages.shown.end(),
                                 [](const auto& s) { return s.kind == ScriptedMessageService::Kind::Question; }));
    }
};

// The dialog is shown rather than run, so the call returns at once and the test can click it; the
// unique_ptr destroys it at the end of the caller's scope.
std::unique_ptr<TfrmOpenBook> showLogIn(Program& p)
{
    auto dialog = std::make_unique<TfrmOpenBook>(p.ctx(), p.tokens);
    dialog->show();
    return dialog;
}

} // namespace

class BooksWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Several tests end the program by hiding the main window; without this the application
        // would quit and the remaining slots could not run.
        QApplication::setQuitOnLastWindowClosed(false);
        // Standard locations point to test folders, so no real user settings are read or written.
        QStandardPaths::setTestModeEnabled(true);
    }
    void logInChecks_data();
    void logInChecks();
    void wrongPasswordKeepsTheOpenBook();
    void rememberedLogIn();
    void forgettingTheRememberedBook();
    void bookWithoutPreferenceRow();
    void bookListDeletes();
    void renameRefusalsAndEnd();
    void passwordChange();
    void backup_data();
    void backup();
    void restoreRefusals();
    void restoreReturnsToNoBook();
    void bookCheckFromTheToolsMenu();
};

// Rows give the book to pick (empty: none), the typed password, the expected refusal (empty: the
// book opens) and the field that must hold the focus after a refusal.
void BooksWindowsTest::logInChecks_data()
{
    QTest::addColumn<QString>("book");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("no book chosen") << QString() << QStringLiteral("aBc")
                                    << QStringLiteral("请选择 账簿！如果没有账簿，请退出后新建账簿。") << QStringLiteral("ComBook");
    QTest::newRow("wrong password") << kHome << QStringLiteral("abd") << QStringLiteral("密码错误，请重新录入！")
                                    << QStringLiteral("EdtPass");
    QTest::newRow("empty password for a book that has one")
        << kHome << QString() << QStringLiteral("密码错误，请重新录入！") << QStringLiteral("EdtPass");
    // kHome's password is "aBc", so "AbC" being accepted shows passwords are matched without
    // regard to letter case.
    QTest::newRow("other letter case") << kHome << QStringLiteral("AbC") << QString() << QString();
    QTest::newRow("book without password") << kOld << QString() << QString() << QString();
}

void BooksWindowsTest::logInChecks()
{
    QFETCH(QString, book);
    QFETCH(QString, password);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    // A new program per row keeps books and remembered log-ins from leaking between rows.
    Program p;
    p.addBook(kHome, QStringLiteral("aBc"));
    p.addBook(kOld);
    auto d = showLogIn(p);
    auto* list = child<QComboBox>(d.get(), "ComBook");
    // Two books are listed and none is preselected, because nothing has been remembered yet.
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->currentIndex(), -1);
    QCOMPARE(d->windowTitle(), QStringLiteral("打开账簿"));
    QCOMPARE(d->size(), QSize(280, 290));

    if (!book.isEmpty()) {
        // Picking a book is expected to move the focus straight to the password field.
        list->setCurrentIndex(list->findText(book));
        QCOMPARE(focused(d.get()), QStringLiteral("EdtPass"));
    }
    QTest::keyClicks(child<QLineEdit>(d.get(), "EdtPass"), password);
    child<QPushButton>(d.get(), "ButOpen")->click();

    // On refusal exactly one message appears, the dialog stays up and no book is opened.
    if (!message.isEmpty()) {
        QCOMPARE(p.messages.texts(), QStringList{message});
        QCOMPARE(focused(d.get()), focus);
        QVERIFY(d->isVisible());
        QVERIFY(!p.state().bookOpen());
        QVERIFY(!p.menusShown());
        return;
    }
    // On success no message appears, the dialog is accepted and the main window takes the book's
    // name as its title.
    QVERIFY(p.messages.shown.isEmpty());
    QCOMPARE(d->result(), int(QDialog::Accepted));
    QCOMPARE(p.state().CurrentBookName, book);
    QCOMPARE(p.main->windowTitle(), book);
    QVERIFY(p.menusShown());
}

void BooksWindowsTest::wrongPasswordKeepsTheOpenBook()
{
    Program p;
    p.addBook(kHome, QStringLiteral("secret"));
    p.addBook(kOld, QStringLiteral("other"));
    // AMoney 123400 shows as "1,234.00", so amounts are stored in hundredths: 123400 / 100 =
    // 1234.00.
    writeOnce(p.db(), QStringLiteral("INSERT INTO SAccount(AName,BName,AMoney,theType) VALUES('现金',?,123400,'现金')"), {kOld});
    p.openBook(kOld, QStringLiteral("other"));
    const QString funds = p.main->findChild<QLabel*>(QStringLiteral("LabFunds"))->text();
    QCOMPARE(funds, QStringLiteral("1,234.00"));
    // Taken before the failed log-in, to show afterwards that the data file did not change.
    const QString before = p.dump();

    auto d = showLogIn(p);
    auto* list = child<QComboBox>(d.get(), "ComBook");
    list->setCurrentIndex(list->findText(kHome));
    // Remember-password is ticked to show that even a failed attempt with it ticked leaves the
    // data unchanged.
    child<QCheckBox>(d.get(), "ChkPass")->setChecked(true);
    // "other" is kOld's password, so it must not open kHome; passwords are checked per book.
    QTest::keyClicks(child<QLineEdit>(d.get(), "EdtPass"), QStringLiteral("other"));
    child<QPushButton>(d.get(), "ButOpen")->click();

    QCOMPARE(p.messages.texts(), QStringList{QStringLiteral("密码错误，请重新录入！")});
    QVERIFY(d->isVisible());
    // The book that was open before the failed attempt stays open with its title, menus and funds.
    QCOMPARE(p.state().CurrentBookName, kOld);
    QCOMPARE(p.main->windowTitle(), kOld);
    QVERIFY(p.menusShown());
    QCOMPARE(p.main->findChild<QLabel*>(QStringLiteral("LabFunds"))->text(), funds);
    QCOMPARE(p.dump(), before);
}

void BooksWindowsTest::rememberedLogIn()
{
    const QString password = QStringLiteral("Pa55wort");
    Program p;
    p.addBook(kHome, password);
    p.addBook(kOld);

    // 记住密码 ticks 记住账簿; unticking it leaves 记住账簿 alone.
    auto first = showLogIn(p);
    auto* rememberBook = child<QCheckBox>(first.get(), "ChkBook");
    auto* rememberPassword = child<QCheckBox>(first.get(), "ChkPass");
    // Ticking, unticking and ticking again checks both directions of the link between the two
    // boxes.
    rememberPassword->setChecked(true);
    QVERIFY(rememberBook->isChecked());
    rememberPassword->setChecked(false);
    QVERIFY(rememberBook->isChecked());
    rememberPassword->setChecked(true);
    auto* list = child<QComboBox>(first.get(), "ComBook");
    list->setCurrentIndex(list->findText(kHome));
    QTest::keyClicks(child<QLineEdit>(first.get(), "EdtPass"), password);
    child<QPushButton>(first.get(), "ButOpen")->click();
    QCOMPARE(p.state().CurrentBookName, kHome);

    // The file keeps neither the password nor the log-in token.
    {
        QFile file(p.dataFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The lowercase form is checked too, because passwords match without regard to case and
        // could otherwise be kept lowered.
        QVERIFY(!bytes.contains(password.toUtf8()));
        QVERIFY(!bytes.contains(password.toLower().toUtf8()));
        // A non-empty token shows the log-in was remembered; its absence from the data file shows
        // it lives only in the token store.
        const QString token = p.tokens.token(p.dataFile(), kHome);
        QVERIFY(!token.isEmpty());
        QVERIFY(!bytes.contains(token.toUtf8()));
    }

    // Next time: book and log-in filled in, the focus on 打开, Enter opens.
    p.main->closeBook();
    auto again = showLogIn(p);
    auto* field = child<QLineEdit>(again.get(), "EdtPass");
    QCOMPARE(child<QComboBox>(again.get(), "ComBook")->currentText(), kHome);
    QVERIFY(child<QCheckBox>(again.get(), "ChkBook")->isChecked());
    QVERIFY(child<QCheckBox>(again.get(), "ChkPass")->isChecked());
    // The field holds a placeholder for the remembered log-in, not the password itself.
    QVERIFY(again->showsRememberedLogin());
    // The placeholder has 8 characters and is masked like a typed password.
    QCOMPARE(field->text().size(), 8);
    QCOMPARE(field->echoMode(), QLineEdit::Password);
    QCOMPARE(focused(again.get()), QStringLiteral("ButOpen"));
    // Enter on the focused 打开 button opens the book from the remembered log-in, with no password
    // typed.
    QTest::keyClick(again->focusWidget(), Qt::Key_Return);
    QCOMPARE(p.state().CurrentBookName, kHome);
    QCOMPARE(again->result(), int(QDialog::Accepted));
    QVERIFY(p.messages.shown.isEmpty());

    // Typing over the placeholder makes it a typed password.
    p.main->closeBook();
    auto typed = showLogIn(p);
    field = child<QLineEdit>(typed.get(), "EdtPass");
    field->setFocus();
    // The cursor goes to the end without selecting, so the result "x" shows typing replaces the
    // placeholder instead of adding to it.
    field->end(false);
    QTest::keyClick(field, Qt::Key_X);
    QVERIFY(!typed->showsRememberedLogin());
    QCOMPARE(field->text(), QStringLiteral("x"));
    // "x" is checked as a real password and refused, so the remembered log-in is no longer used.
    child<QPushButton>(typed.get(), "ButOpen")->click();
    QCOMPARE(p.messages.texts(), QStringList{QStringLiteral("密码错误，请重新录入！")});
    QVERIFY(!p.state().bookOpen());
    field->selectAll();
    // The uppercased password is accepted, as in the "other letter case" row.
    QTest::keyClicks(field, password.toUpper());
    child<QPushButton>(typed.get(), "ButOpen")->click();
    QCOMPARE(p.state().CurrentBookName, kHome);

    // Picking another book empties the field and puts the focus there.
    p.main->closeBook();
    auto other = showLogIn(p);
    // The remembered log-in belongs to kHome only; choosing kOld drops it.
    QVERIFY(other->showsRememberedLogin());
    list = child<QComboBox>(other.get(), "ComBook");
    list->setCurrentIndex(list->findText(kOld));
    QVERIFY(!other->showsRememberedLogin());
    QCOMPARE(child<QLineEdit>(other.get(), "EdtPass")->text(), QString());
    QCOMPARE(focused(other.get()), QStringLiteral("EdtPass"));
}

void BooksWindowsTest::forgettingTheRememberedBook()
{
    Program p;
    p.addBook(kHome);
    p.addBook(kOld);
    auto first = showLogIn(p);
    auto* list = child<QComboBox>(first.get(), "ComBook");
    list->setCurrentIndex(list->findText(kOld));
    // Only the book is remembered here; kOld has no password, so none is typed.
    child<QCheckBox>(first.get(), "ChkBook")->setChecked(true);
    child<QPushButton>(first.get(), "ButOpen")->click();
    QCOMPARE(p.state().CurrentBookName, kOld);

    auto second = showLogIn(p);
    QCOMPARE(child<QComboBox>(second.get(), "ComBook")->currentText(), kOld);
    // A remembered book without a remembered log-in leaves the field empty and puts the focus on
    // it.
    QVERIFY(!second->showsRememberedLogin());
    QCOMPARE(focused(second.get()), QStringLiteral("EdtPass"));
    // Unticking the box and opening again forgets the book, so the third dialog preselects nothing
    // and both boxes are clear.
    child<QCheckBox>(second.get(), "ChkBook")->setChecked(false);
    child<QPushButton>(second.get(), "ButOpen")->click();
    QCOMPARE(p.state().CurrentBookName, kOld);

    auto third = showLogIn(p);
    QCOMPARE(child<QComboBox>(third.get(), "ComBook")->currentIndex(), -1);
    QVERIFY(!child<QCheckBox>(third.get(), "ChkBook")->isChecked());
    QVERIFY(!child<QCheckBox>(third.get(), "ChkPass")->isChecked());
}

void BooksWindowsTest::bookWithoutPreferenceRow()
{
    // The demo book: no password, and here without its preference row.
    Program p;
    p.addBook(kHome);
    // AName gives the default account and D_I = -1 turns OnlyThisMonthIncome on, which the next
    // checks show the open read.
    writeOnce(p.db(), QStringLiteral("UPDATE SMRX SET FName='爸爸', AName='现金', D_I=-1, TX_M=-1, TX_T=-1 WHERE BName=?"), {kHome});
    p.openBook(kHome);
    QCOMPARE(p.state().DefaultAccount, QStringLiteral("现金"));
    QVERIFY(p.state().OnlyThisMonthIncome);
    SampleBookOptions options;
    options.book = QStringLiteral("我的家庭账簿");
    // The sample book gets 50 records over one year, enough for a positive income figure below.
    options.records = 50;
    options.years = 1;
    fillSampleBook(p.db(), options);
    // The sample book's preference row is removed, so opening it must cope with having none.
    writeOnce(p.db(), QStringLiteral("DELETE FROM SMRX WHERE BName=?"), {options.book});

    auto d = showLogIn(p);
    auto* list = child<QComboBox>(d.get(), "ComBook");
    list->setCurrentIndex(list->findText(options.book));
    child<QPushButton>(d.get(), "ButOpen")->click();
    QVERIFY(p.messages.shown.isEmpty());
    QCOMPARE(p.state().CurrentBookName, options.book);
    // The row is made again with non-null values: 6 text columns empty and 8 flag columns 0 join
    // to "00000000". A NULL anywhere would make the whole concatenation NULL.
    QCOMPARE(p.db().scalar(QStringLiteral("SELECT FName||AName||IName||OName||TName||PName||D_I||D_O||D_C||D_B||D_D||D_T||TX_M||TX_T"
                                          " FROM SMRX WHERE BName=?"),
                           {options.book}).toString(),
             QStringLiteral("00000000"));
    const ProgramState& s = p.state();
    // All six defaults are empty and all eight flags are off, matching the new row.
    for (const QString& value : {s.DefaultFamilyMember, s.DefaultAccount, s.DefaultIncomeCategory, s.DefaultExpenseCategory,
                                 s.DefaultInvestmentCategory, s.DefaultContact})
        QCOMPARE(value, QString());
    for (bool flag : {s.OnlyThisMonthIncome, s.OnlyThisMonthExpense, s.OnlyThisMonthTransfers, s.OnlyOpenDebts,
                      s.OnlyOpenClaims, s.OnlyOpenInvestments, s.PlayPlanSound, s.ShowDuePlans})
        QVERIFY(!flag);
    // The main window's figures were computed for the newly opened sample book.
    QVERIFY(p.main->figures().income.sign() > 0);
}

void BooksWindowsTest::bookListDeletes()
{
    Program p;
    // Distinct creation dates let the grid's newest-first order be checked.
    p.addBook(kHome, QString(), QStringLiteral("2024-01-01"));
    p.addBook(kOld, QString(), QStringLiteral("2024-02-01"));
    p.addBook(kTrip, QString(), QStringLiteral("2024-03-01"));
    // One SFamily row per book, to show a delete removes only the deleted book's rows.
    for (const QString& book : {kHome, kOld, kTrip})
        writeOnce(p.db(), QStringLiteral("INSERT INTO SFamily(FName,BName) VALUES('爸爸',?)"), {book});
    p.openBook(kHome);
    QVERIFY(p.main->openWindow(QStringLiteral("TfrmB_Manage")));
    // The static_cast holds because the Program constructor makes this factory build a
    // TfrmB_Manage.
    auto* w = static_cast<TfrmB_Manage*>(p.main->workingWindows().window(QStringLiteral("TfrmB_Manage")));
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("账簿管理"));
    // Buttons that must not exist in this window; the name is printed if one is found.
    for (const char* absent : {"ButNew", "ButMed", "ButSave", "ButSaveEdit", "ButCan"})
        QVERIFY2(!w->findChild<QPushButton*>(QLatin1String(absent)), absent);
    QCOMPARE(child<QPushButton>(w, "ButDel")->text(), QStringLiteral("删除（&D）"));
    QCOMPARE(child<QPushButton>(w, "ButExi")->text(), QStringLiteral("退出（&X）"));
    QCOMPARE(child<QAction>(w, "N1")->text(), QStringLiteral("修改 &M"));

    auto* grid = child<QTableView>(w, "DBGrid1");
    auto cell = [&](int row, int column) { return grid->model()->index(row, column).data().toString(); };
    QStringList titles;
    // Only visible columns are titled; the model may carry more.
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (!grid->isColumnHidden(c))
            titles << grid->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(titles, (QStringList{QStringLiteral("账簿名称"), QStringLiteral("创建日期"), QStringLiteral("备注")}));
    // Columns are found by title; the date and the note sit right after the name, hence name + 1
    // and name + 2.
    const int name = w->model()->columnOf(QStringLiteral("账簿名称"));
    QCOMPARE(grid->model()->rowCount(), 3);
    QCOMPARE(cell(0, name), kTrip);   // newest first
    QCOMPARE(cell(0, name + 1), QStringLiteral("2024-03-01"));
    QCOMPARE(cell(0, name + 2), QStringLiteral("备注") + kTrip);
    QCOMPARE(cell(2, name), kHome);

    // The open book is refused before any question.
    w->selectRow(2);
    child<QPushButton>(w, "ButDel")->click();
    QCOMPARE(p.messages.texts(), QStringList{QStringLiteral("不能删除当前打开账簿！")});
    // The open book is refused without asking.
    QCOMPARE(p.questions(), 0);

    // Another book: asked, No keeps it, Yes deletes it and its rows only.
    w->selectRow(1);
    QCOMPARE(w->currentBook(), kOld);
    p.messages.clear();
    // The scripted reply is used by the next question the program asks.
    p.messages.answer(false);
    child<QPushButton>(w, "ButDel")->click();
    QCOMPARE(p.messages.last().kind, ScriptedMessageService::Kind::Question);
    QCOMPARE(p.messages.last().caption, QStringLiteral("删除"));
    QCOMPARE(p.messages.last().text, QStringLiteral("确认要删除吗？该删除将将删除该账簿所有记账数据！"));
    // No is the question's default button.
    QVERIFY(!p.messages.last().defaultYes);
    QCOMPARE(grid->model()->rowCount(), 3);
    p.messages.answer(true);
    child<QPushButton>(w, "ButDel")->click();
    QCOMPARE(grid->model()->rowCount(), 2);
    QCOMPARE(cell(0, name), kTrip);
    QCOMPARE(cell(1, name), kHome);
    // SFamily rows in ID order leave kHome then kTrip; kOld's row went with its book.
    QCOMPARE(p.db().scalar(QStringLiteral("SELECT group_concat(BName) FROM (SELECT BName FROM SFamily ORDER BY ID)")).toString(),
             kHome + u',' + kTrip);
    // Deleting another book leaves the open book as it was.
    QCOMPARE(p.state().CurrentBookName, kHome);
}

void BooksWindowsTest::renameRefusalsAndEnd()
{
    Program p;
    p.addBook(kHome);
    p.addBook(kOld);
    // Automatic backup on exit is switched on both in SBase and in the state, so the final check
    // shows the rename's ending skips it.
    writeOnce(p.db(), QStringLiteral("UPDATE SBase SET theB='是' WHERE ID=1"));
    p.openBook(kHome);
    p.state().AutoBackupOnExit = QStringLiteral("是");
    QVERIFY(p.main->openWindow(QStringLiteral("TfrmB_Manage")));
    auto* w = static_cast<TfrmB_Manage*>(p.main->workingWindows().window(QStringLiteral("TfrmB_Manage")));
    w->selectRow(1);
    // currentBook() confirms row 1 is kHome before 修改 is used.
    QCOMPARE(w->currentBook(), kHome);

    // 修改 &M opens the dialog on the current book; the refusals keep it open.
    const struct { QString name; QString message; } refused[] = {
        {QString(), QStringLiteral("账簿名称 不能为空！")},
        {kHome, QStringLiteral("账簿名称 不能和以前一样！")},
        {kOld, QStringLiteral("账簿名称 已经存在！")},
    };
    QString caption, preset;
    QStringList shown;
    QStringList focus;
    bool stillOpen = true;
    // The callback drives the rename dialog once it appears; what it sees is kept in locals and
    // compared after trigger() returns.
    onNextDialog([&](QDialog* d) {
        caption = d->windowTitle();
        auto* field = child<QLineEdit>(d, "EdtName");
        preset = field->text();
        for (const auto& r : refused) {
            field->setText(r.name);
            child<QPushButton>(d, "ButSave")->click();
            shown << p.messages.last().text;
            focus << focused(d);
            // stillOpen stays true only if the dialog was visible after every one of the three
            // refusals.
            stillOpen = stillOpen && d->isVisible();
        }
        // A new, unused name is finally accepted.
        field->setText(QStringLiteral("新家"));
        child<QPushButton>(d, "ButSave")->click();
    });
    child<QAction>(w, "N1")->trigger();

    // The caption is the current book's name followed by " 修改".
    QCOMPARE(caption, kHome + QStringLiteral(" 修改"));
    QCOMPARE(preset, kHome);
    QCOMPARE(shown, (QStringList{refused[0].message, refused[1].message, refused[2].message}));
    QCOMPARE(focus, QStringList(3, QStringLiteral("EdtName")));
    QVERIFY(stillOpen);
    QCOMPARE(p.messages.last().text, QStringLiteral("账簿名称 修改成功，请重新打开 Quorvel ！"));
    // SBook in ID order shows only kHome was renamed; kOld keeps its name.
    QCOMPARE(p.db().scalar(QStringLiteral("SELECT group_concat(BName) FROM (SELECT BName FROM SBook ORDER BY ID)")).toString(),
             QStringLiteral("新家,") + kOld);

    // The program ended: no exit question, no automatic backup.
    QVERIFY(!p.main->isVisible());
    QCOMPARE(p.questions(), 0);
    QVERIFY(QDir(p.dir.filePath(QStringLiteral("Backup"))).entryList(QDir::Files).isEmpty());
}

void BooksWindowsTest::passwordChange()
{
    Program p;
    p.addBook(kHome, QStringLiteral("old"));
    p.openBook(kHome, QStringLiteral("old"));
    // Automatic backup on exit is set so the end can show that the password change skips it.
    p.state().AutoBackupOnExit = QStringLiteral("是");
    TfrmChangePass d(p.ctx(), p.tokens);
    d.show();
    QCOMPARE(d.windowTitle(), QStringLiteral("修改密码"));
    auto* oldField = child<QLineEdit>(&d, "EdtOld");
    auto* newField = child<QLineEdit>(&d, "EdtNew");
    auto* confirm = child<QLineEdit>(&d, "EdtConfirm");

    // The third row's "OLD" matches "old" without regard to case, so the refusal comes from the
    // mismatched confirmation and the focus goes to EdtConfirm.
    const struct { const char* oldPw; const char* newPw; const char* confirmPw; const char* message; const char* focus; } refused[] = {
        {"wrong", "new", "new", "原密码错误！", "EdtOld"},
        {"", "new", "new", "原密码错误！", "EdtOld"},
        {"OLD", "new", "neww", "新密码与确认密码不一致！", "EdtConfirm"},
    };
    for (const auto& r : refused) {
        oldField->setText(QString::fromUtf8(r.oldPw));
        newField->setText(QString::fromUtf8(r.newPw));
        confirm->setText(QString::fromUtf8(r.confirmPw));
        child<QPushButton>(&d, "ButSave")->click();
        QCOMPARE(p.messages.last().text, QString::fromUtf8(r.message));
        QCOMPARE(focused(&d), QString::fromLatin1(r.focus));
        QVERIFY(d.isVisible());
    }
    // The refusals leave the program running.
    QVERIFY(p.main->isVisible());

    newField->setText(QStringLiteral("New"));
    confirm->setText(QStringLiteral("New"));
    QTest::keyClick(confirm, Qt::Key_Return);   // 保存 is the default button
    QCOMPARE(p.messages.last().text, QStringLiteral("密码修改成功！请重新登录！"));
    // A successful change ends the program with no exit question and no backup.
    QVERIFY(!p.main->isVisible());
    QCOMPARE(p.questions(), 0);
    QVERIFY(QDir(p.dir.filePath(QStringLiteral("Backup"))).entryList(QDir::Files).isEmpty());

    BookService books(*p.ctx().dm, p.tokens);
    // has_value() means refused, so the old password no longer opens the book while "nEw" opens
    // the book whose password is now "New".
    QVERIFY(books.open({kHome, QStringLiteral("old"), false, false, false}).has_value());
    QVERIFY(!books.open({kHome, QStringLiteral("nEw"), false, false, false}).has_value());
}

void BooksWindowsTest::backup_data()
{
    QTest::addColumn<QString>("chosenFolder");   // answer to the folder picker; empty: cancelled; "-": not used
    QTest::addColumn<QString>("typed");          // typed over the field afterwards ("" leaves it)
    QTest::addColumn<bool>("tickAgain");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("stored");         // SBase.theB after closing
    // Picking a folder unticks the automatic box, so theB ends up "否" unless the box is ticked
    // again.
    QTest::newRow("picked folder") << QStringLiteral("sub") << QString() << false << QStringLiteral("数据备份成功！")
                                   << QStringLiteral("否");
    QTest::newRow("picked folder, box ticked again") << QStringLiteral("sub") << QString() << true
                                                     << QStringLiteral("数据备份成功！") << QStringLiteral("是");
    QTest::newRow("picker cancelled") << QString() << QString() << false << QStringLiteral("路径不能为空！")
                                      << QStringLiteral("否");
    // The field points into a folder that does not exist; the backup fails and must not create
    // that folder.
    QTest::newRow("typed into a missing folder") << QStringLiteral("-") << QStringLiteral("missing/x.hlx") << true
                                                 << QStringLiteral("数据备份失败！") << QStringLiteral("是");
}

void BooksWindowsTest::backup()
{
    QFETCH(QString, chosenFolder);
    QFETCH(QString, typed);
    QFETCH(bool, tickAgain);
    QFETCH(QString, message);
    QFETCH(QString, stored);
    Program p;
    p.addBook(kHome);
    p.openBook(kHome);
    // Both the stored value and the state say "是", so the dialog opens with the automatic box
    // ticked.
    writeOnce(p.db(), QStringLiteral("UPDATE SBase SET theB='是' WHERE ID=1"));
    p.state().AutoBackupOnExit = QStringLiteral("是");
    // The folder the picker answer points to must exist.
    QDir(p.dir.path()).mkpath(QStringLiteral("sub"));

    TfrmBackup d(p.ctx());
    d.show();
    QCOMPARE(d.windowTitle(), QStringLiteral("数据备份"));
    QCOMPARE(d.size(), QSize(530, 210));
    auto* automatic = child<QCheckBox>(&d, "ChkAuto");
    auto* path = child<QLineEdit>(&d, "EdtPath");
    QVERIFY(automatic->isChecked());

    // The expected file is the chosen folder plus TodayText and ".hlx", in native separators, e.g.
    // <dir>/sub/<TodayText>.hlx.
    const QString expected = QDir::toNativeSeparators(p.dir.filePath(QStringLiteral("sub/%1.hlx").arg(p.state().TodayText)));
    if (chosenFolder != QLatin1String("-")) {
        // Text already in the field shows the picker overwrites it, even with an empty value when
        // cancelled.
        path->setText(QStringLiteral("left over"));
        if (!chosenFolder.isEmpty())
            p.messages.answerFolder(p.dir.filePath(chosenFolder));
        child<QPushButton>(&d, "ButPath")->click();
        QCOMPARE(p.messages.last().kind, ScriptedMessageService::Kind::PickFolder);
        QCOMPARE(p.messages.last().text, QStringLiteral("选择备份路径："));
        // Pressing the folder button unticks the automatic box, whether or not a folder is picked.
        QVERIFY(!automatic->isChecked());
        QCOMPARE(path->text(), chosenFolder.isEmpty() ? QString() : expected);
    }
    if (!typed.isEmpty())
        path->setText(p.dir.filePath(typed));
    if (tickAgain)
        automatic->setChecked(true);
    // Written after start: the backup is a snapshot of the data as it is now.
    writeOnce(p.db(), QStringLiteral("INSERT INTO SFamily(FName,BName) VALUES('妈妈',?)"), {kHome});
    const QString atBackup = p.dump();

    child<QPushButton>(&d, "ButBackup")->click();
    QCOMPARE(p.messages.last().text, message);
    // Only the empty-path refusal keeps the dialog open; success and failure both close it.
    const bool written = message == QStringLiteral("数据备份成功！");
    const bool refused = message == QStringLiteral("路径不能为空！");
    QCOMPARE(d.isVisible(), refused);
    if (refused)
        child<QPushButton>(&d, "ButExit")->click();
    QVERIFY(!d.isVisible());
    // The box's final state is written to SBase and to the program state alike.
    QCOMPARE(p.db().scalar(QStringLiteral("SELECT theB FROM SBase WHERE ID=1")).toString(), stored);
    QCOMPARE(p.state().AutoBackupOnExit, stored);

    if (written) {
        // The written copy is opened and must match the snapshot taken just before the backup.
        Database copy(QDir::fromNativeSeparators(expected));
        QCOMPARE(dumpDatabase(copy), atBackup);
    }
    // A failed backup creates no folders on the way.
    QVERIFY(!QFile::exists(p.dir.filePath(QStringLiteral("missing"))));
}

void BooksWindowsTest::restoreRefusals()
{
    Program p;
    p.addBook(kHome);
    p.openBook(kHome);
    // A file with the backup extension that is not a database.
    const QString text = p.dir.filePath(QStringLiteral("notes.hlx"));
    {
        QFile f(text);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("这不是数据库 just text\n");
    }
    const QString before = p.dump();
    TfrmRecover d(p.ctx());
    d.show();
    QCOMPARE(d.windowTitle(), QStringLiteral("数据恢复"));
    QCOMPARE(d.size(), QSize(530, 210));
    QStringList hints;
    for (const char* name : {"LabHint1", "LabHint2"})
        hints << child<QLabel>(&d, name)->text();
    QCOMPARE(hints, (QStringList{QStringLiteral("注意：数据恢复容易造成数据丢失。"),
                                 QStringLiteral("选择备份文件，单击 恢复 按钮，即可完成数据恢复操作。")}));
    auto* path = child<QLineEdit>(&d, "EdtPath");
    QVERIFY(path->isReadOnly());

    // Restoring with no file chosen is refused before any question.
    child<QPushButton>(&d, "ButRestore")->click();
    QCOMPARE(p.messages.texts(), QStringList{QStringLiteral("请选择备份文件")});

    // The scripted file is the open-file picker's next answer.
    p.messages.answerFile(text);
    child<QPushButton>(&d, "ButPath")->click();
    QCOMPARE(p.messages.last().kind, ScriptedMessageService::Kind::OpenFile);
    QCOMPARE(p.messages.last().text, QStringLiteral("打开数据备份文件"));
    QCOMPARE(p.messages.last().filter, QStringLiteral("数据文件|*.hlx"));
    QCOMPARE(path->text(), QDir::toNativeSeparators(text));

    // No: nothing happens.  Yes: the file is refused and nothing changes.
    p.messages.clear();
    p.messages.answer(false);
    child<QPushButton>(&d, "ButRestore")->click();
    // Answering No shows only the question; no restore is tried.
    QCOMPARE(p.messages.shown.size(), 1);
    QCOMPARE(p.messages.last().caption, QStringLiteral("恢复数据"));
    QCOMPARE(p.messages.last().text, QStringLiteral("确认要恢复数据吗?"));
    QVERIFY(!p.messages.last().defaultYes);
    p.messages.answer(true);
    child<QPushButton>(&d, "ButRestore")->click();
    // The file is refused after Yes, and the data, the open book, the menus and the book dialogs
    // all stay untouched.
    QCOMPARE(p.messages.last().text, QStringLiteral("数据恢复失败！\n\n该文件不是本程序的数据文件"));
    QVERIFY(d.isVisible());
    QCOMPARE(p.dump(), before);
    QCOMPARE(p.state().CurrentBookName, kHome);
    QVERIFY(p.menusShown());
    QVERIFY(p.dialogsRun.isEmpty());

    // A cancelled picker empties the field.
    child<QPushButton>(&d, "ButPath")->click();
    QCOMPARE(path->text(), QString());
}

void BooksWindowsTest::restoreReturnsToNoBook()
{
    Program p;
    p.addBook(kHome);
    const QString early = p.dir.filePath(QStringLiteral("early.hlx"));
    // The backup is taken while only kHome exists, so the restore brings back a one-book file.
    QVERIFY(BackupService(*p.ctx().dm, p.dir.path()).backup(early));
    p.addBook(kOld);
    writeOnce(p.db(), QStringLiteral("INSERT INTO SAccount(AName,BName,AMoney,theType) VALUES('现金',?,5000,'现金')"), {kOld});
    p.openBook(kOld);
    // AMoney 5000 shows as "50.00": 5000 / 100.
    QCOMPARE(p.main->findChild<QLabel*>(QStringLiteral("LabFunds"))->text(), QStringLiteral("50.00"));

    TfrmRecover d(p.ctx());
    d.show();
    p.messages.answerFile(early);
    child<QPushButton>(&d, "ButPath")->click();
    p.messages.answer(true);
    child<QPushButton>(&d, "ButRestore")->click();
    QCOMPARE(p.messages.last().text, QStringLiteral("数据恢复成功！"));
    // A successful restore closes the dialog.
    QVERIFY(!d.isVisible());

    // After the restore no book is open, the funds read 0.00 and the log-in dialog is asked for
    // once.
    QVERIFY(!p.state().bookOpen());
    QVERIFY(!p.menusShown());
    QCOMPARE(p.main->findChild<QLabel*>(QStringLiteral("LabFunds"))->text(), QStringLiteral("0.00"));
    QCOMPARE(p.dialogsRun, QStringList{QStringLiteral("TfrmOpenBook")});
    // The restored data holds only kHome.
    QCOMPARE(BookService(*p.ctx().dm, p.tokens).bookNames(), QStringList{kHome});
    // The replaced file is kept in Backup/.
    const QStringList kept = QDir(p.dir.filePath(QStringLiteral("Backup"))).entryList({QStringLiteral("*.hlx")}, QDir::Files);
    QCOMPARE(kept.size(), 1);
    Database copy(p.dir.filePath(QStringLiteral("Backup/") + kept.first()));
    // The kept copy is the replaced file, still holding both books.
    QCOMPARE(copy.scalar(QStringLiteral("SELECT count(*) FROM SBook")).toInt(), 2);
}

void BooksWindowsTest::bookCheckFromTheToolsMenu()
{
    Program p;
    p.addBook(kHome);
    p.openBook(kHome);
    // A balance with no journal row behind it.
    writeOnce(p.db(), QStringLiteral("INSERT INTO SAccount(AName,BName,AMoney,theType) VALUES('现金',?,5000,'现金')"), {kHome});
    const QString before = p.dump();

    QString report;
    bool progressShown = false;
    onNextDialog([&](QDialog* d) {
        // The callback checks the check dialog, waits up to 20 seconds for the report to start
        // with 检查完毕, printing the report if it does not, and then closes it.
        QCOMPARE(d->objectName(), QStringLiteral("BookCheckDialog"));
        QCOMPARE(d->windowTitle(), QStringLiteral("检查账簿"));
        auto* text = child<QPlainTextEdit>(d, "MemReport");
        // Read before the wait, while the check is still running.
        progressShown = child<QProgressBar>(d, "ProgressCheck")->isVisible();
        QTRY_VERIFY2_WITH_TIMEOUT(text->toPlainText().startsWith(QStringLiteral("检查完毕")), qPrintable(text->toPlainText()), 20000);
        report = text->toPlainText();
        child<QPushButton>(d, "ButExit")->click();
    });
    p.main->findChild<QAction*>(QStringLiteral("ActBookCheck"))->trigger();
    QVERIFY(progressShown);
    // One problem is found: the balance of 50.00 against a log total of 0.00 gives a difference of
    // 50.00.
    QCOMPARE(report, QStringLiteral("检查完毕：发现 1 处问题。\n账簿“家庭账簿”：账户“现金”的余额为 50.00，"
                                    "日志（开户加收入减支出）合计为 0.00（相差 50.00）"));
    // The check only reports; the data is unchanged.
    QCOMPARE(p.dump(), before);
}

QTEST_MAIN(BooksWindowsTest)
#include "books_windows_wtest.moc"
