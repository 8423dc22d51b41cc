// The income, expense and transfer windows inside the main window, on a real
// data file: bookings by clicks (new, edit, delete) checked in the database
// and in the count and total labels, refusals with their focus, type-ahead,
// the menu conditions, the filter dialog with delete-all, the monthly alert
// messages and the expense monthly limit.

#include "bookkeeping/entry_filter_dialog.h"
#include "bookkeeping/entry_window.h"
#include "support/statement_log.h"
#include "support/window_helpers.h"

#include <QAccessible>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QCompleter>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTableView>

// Drives the income, expense and transfer windows through real widget events against a freshly
// seeded data file. Each outcome is checked in three places: the tables read back by SQL, the
// account journal and balances, and the window's labels and grid. Program builds the book and its
// defaults, seeds bookings through EntryService before a window is opened, and opens windows
// through their menu actions. Answers to questions are queued on the scripted message service
// before the click that asks them, and are used in order. ModalWatcher lets a test act inside
// filter and alert dialogs, which hold up the click that opened them, by polling for the active
// modal widget. Each test function builds its own Program, so no data is carried from one test to
// the next.
Q_DECLARE_METATYPE(EntryKind)

namespace {

// The book's name is used both to create the data file and to tag the alert rows written straight
// into UWarn.
const QString kBook = QStringLiteral("家庭账簿");
// Stored dates are compared as text in this form, so today() and the month arithmetic below must
// produce exactly what the windows write.
const QString kDay = QStringLiteral("yyyy-MM-dd");

// This is evaluated at each call rather than cached, so every check compares with the date of its
// own run.
QString today() { return QDate::currentDate().toString(kDay); }

// Handles every modal dialog as it appears, while it lives.
class ModalWatcher {
public:
    // The timer polls every 10 ms from the event loop, which keeps running inside a modal dialog's
    // own loop, so the handler acts while the click that opened the dialog is still waiting.
    explicit ModalWatcher(std::function<void(QDialog*)> handle)
    {
        // handle is captured by copy so it outlives the constructor argument. this is captured
        // too, which is sound only while the member timer exists to fire.
        QObject::connect(&timer_, &QTimer::timeout, [this, handle] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // A dialog that has already been handled is skipped, so a handler that leaves its
            // dialog open runs only once for it. Modal widgets that are not dialogs are ignored.
            if (!dialog || dialog == last_)
                return;
            last_ = dialog;
            handle(dialog);
        });
        timer_.start(10);
    }

private:
    // The timer lives and dies with the watcher, so a watcher declared inside a block stops
    // watching at the end of that block.
    QTimer timer_;
    // This guarded pointer becomes null when the handled dialog is destroyed, so a later dialog
    // created at the same address is still seen as new.
    QPointer<QDialog> last_;
};

// The program on a book with two members, four accounts and a few categories.
struct Program : ProgramWindow {
    // The book is seeded first and then opened. The optional settings callback runs after the
    // defaults are set, so it can override them, as menuConditions does.
    Program(const std::function<void(ProgramState&)>& settings = {})
    {
        // The book gets two members, four accounts all owned by 爸爸, four income and two expense
        // categories. The tests' expected names, counts and type-ahead results rest on exactly
        // this set.
        addBook(kBook, [](TfrmDM& dm) {
            for (const char* m : {"爸爸", "妈妈"})
                dm.NewFamily(QString::fromUtf8(m));
            for (const char* a : {"现金", "银行卡", "支付宝", "信用卡"})
                dm.NewAccount(QString::fromUtf8(a), QStringLiteral("爸爸"));
            for (const char* c : {"工资", "股息", "奖金", "加班费"})
                dm.mySaveNew(NameList::Income, QString::fromUtf8(c));
            for (const char* c : {"食品", "水电"})
                dm.mySaveNew(NameList::Expense, QString::fromUtf8(c));
        });
        startOn(kBook, [&settings](ProgramState& s) {
            // These are the defaults a new income or expense entry starts from, as incomeByClicks
            // checks.
            s.DefaultFamilyMember = QStringLiteral("爸爸");
            s.DefaultAccount = QStringLiteral("现金");
            s.DefaultIncomeCategory = QStringLiteral("奖金");
            s.DefaultExpenseCategory = QStringLiteral("食品");
            if (settings)
                settings(s);
        });
    }

    // Results are compared as text, so counts come back as "0" or "1" and stored amounts in
    // hundredths, for example 10000 for 100.
    QString scalar(const QString& sql, const QVariantList& params = {}) { return db().scalar(sql, params).toString(); }

    // Journal rows after `afterId` as "account in/out event".
    QStringList journal(qint64 afterId = 0)
    {
        QStringList rows;
        // theIn and theOut hold hundredths. They are turned back into plain money, so an income of
        // 100 reads as "现金 100/0 新增".
        QSqlQuery& q = db().run(QStringLiteral("SELECT AName, theIn, theOut, theE FROM UList WHERE ID>? ORDER BY ID"), {afterId});
        while (q.next())
            rows << QStringLiteral("%1 %2/%3 %4")
                        .arg(q.value(0).toString(), Money::fromCents(q.value(1).toLongLong()).toPlain(),
                             Money::fromCents(q.value(2).toLongLong()).toPlain(), q.value(3).toString());
        // The result set is released before the next statement runs on the database.
        q.finish();
        return rows;
    }
    // Taken before an action, this mark lets journal(mark) return only the rows that action wrote.
    qint64 lastJournalId() { return ::lastJournalId(db()); }

    // A booking made before the window is opened.
    void book(EntryKind kind, const EntryFields& f)
    {
        // The booking goes through the same service the window uses, but before any window is
        // open.
        EntryService s(*main->context().dm, kind);
        // add's result is true when the booking is refused. A failed seed would skew every later
        // count, so the test stops at once.
        if (s.add(f))
            throw std::runtime_error("seed booking refused");
    }

    // Opens the window by its command of the 记账 menu, as the user does.
    EntryWindow* open(EntryKind kind)
    {
        // Transfer is the fallback for any kind that is neither income nor expense.
        const char* action = kind == EntryKind::Income ? "ActIncome" : kind == EntryKind::Expense ? "ActExpense" : "ActTransfer";
        // The window class from entryKindInfo lets the base helper find the window the action
        // opened. The cast yields null for anything that is not an EntryWindow, and callers check
        // this with QVERIFY.
        return qobject_cast<EntryWindow*>(ProgramWindow::open(action, entryKindInfo(kind).windowClass));
    }
};

// Children are looked up by object name, so a renamed widget breaks every test that uses it.
QComboBox* box(QWidget* w, const char* name) { return child<QComboBox>(w, QLatin1String(name)); }
QLineEdit* edit(QWidget* w, const char* name) { return child<QLineEdit>(w, QLatin1String(name)); }

// The count label comes first and the total label second, so one comparison covers both; label
// takes a non-const widget, hence the casts.
QStringList labels(const EntryWindow* w) { return {label(const_cast<EntryWindow*>(w), "LabCount"), label(const_cast<EntryWindow*>(w), "LabSum")}; }
// For example, counted(2, "20.00") gives "记账： 2" and "合计： 20.00".
QStringList counted(int n, const char* total) { return {QStringLiteral("记账： %1").arg(n), QStringLiteral("合计： ") + QLatin1String(total)}; }

} // namespace

// Each private slot is one test; a _data slot feeds the slot of the same name row by row.
class EntryWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Tests close entry windows, and under Qt's default setting closing the last visible window
    // would quit the application.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void incomeByClicks();
    void transferByClicks();
    void refusalsKeepTheEntryOpen_data();
    void refusalsKeepTheEntryOpen();
    void typeAhead_data();
    void typeAhead();
    void typedNamesAreBookedAsTyped();
    void aNameIsMadeOnlyWhenTheUserSaysSo();
    void keysWorkAfterCancel();
    void fieldsAreNamedAndTabInReadingOrder();
    void menuConditions();
    void filterDialogs_data();
    void filterDialogs();
    void deleteAllAfterAFilter();
    void theListIsCountedOnce();
    void alertsWhenShown();
    void expenseMonthlyLimit();
};

// One income row is taken through new, edit and delete. After each step the table, the balances,
// the journal and the labels are checked together.
void EntryWindowTest::incomeByClicks()
{
    Program p;
    EntryWindow* w = p.open(EntryKind::Income);
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("收入"));
    QCOMPARE(w->detailGroup()->title(), QStringLiteral("收入"));
    QCOMPARE(labels(w), counted(0, "0.00"));
    trigger(w, "Q1");
    auto* grid = child<QTableView>(w, QStringLiteral("DBGrid1"));
    // After the list is loaded, column 0 must stay hidden and the remark column must have its
    // fixed width of 405.
    QVERIFY(grid->isColumnHidden(0));
    QCOMPARE(grid->columnWidth(w->model()->columnOf(QStringLiteral("备注"))), 405);

    // New: the book's defaults, pickers instead of the shown fields.
    click(w, "ButNew");
    // New-entry state swaps the read-only fields for pickers, filled with the defaults from the
    // Program constructor.
    QCOMPARE(w->state(), RecordWindow::State::EntryNew);
    QCOMPARE(box(w, "ComboBox1")->currentText(), QStringLiteral("奖金"));
    QCOMPARE(box(w, "ComboBox2")->currentText(), QStringLiteral("现金"));
    QCOMPARE(box(w, "ComboBox3")->currentText(), QStringLiteral("爸爸"));
    QVERIFY(box(w, "ComboBox1")->isVisible() && !edit(w, "DBCategory")->isVisible());
    QCOMPARE(child<QDateEdit>(w, QStringLiteral("DateTimePicker1"))->date(), QDate::currentDate());
    // Typing "gz" replaces the default 奖金 with 工资.
    typeInto(box(w, "ComboBox1"), QStringLiteral("gz"));
    QCOMPARE(box(w, "ComboBox1")->currentText(), QStringLiteral("工资"));
    type(edit(w, "DBMoney"), QStringLiteral("100"));
    // The apostrophe checks that a remark containing a quote is stored unchanged.
    type(edit(w, "DBRemark"), QStringLiteral("午饭'加餐"));
    click(w, "ButSave");
    QCOMPARE(w->state(), RecordWindow::State::Browse);
    // One concatenated column checks every field at once; the 100 that was typed is stored as
    // 10000 hundredths.
    QCOMPARE(p.scalar(QStringLiteral("SELECT IDate||'|'||IName||'|'||IMoney||'|'||AName||'|'||FName||'|'||Remark FROM InTable")),
             today() + QStringLiteral("|工资|10000|现金|爸爸|午饭'加餐"));
    QCOMPARE(p.balance("现金"), QStringLiteral("100"));
    // A new income writes one journal row: 100 in, 0 out.
    QCOMPARE(p.journal(), QStringList{QStringLiteral("现金 100/0 新增")});
    QCOMPARE(labels(w), counted(1, "100.00"));
    // After the save the pickers give way to the read-only fields, which show the saved row with
    // its amount in money form.
    QVERIFY(edit(w, "DBCategory")->isVisible() && !box(w, "ComboBox1")->isVisible());
    QCOMPARE(edit(w, "DBCategory")->text(), QStringLiteral("工资"));
    QCOMPARE(edit(w, "DBMoney")->text(), QStringLiteral("100.00"));

    // Closing the window brings the dashboard up to date.
    click(w, "ButExi");
    // Closing may finish later, so the check is retried until no working window is open, and only
    // then is the dashboard's income read.
    QTRY_VERIFY(!p.main->workingWindows().anyOpen());
    QCOMPARE(p.main->figures().income, Money::fromCents(10000));

    // Edit: 80 on another account.
    w = p.open(EntryKind::Income);
    QVERIFY(w);
    // The journal is marked so the next checks see only the rows written by the edit.
    const qint64 mark = p.lastJournalId();
    click(w, "ButMed");
    QCOMPARE(w->state(), RecordWindow::State::EntryEdit);
    // In edit state the new-entry save button is hidden, and ButSaveEdit saves instead.
    QVERIFY(!child<QPushButton>(w, QStringLiteral("ButSave"))->isVisible());
    QCOMPARE(box(w, "ComboBox2")->currentText(), QStringLiteral("现金"));
    typeInto(box(w, "ComboBox2"), QStringLiteral("yh"));
    typeInto(edit(w, "DBMoney"), QStringLiteral("80"));
    click(w, "ButSaveEdit");
    QCOMPARE(p.scalar(QStringLiteral("SELECT IMoney||AName FROM InTable")), QStringLiteral("8000银行卡"));
    QCOMPARE(p.balance("现金"), QStringLiteral("0"));
    QCOMPARE(p.balance("银行卡"), QStringLiteral("80"));
    // The edit first reverses the old booking (100 out of 现金) and then books the new one (80 into
    // 银行卡), which leaves 现金 at 0 and 银行卡 at 80.
    QCOMPARE(p.journal(mark), (QStringList{QStringLiteral("现金 0/100 恢复"), QStringLiteral("银行卡 80/0 修改")}));
    QCOMPARE(labels(w), counted(1, "80.00"));

    // Delete: the question, the reversal and labels recomputed at once.
    p.messages.answer(true);
    click(w, "ButDel");
    QCOMPARE(p.messages.last().caption, QStringLiteral("删除"));
    QCOMPARE(p.messages.last().text, QStringLiteral("确认要删除吗？该删除将不可恢复！"));
    // The delete question must not default to yes.
    QVERIFY(!p.messages.last().defaultYes);
    QCOMPARE(p.scalar(QStringLiteral("SELECT count(*) FROM InTable")), QStringLiteral("0"));
    QCOMPARE(p.balance("银行卡"), QStringLiteral("0"));
    // The delete reverses the 80 on 银行卡, which leaves it at 0.
    QCOMPARE(p.journal(mark).last(), QStringLiteral("银行卡 0/80 删除"));
    QCOMPARE(labels(w), counted(0, "0.00"));
    // With the only row gone, the amount field is empty rather than showing 0.00.
    QCOMPARE(edit(w, "DBMoney")->text(), QString());
}

// A transfer touches two accounts, so every step is checked on both sides of the journal.
void EntryWindowTest::transferByClicks()
{
    Program p;
    EntryWindow* w = p.open(EntryKind::Transfer);
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("转账"));
    QCOMPARE(w->detailGroup()->title(), QStringLiteral("账户转帐"));

    click(w, "ButNew");
    // Unlike income, a first transfer starts with no accounts picked, only the default member.
    QCOMPARE(box(w, "ComboBox1")->currentText(), QString());
    QCOMPARE(box(w, "ComboBox2")->currentText(), QString());
    QCOMPARE(box(w, "ComboBox3")->currentText(), QStringLiteral("爸爸"));
    typeInto(box(w, "ComboBox1"), QStringLiteral("xj"));
    typeInto(box(w, "ComboBox2"), QStringLiteral("yh"));
    type(edit(w, "DBMoney"), QStringLiteral("200"));
    type(edit(w, "DBRemark"), QStringLiteral("取现"));
    click(w, "ButSave");
    QCOMPARE(p.scalar(QStringLiteral("SELECT OldN||'>'||NewN||'|'||CMoney||'|'||Remark FROM ChangeT")),
             QStringLiteral("现金>银行卡|20000|取现 现金->银行卡"));
    // 200 leaves 现金 and reaches 银行卡, giving -200 and 200.
    QCOMPARE(p.balance("现金"), QStringLiteral("-200"));
    QCOMPARE(p.balance("银行卡"), QStringLiteral("200"));
    QCOMPARE(p.journal(), (QStringList{QStringLiteral("现金 0/200 新增"), QStringLiteral("银行卡 200/0 新增")}));
    // A transfer only moves money, so the balances of all accounts still add up to 0.
    QCOMPARE(p.scalar(QStringLiteral("SELECT sum(theCount) FROM SAccount")), QStringLiteral("0"));
    QCOMPARE(labels(w), counted(1, "200.00"));
    QCOMPARE(edit(w, "DBRemark")->text(), QStringLiteral("取现 现金->银行卡"));

    // The next new transfer starts from the last two accounts; cancel shows the row again.
    click(w, "ButNew");
    // The next entry starts from the previous transfer's source and target, but with an empty
    // remark.
    QCOMPARE(box(w, "ComboBox1")->currentText(), QStringLiteral("现金"));
    QCOMPARE(box(w, "ComboBox2")->currentText(), QStringLiteral("银行卡"));
    QCOMPARE(edit(w, "DBRemark")->text(), QString());
    click(w, "ButCan");
    QCOMPARE(w->state(), RecordWindow::State::Browse);
    // Cancel brings back the shown row's remark, route included.
    QCOMPARE(edit(w, "DBRemark")->text(), QStringLiteral("取现 现金->银行卡"));

    // Edit to 150 into an account typed for the first time; the remark stays as it is.
    const qint64 mark = p.lastJournalId();
    click(w, "ButMed");
    // 新卡 does not exist yet; the edit books to it and creates the account.
    typeInto(box(w, "ComboBox2"), QStringLiteral("新卡"));
    typeInto(edit(w, "DBMoney"), QStringLiteral("150"));
    click(w, "ButSaveEdit");
    QCOMPARE(p.scalar(QStringLiteral("SELECT OldN||'>'||NewN||'|'||CMoney||'|'||Remark FROM ChangeT")),
             QStringLiteral("现金>新卡|15000|取现 现金->银行卡"));
    // The account made by the edit is expected to carry 现金 in theType and 爸爸 as its member.
    QCOMPARE(p.scalar(QStringLiteral("SELECT theType||FName FROM SAccount WHERE AName='新卡'")), QStringLiteral("现金爸爸"));
    // Both sides of the old 200 are reversed before both sides of the new 150 are booked, four
    // rows in all.
    QCOMPARE(p.journal(mark), (QStringList{QStringLiteral("现金 200/0 恢复"), QStringLiteral("银行卡 0/200 恢复"),
                                           QStringLiteral("现金 0/150 修改"), QStringLiteral("新卡 150/0 修改")}));
    QCOMPARE(labels(w), counted(1, "150.00"));
    // The new account is offered from now on.
    QVERIFY(box(w, "ComboBox1")->findText(QStringLiteral("新卡")) >= 0);

    p.messages.answer(true);
    click(w, "ButDel");
    // mid(4) skips the four rows written by the edit, so what is left is the delete reversing both
    // sides of the 150.
    QCOMPARE(p.journal(mark).mid(4), (QStringList{QStringLiteral("现金 150/0 删除"), QStringLiteral("新卡 0/150 删除")}));
    // After the delete, every account the transfer touched is back at 0.
    for (const char* a : {"现金", "银行卡", "新卡"})
        QCOMPARE(p.balance(a), QStringLiteral("0"));
    QCOMPARE(labels(w), counted(0, "0.00"));
}

// Each row fills the three pickers and types an amount, then names the single message expected and
// the field that must hold the focus after the refusal.
void EntryWindowTest::refusalsKeepTheEntryOpen_data()
{
    QTest::addColumn<EntryKind>("kind");
    QTest::addColumn<QStringList>("picks");   // ComboBox1..3
    QTest::addColumn<QString>("amount");       // typed key by key
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    const QStringList income{QStringLiteral("工资"), QStringLiteral("现金"), QStringLiteral("爸爸")};
    const QStringList transfer{QStringLiteral("现金"), QStringLiteral("银行卡"), QStringLiteral("爸爸")};
    // This makes a copy of a full set of picks with one entry blanked.
    auto without = [](QStringList l, int i) { l[i].clear(); return l; };
    QTest::newRow("income without category") << EntryKind::Income << without(income, 0) << "5"
                                             << "请选择 收入类别！" << "ComboBox1";
    QTest::newRow("amount 1-2") << EntryKind::Income << income << "1-2" << "金额格式错误！请重新录入！" << "DBMoney";
    // What is typed stays as typed and is refused, never silently changed into another amount.
    QTest::newRow("amount abc") << EntryKind::Income << income << "abc" << "金额格式错误！请重新录入！请只输入数字和小数点！" << "DBMoney";
    QTest::newRow("amount 1e3") << EntryKind::Income << income << "1e3" << "金额格式错误！请重新录入！请只输入数字和小数点！" << "DBMoney";
    // This row covers the amount check for an expense as well.
    QTest::newRow("amount 1,000") << EntryKind::Expense << QStringList{QStringLiteral("食品"), QStringLiteral("现金"), QStringLiteral("爸爸")}
                                  << "1,000" << "金额格式错误！请重新录入！请只输入数字和小数点！" << "DBMoney";
    QTest::newRow("expense without account")
        << EntryKind::Expense << QStringList{QStringLiteral("食品"), QString(), QStringLiteral("爸爸")} << "5"
        << "请选择 账户名称！" << "ComboBox2";
    QTest::newRow("expense without member")
        << EntryKind::Expense << QStringList{QStringLiteral("食品"), QStringLiteral("现金"), QString()} << "5"
        << "请选择 家庭成员！" << "ComboBox3";
    QTest::newRow("transfer without source") << EntryKind::Transfer << without(transfer, 0) << "5"
                                             << "请选择 原账户！" << "ComboBox1";
    // The same account on both sides is refused, with the focus on the target picker.
    QTest::newRow("transfer to the same account")
        << EntryKind::Transfer << QStringList{QStringLiteral("现金"), QStringLiteral("现金"), QStringLiteral("爸爸")} << "5"
        << "到账账户 不能与 原账户 一样！请重新选择！" << "ComboBox2";
    // An empty amount has its own message, distinct from the one for a malformed amount.
    QTest::newRow("transfer without amount") << EntryKind::Transfer << transfer << ""
                                             << "金额 不能为空！请重新录入！" << "DBMoney";
    QTest::newRow("transfer amount 1..2") << EntryKind::Transfer << transfer << "1..2"
                                          << "金额格式错误！请重新录入！" << "DBMoney";
}

// A refused save must leave the window in new-entry state and the database exactly as before.
void EntryWindowTest::refusalsKeepTheEntryOpen()
{
    QFETCH(EntryKind, kind);
    QFETCH(QStringList, picks);
    QFETCH(QString, amount);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    Program p;
    EntryWindow* w = p.open(kind);
    QVERIFY(w);
    // A full dump is taken before the click and compared at the end, so even a partial write is
    // caught.
    const QString before = dumpDatabase(p.db());
    click(w, "ButNew");
    for (int i = 0; i < 3; ++i)
        box(w, QStringLiteral("ComboBox%1").arg(i + 1).toLatin1())->setEditText(picks[i]);
    type(edit(w, "DBMoney"), amount);
    // The field is checked before the save, so the refusal is known to concern the typed text and
    // not characters the field dropped.
    QCOMPARE(edit(w, "DBMoney")->text(), amount);
    click(w, "ButSave");
    // Exactly one message is expected, with no caption and no icon.
    QCOMPARE(p.messages.texts(), QStringList{message});
    QCOMPARE(p.messages.last().caption, QString());
    QCOMPARE(p.messages.last().icon, MessageService::Icon::None);
    QCOMPARE(w->state(), RecordWindow::State::EntryNew);
    QVERIFY(w->focusWidget());
    const QWidget* focused = w->focusWidget();
    // The focus may land on a picker's inner line edit, whose parent carries the expected name. On
    // failure, the name of the widget that does have the focus is reported.
    QVERIFY2(focused->objectName() == focus || focused->parentWidget()->objectName() == focus,
             qPrintable(focused->objectName()));
    QCOMPARE(dumpDatabase(p.db()), before);
}

// Each row names the kind, the picker, the keys typed and the text the picker must show
// afterwards. Keys that fit two names, or none at all, stay as typed.
void EntryWindowTest::typeAhead_data()
{
    QTest::addColumn<EntryKind>("kind");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("category by initials") << EntryKind::Income << "ComboBox1" << "gz" << "工资";
    QTest::newRow("one letter of two categories") << EntryKind::Income << "ComboBox1" << "g" << "g";
    QTest::newRow("account by a character of its name") << EntryKind::Income << "ComboBox2" << "银" << "银行卡";
    QTest::newRow("expense category") << EntryKind::Expense << "ComboBox1" << "sp" << "食品";
    QTest::newRow("transfer target") << EntryKind::Transfer << "ComboBox2" << "xy" << "信用卡";
    QTest::newRow("family member") << EntryKind::Transfer << "ComboBox3" << "m" << "妈妈";
    QTest::newRow("a new name stays as typed") << EntryKind::Income << "ComboBox1" << "稿费" << "稿费";
}

void EntryWindowTest::typeAhead()
{
    QFETCH(EntryKind, kind);
    QFETCH(QString, list);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    Program p;
    EntryWindow* w = p.open(kind);
    QVERIFY(w);
    click(w, "ButNew");
    QComboBox* b = box(w, list.toLatin1());
    // The focus is set on the line edit first, where a user's typing would land.
    b->lineEdit()->setFocus();
    typeInto(b, typed);
    QCOMPARE(b->currentText(), shown);
}

// Key by key, as the user typed them: the booking lands on 工行卡 and no junk account appears.
void EntryWindowTest::typedNamesAreBookedAsTyped()
{
    Program p;
    {
        // Two more accounts are added in one transaction before the window opens, so its picker
        // offers them.
        Transaction tx(p.db());
        p.main->context().dm->NewAccount(QStringLiteral("工行卡"), QStringLiteral("爸爸"));
        p.main->context().dm->NewAccount(QStringLiteral("零钱"), QStringLiteral("爸爸"));
        tx.commit();
    }
    // The count is taken beforehand to show that no account is created from partial keystrokes.
    const int accounts = p.scalar(QStringLiteral("SELECT count(*) FROM SAccount")).toInt();
    EntryWindow* w = p.open(EntryKind::Income);
    QVERIFY(w);
    // The loop runs once with the full name and once with "gh", and both must end on 工行卡.
    for (const QString& keys : {QStringLiteral("工行卡"), QStringLiteral("gh")}) {
        click(w, "ButNew");
        QComboBox* account = box(w, "ComboBox2");
        account->lineEdit()->setFocus();
        // Select-all followed by Delete clears the default account before typing starts.
        account->lineEdit()->selectAll();
        QTest::keyClick(account->lineEdit(), Qt::Key_Delete);
        type(account->lineEdit(), keys);
        QCOMPARE(account->currentText(), QStringLiteral("工行卡"));
        QTest::keyClick(account->lineEdit(), Qt::Key_Tab);   // accepts and goes on
        type(edit(w, "DBMoney"), QStringLiteral("8000"));
        click(w, "ButSave");
        // The save must show no message at all.
        QCOMPARE(p.messages.texts(), QStringList());
        QCOMPARE(p.scalar(QStringLiteral("SELECT AName FROM InTable ORDER BY ID DESC LIMIT 1")), QStringLiteral("工行卡"));
    }
    // Two bookings of 8000 give 16000.
    QCOMPARE(p.balance("工行卡"), QStringLiteral("16000"));
    QCOMPARE(p.scalar(QStringLiteral("SELECT count(*) FROM SAccount")).toInt(), accounts);
}

// "jj" matches two categories: they are offered under the box, and what is
// left typed is no name until the user says so at the save.
void EntryWindowTest::aNameIsMadeOnlyWhenTheUserSaysSo()
{
    Program p;
    {
        Transaction tx(p.db());
        // 中奖奖金 is added so that "jj" fits two categories: 中奖奖金 and 奖金.
        p.main->context().dm->mySaveNew(NameList::Income, QStringLiteral("中奖奖金"));
        tx.commit();
    }
    // All category names are read as one string in insertion order and compared before and after,
    // so any new category shows up.
    const QString categories = QStringLiteral("SELECT group_concat(IName) FROM (SELECT IName FROM InD ORDER BY ID)");
    const QString before = p.scalar(categories);
    EntryWindow* w = p.open(EntryKind::Income);
    QVERIFY(w);
    click(w, "ButNew");
    QComboBox* category = box(w, "ComboBox1");
    category->lineEdit()->setFocus();
    typeInto(category, QStringLiteral("jj"));
    QCOMPARE(category->currentText(), QStringLiteral("jj"));
    // The completer is found by its object name, and its popup must be open with both matches.
    auto* choices = category->findChild<QCompleter*>(QStringLiteral("TypeAheadChoices"));
    QVERIFY(choices && choices->popup()->isVisible());
    QStringList offered;
    for (int i = 0; i < choices->completionModel()->rowCount(); ++i)
        offered << choices->completionModel()->index(i, 0).data().toString();
    // The list is sorted because the popup's order is not what this test checks.
    offered.sort();
    QCOMPARE(offered, (QStringList{QStringLiteral("中奖奖金"), QStringLiteral("奖金")}));
    // Escape closes the popup but leaves "jj" in the field.
    QTest::keyClick(choices->popup(), Qt::Key_Escape);
    QVERIFY(!choices->popup()->isVisible());

    // No: nothing is written and the typing goes on in the field.
    typeInto(edit(w, "DBMoney"), QStringLiteral("100"));
    // No is queued before the save that will ask.
    p.messages.answer(false);
    click(w, "ButSave");
    QCOMPARE(p.messages.last().kind, ScriptedMessageService::Kind::Question);
    QCOMPARE(p.messages.last().text, QStringLiteral("“jj”不是已有的收入类别，要新建吗？"));
    QCOMPARE(w->state(), RecordWindow::State::EntryNew);
    // After No, the focus is back on the category picker or its line edit, so typing can go on.
    QVERIFY(w->focusWidget() == category || w->focusWidget() == category->lineEdit());
    QCOMPARE(p.scalar(QStringLiteral("SELECT count(*) FROM InTable")), QStringLiteral("0"));
    QCOMPARE(p.scalar(categories), before);

    // A name chosen from the offer is booked without a question.
    typeInto(category, QStringLiteral("jj"));
    QVERIFY(choices->popup()->isVisible());
    // The row for 中奖奖金 is made current in the popup and Return accepts it, as a user picking it by
    // keyboard would.
    for (int i = 0; i < choices->completionModel()->rowCount(); ++i)
        if (choices->completionModel()->index(i, 0).data().toString() == QStringLiteral("中奖奖金"))
            choices->popup()->setCurrentIndex(choices->completionModel()->index(i, 0));
    QTest::keyClick(choices->popup(), Qt::Key_Return);
    QCOMPARE(category->currentText(), QStringLiteral("中奖奖金"));
    // The number of messages shown so far is kept, so the save can be shown to ask nothing.
    const int asked = int(p.messages.shown.size());
    click(w, "ButSave");
    QCOMPARE(int(p.messages.shown.size()), asked);
    QCOMPARE(p.scalar(QStringLiteral("SELECT IName FROM InTable")), QStringLiteral("中奖奖金"));

    // Yes makes the new name as before; account and member are asked about in turn.
    click(w, "ButNew");
    typeInto(category, QStringLiteral("稿费"));
    typeInto(box(w, "ComboBox2"), QStringLiteral("零钱包"));
    typeInto(edit(w, "DBMoney"), QStringLiteral("50"));
    // Two Yes answers are queued, one for each question: first the category, then the account.
    p.messages.answer(true);
    p.messages.answer(true);
    click(w, "ButSave");
    const auto& shown = p.messages.shown;
    // The category question comes second to last and the account question last.
    QCOMPARE(shown[shown.size() - 2].text, QStringLiteral("“稿费”不是已有的收入类别，要新建吗？"));
    QCOMPARE(shown.last().text, QStringLiteral("“零钱包”不是已有的账户，要新建吗？"));
    QCOMPARE(p.scalar(QStringLiteral("SELECT IName || '/' || AName FROM InTable ORDER BY ID DESC LIMIT 1")),
             QStringLiteral("稿费/零钱包"));
    // Exactly one 零钱包 account must exist after the save.
    QCOMPARE(p.scalar(QStringLiteral("SELECT count(*) FROM SAccount WHERE AName='零钱包'")), QStringLiteral("1"));
}

// Alt+C leaves the entry with the focus on the list, so Alt+N and Alt+E
// work at once, without a click; typed digits change the date.
void EntryWindowTest::keysWorkAfterCancel()
{
    Program p;
    // The seeded row gives edit state something to edit.
    p.book(EntryKind::Income, {QStringLiteral("2024-03-05"), QStringLiteral("工资"), QStringLiteral("100"), QStringLiteral("现金"),
                               QString(), QStringLiteral("爸爸"), QString()});
    EntryWindow* w = p.open(EntryKind::Income);
    QVERIFY(w);
    // The main window must be active for Alt keys to reach the entry window.
    p.main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(p.main.get()));
    // A button's key clicks it a moment later, as a click of the mouse would.
    auto keys = [&](Qt::Key key) {
        // The key goes to whichever widget has the focus, so the test fails if nothing has it
        // rather than sending the key nowhere.
        QWidget* at = QApplication::focusWidget();
        QVERIFY(at);
        QTest::keyClick(at, key, Qt::AltModifier);
    };
    click(w, "ButNew");
    QCOMPARE(w->state(), RecordWindow::State::EntryNew);
    keys(Qt::Key_C);
    QTRY_COMPARE(w->state(), RecordWindow::State::Browse);
    // After cancel the grid holds the focus, which is what lets the next Alt key work without a
    // click.
    QCOMPARE(focused(w), QStringLiteral("DBGrid1"));
    keys(Qt::Key_E);
    QTRY_COMPARE(w->state(), RecordWindow::State::EntryEdit);
    keys(Qt::Key_C);
    QTRY_COMPARE(w->state(), RecordWindow::State::Browse);
    keys(Qt::Key_N);
    QTRY_COMPARE(w->state(), RecordWindow::State::EntryNew);

    // The date picker has the focus: digits typed over it give the date, also
    // when no part of it is selected (as after coming back from another
    // program, the cursor where it was left).
    auto* date = child<QDateEdit>(w, "DateTimePicker1");
    // After Alt+N the date picker holds the focus.
    QCOMPARE(QApplication::focusWidget(), date);
    auto* text = date->findChild<QLineEdit*>();
    // The cursor is placed at the start, at offset 8 (the start of the day in yyyy-MM-dd) and at
    // 10 (the end); from each, the digits must give 2024-03-05.
    for (int cursor : {0, 8, 10}) {
        // The picker starts from a date far from the typed one, so an entry applied only in part
        // would show.
        date->setDate(QDate(2026, 12, 13));
        text->deselect();
        text->setCursorPosition(cursor);
        QTest::keyClicks(date, QStringLiteral("20240305"));
        QCOMPARE(date->date(), QDate(2024, 3, 5));
    }
    keys(Qt::Key_C);
    QTRY_COMPARE(w->state(), RecordWindow::State::Browse);
}

void EntryWindowTest::fieldsAreNamedAndTabInReadingOrder()
{
    Program p;
    EntryWindow* w = p.open(EntryKind::Income);
    QVERIFY(w);
    click(w, "ButNew");
    // Every field a screen reader reaches says what it is, in entry and in browse state.
    const struct { const char* field; const char* name; } named[] = {
        {"DateTimePicker1", "收入日期"}, {"ComboBox1", "收入类别"}, {"DBMoney", "金额"}, {"ComboBox2", "账户名称"},
        {"ComboBox3", "家庭成员"},      {"DBRemark", "备注"},       {"DBCategory", "收入类别"}, {"DBAccount", "账户名称"},
    };
    // (A box's own name is its text on this platform; its label comes as the "labelled by" relation.)
    auto words = [](QString s) { return s.remove(u' ').remove(u'：'); };
    for (const auto& n : named) {
        QWidget* field = child<QWidget>(w, QLatin1String(n.field));
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(field);
        QVERIFY2(a, n.field);
        // For a picker, the label is read through the Label relation and the name from the
        // picker's line edit.
        if (auto* b = qobject_cast<QComboBox*>(field)) {
            const auto labels = a->relations(QAccessible::Label);
            QVERIFY2(!labels.isEmpty(), n.field);
            QCOMPARE(words(labels.first().first->text(QAccessible::Name)), QString::fromUtf8(n.name));
            a = QAccessible::queryAccessibleInterface(b->lineEdit());
        }
        QCOMPARE(a->text(QAccessible::Name), QString::fromUtf8(n.name));
    }

    // Tab walks the fields as they read: date, category, amount, account, member, remark
    // (inside the date it first steps through year, month and day).
    child<QDateEdit>(w, QStringLiteral("DateTimePicker1"))->setFocus();
    // The walk climbs from the focused widget to the nearest ancestor whose name begins with C or
    // D, so a picker's or the date's inner line edit counts as that field.
    auto where = [] {
        QWidget* f = QApplication::focusWidget();
        while (f && !f->objectName().startsWith(u'C') && !f->objectName().startsWith(u'D'))
            f = f->parentWidget();
        return f ? f->objectName() : QStringLiteral("?");
    };
    QStringList order{where()};
    // At most 10 Tab presses are made, enough for the date's inner sections and five fields, and
    // the loop stops once the remark is reached.
    for (int i = 0; i < 10 && order.last() != QStringLiteral("DBRemark"); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Steps within one field, such as from year to month in the date, add no entry.
        if (where() != order.last())
            order << where();
    }
    // The date, where the walk started, is dropped from the list.
    order.removeFirst();
    QCOMPARE(order, (QStringList{QStringLiteral("ComboBox1"), QStringLiteral("DBMoney"), QStringLiteral("ComboBox2"),
                                 QStringLiteral("ComboBox3"), QStringLiteral("DBRemark")}));
}

void EntryWindowTest::menuConditions()
{
    // The setting that limits income to the current month is switched on.
    Program p([](ProgramState& s) { s.OnlyThisMonthIncome = true; });
    const QDate now = QDate::currentDate();
    // The first of the month minus one month always falls in last month, whatever day it is today.
    const QString lastMonth = QDate(now.year(), now.month(), 1).addMonths(-1).toString(kDay);
    // Two rows are booked today, one last month and one a year ago, each of 10.
    for (const QString& day : {today(), today(), lastMonth, now.addYears(-1).toString(kDay)})
        p.book(EntryKind::Income, {day, QStringLiteral("工资"), QStringLiteral("10"), QStringLiteral("现金"), QString(), QStringLiteral("爸爸"), QString()});
    EntryWindow* w = p.open(EntryKind::Income);
    QVERIFY(w);
    // The book asks for this month only.
    QCOMPARE(labels(w), counted(2, "20.00"));
    const QString monthStart = QDate(now.year(), now.month(), 1).toString(kDay);
    QVERIFY(label(w, "LabWhere").contains(monthStart));

    // Each step triggers a menu item, then checks the count, the total, the grid's row count and
    // whether the where label names the month. With all four rows shown, the figures are 4 and
    // 40.00.
    const struct { const char* item; int count; const char* total; bool mentionsMonth; } steps[] = {
        {"L1", 2, "20.00", true}, {"Q1", 4, "40.00", false}, {"D1", 2, "20.00", true}};
    for (const auto& s : steps) {
        trigger(w, s.item);
        QCOMPARE(labels(w), counted(s.count, s.total));
        QCOMPARE(w->model()->rowCount(), s.count);
        QCOMPARE(label(w, "LabWhere").contains(monthStart), s.mentionsMonth);
    }
    QCOMPARE(child<QMenu>(w, QStringLiteral("PopupMenu1"))->actions().size(), 5);

    // A title click sorts the rows shown; the remark column keeps its width.
    trigger(w, "Q1");
    auto* grid = child<QTableView>(w, QStringLiteral("DBGrid1"));
    const int date = w->model()->columnOf(QStringLiteral("日期"));
    QHeaderView* header = grid->horizontalHeader();
    // The click lands 5 pixels inside the title of the date column.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(date) + 5, 5));
    QCOMPARE(w->model()->sortColumn(), date);
    // After the click the date column sorts ascending, so the year-old row comes first.
    QCOMPARE(w->model()->value(0, QStringLiteral("日期")).toString(), now.addYears(-1).toString(kDay));
    QCOMPARE(grid->columnWidth(w->model()->columnOf(QStringLiteral("备注"))), 405);
}

// Each row gives the caption and the check-box texts, in order, of that kind's filter dialog. The
// padding spaces in the remark label are part of its text.
void EntryWindowTest::filterDialogs_data()
{
    QTest::addColumn<EntryKind>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("income") << EntryKind::Income << "收入查询"
                            << QStringList{"收入日期", "收入类别", "账户名称", "家庭成员", "备        注"};
    QTest::newRow("expense") << EntryKind::Expense << "支出查询"
                             << QStringList{"支出日期", "支出类别", "账户名称", "家庭成员", "备        注"};
    QTest::newRow("transfer") << EntryKind::Transfer << "帐户转账查询"
                              << QStringList{"转账日期", "家庭成员", "备        注"};
}

void EntryWindowTest::filterDialogs()
{
    QFETCH(EntryKind, kind);
    QFETCH(QString, caption);
    QFETCH(QStringList, boxes);
    Program p;
    const QString longAgo = QDate::currentDate().addMonths(-3).toString(kDay);
    // Two rows are booked today, for 妈妈 and 爸爸, and one three months ago for 妈妈, each of 5: 3 rows
    // and 15.00.
    for (const auto& [day, member] : {std::pair{today(), "妈妈"}, {today(), "爸爸"}, {longAgo, "妈妈"}})
        p.book(kind, {day, kind == EntryKind::Income ? QStringLiteral("工资") : QStringLiteral("食品"), QStringLiteral("5"),
                      QStringLiteral("现金"), QStringLiteral("银行卡"), QString::fromUtf8(member), QString()});
    EntryWindow* w = p.open(kind);
    QVERIFY(w);
    QCOMPARE(labels(w), counted(3, "15.00"));

    // 退出 leaves the list as it was.
    QStringList shownBoxes, ticked;
    QString title, name;
    {
        // The handler records the dialog's title, object name and check boxes, then closes it with
        // Button2.
        ModalWatcher watcher([&](QDialog* d) {
            title = d->windowTitle();
            name = d->objectName();
            for (QCheckBox* b : d->findChildren<QCheckBox*>()) {
                shownBoxes << b->text();
                if (b->isChecked())
                    ticked << b->text();
            }
            child<QPushButton>(d, QStringLiteral("Button2"))->click();
        });
        // The click returns only once the dialog is closed; the watcher ends with its block.
        click(w, "ButQuery");
    }
    QCOMPARE(title, caption);
    QCOMPARE(name, QLatin1String(entryKindInfo(kind).filterClass));
    QCOMPARE(shownBoxes, boxes);
    // Only the first box, the date, is ticked when the dialog opens.
    QCOMPARE(ticked, QStringList{boxes.first()});
    QCOMPARE(labels(w), counted(3, "15.00"));

    // The family member within the last month: choosing it ticks its box.
    {
        ModalWatcher watcher([&](QDialog* d) {
            // The member picker is the second-to-last box: ComboBox3 for income and expense,
            // ComboBox1 for transfer. An editable picker gets "m" by type-ahead, and any other is
            // set by its text.
            QComboBox* member = child<QComboBox>(d, QStringLiteral("ComboBox%1").arg(boxes.size() - 2));
            if (member->isEditable())
                type(member->lineEdit(), QStringLiteral("m"));
            else
                member->setCurrentIndex(member->findText(QStringLiteral("妈妈")));
            // Button1 applies the filter.
            child<QPushButton>(d, QStringLiteral("Button1"))->click();
        });
        click(w, "ButQuery");
    }
    // With the date box still ticked, 妈妈's row from three months ago drops out: 1 row, 5.00.
    QCOMPARE(labels(w), counted(1, "5.00"));
    QVERIFY(label(w, "LabWhere").endsWith(QStringLiteral("FName='妈妈'")));
}

void EntryWindowTest::deleteAllAfterAFilter()
{
    Program p;
    const QString longAgo = QDate::currentDate().addMonths(-3).toString(kDay);
    // 100, 200, 300 and 50 are booked today and 70 three months ago: 5 rows, 720.00.
    const struct { QString day; const char* account; const char* amount; } seeds[] = {
        {today(), "现金", "100"}, {today(), "银行卡", "200"}, {today(), "银行卡", "300"}, {today(), "现金", "50"}, {longAgo, "银行卡", "70"}};
    for (const auto& s : seeds)
        p.book(EntryKind::Income, {s.day, QStringLiteral("工资"), QString::fromUtf8(s.amount), QString::fromUtf8(s.account),
                                   QString(), QStringLiteral("爸爸"), QString()});
    EntryWindow* w = p.open(EntryKind::Income);
    QVERIFY(w);
    QCOMPARE(labels(w), counted(5, "720.00"));

    // The last month's income of one account, the account picked by type-ahead.
    bool ticked = false;
    {
        ModalWatcher watcher([&](QDialog* d) {
            // "yh" fills in 银行卡 in the account picker, and that picker's box is expected to tick
            // itself.
            type(child<QComboBox>(d, QStringLiteral("ComboBox2"))->lineEdit(), QStringLiteral("yh"));
            ticked = child<QCheckBox>(d, QStringLiteral("CheckBox3"))->isChecked();
            child<QPushButton>(d, QStringLiteral("Button1"))->click();
        });
        click(w, "ButQuery");
    }
    QVERIFY(ticked);
    // Only today's 银行卡 rows remain, 200 and 300, for 500.00.
    QCOMPARE(labels(w), counted(2, "500.00"));
    QVERIFY(label(w, "LabWhere").contains(QStringLiteral("AName='银行卡'")));

    // No keeps everything; Yes deletes the listed rows only.
    const QString before = dumpDatabase(p.db());
    // With No, both the database and the labels must stay unchanged.
    p.messages.answer(false);
    trigger(w, "D2");
    QCOMPARE(dumpDatabase(p.db()), before);
    QCOMPARE(labels(w), counted(2, "500.00"));
    const qint64 mark = p.lastJournalId();
    p.messages.answer(true);
    trigger(w, "D2");
    QCOMPARE(p.messages.last().text, QStringLiteral("确认要删除吗？该删除将不可恢复！"));
    // In list order: newest first.
    QCOMPARE(p.journal(mark), (QStringList{QStringLiteral("银行卡 0/300 删除"), QStringLiteral("银行卡 0/200 删除")}));
    // The 70 from three months ago was outside the filter and stays; 现金 keeps its 100 plus 50.
    QCOMPARE(p.balance("银行卡"), QStringLiteral("70"));
    QCOMPARE(p.balance("现金"), QStringLiteral("150"));
    QCOMPARE(labels(w), counted(0, "0.00"));

    // An empty list asks nothing.
    const int asked = int(p.messages.shown.size());
    trigger(w, "D2");
    QCOMPARE(int(p.messages.shown.size()), asked);
    // The unfiltered list then holds 100, 50 and 70: 3 rows, 220.00.
    trigger(w, "Q1");
    QCOMPARE(labels(w), counted(3, "220.00"));
}

void EntryWindowTest::theListIsCountedOnce()
{
    Program p;
    for (const char* amount : {"100", "200", "300"})
        p.book(EntryKind::Income, {today(), QStringLiteral("工资"), QString::fromUtf8(amount), QStringLiteral("现金"), QString(),
                                   QStringLiteral("爸爸"), QString()});
    EntryWindow* w = p.open(EntryKind::Income);
    QVERIFY(w);
    // Every statement sent from here on is recorded, so reloading the list can be shown to count
    // the rows exactly once.
    StatementLog log(p.db());
    trigger(w, "Q1");
    // The count label and the grid share one count, read with the total.
    QCOMPARE(log.count(QStringLiteral("count(*)")), 1);
    QCOMPARE(labels(w), counted(3, "600.00"));
    // The grid shows the 3 rows, and the labels total them at 600.00.
    QCOMPARE(w->model()->rowCount(), 3);
}

void EntryWindowTest::alertsWhenShown()
{
    Program p;
    // Alert rows are written directly as book, kind, member, limit in hundredths, remark and
    // state.
    const QString sql = QStringLiteral("INSERT INTO UWarn(BName,theType,FName,WMoney,Remark,theState) VALUES(?,?,?,?,?,?)");
    // 爸爸 gets an expense alert at 100.00 with a padded remark, which the dialog is expected to
    // show trimmed.
    writeOnce(p.db(), sql, {kBook, QStringLiteral("支出"), QStringLiteral("爸爸"), 10000, QStringLiteral(" 少花点 "), QStringLiteral("启用")});
    // 妈妈 gets a zero limit: with nothing spent, 0.00 of 0.00 still shows.
    writeOnce(p.db(), sql, {kBook, QStringLiteral("支出"), QStringLiteral("妈妈"), 0, QStringLiteral("记得记账"), QStringLiteral("启用")});
    // A disabled income alert is added, which must never show.
    writeOnce(p.db(), sql, {kBook, QStringLiteral("收入"), QStringLiteral("爸爸"), 0, QStringLiteral("停用的"), QStringLiteral("停用")});
    // 100 of expenses for 爸爸 reaches his limit of 100.00.
    p.book(EntryKind::Expense, {today(), QStringLiteral("食品"), QStringLiteral("100"), QStringLiteral("现金"), QString(), QStringLiteral("爸爸"), QString()});

    QStringList seen;
    // Every dialog's title and three labels are recorded as one line, and the dialog is closed
    // only when its first button reads 知道了.
    ModalWatcher watcher([&](QDialog* d) {
        QStringList lines{d->windowTitle()};
        for (const char* l : {"Label1", "Label2", "Label3"})
            lines << child<QLabel>(d, QLatin1String(l))->text();
        seen << lines.join(u'|');
        QPushButton* ok = child<QPushButton>(d, QStringLiteral("Button1"));
        if (ok->text() == QStringLiteral("知道了"))
            ok->click();
    });
    QVERIFY(p.open(EntryKind::Expense));
    const QString month = QDate::currentDate().toString(QStringLiteral("yyyy-MM"));
    // Opening the expense window shows both enabled expense alerts, 爸爸's first and then 妈妈's.
    QTRY_COMPARE(seen.size(), 2);
    QCOMPARE(seen, (QStringList{
                       QStringLiteral("爸爸 %1 支出 提醒|爸爸：|每月提醒金额：100.00，本月记账金额：100.00。|少花点").arg(month),
                       QStringLiteral("妈妈 %1 支出 提醒|妈妈：|每月提醒金额：0.00，本月记账金额：0.00。|记得记账").arg(month)}));

    // The income window has only a disabled alert: once the alerts have been
    // looked up (after the window appeared), nothing has shown.
    StatementLog log(p.db());
    QVERIFY(p.open(EntryKind::Income));
    // The test waits for the alert lookup rather than a fixed time, so "nothing shown" is checked
    // only after the window had its chance.
    QTRY_VERIFY(log.count(QStringLiteral("FROM UWarn")) > 0);
    QCOMPARE(seen.size(), 2);
    QVERIFY(!QApplication::activeModalWidget());

    // A save that crosses a limit shows that alert at once, and only then.
    writeOnce(p.db(), sql, {kBook, QStringLiteral("收入"), QStringLiteral("妈妈"), 800000, QStringLiteral("存起来"), QStringLiteral("启用")});
    const int lookedUp = log.count(QStringLiteral("FROM UWarn"));
    EntryWindow* w = p.open(EntryKind::Income);
    QVERIFY(w);
    QTRY_VERIFY(log.count(QStringLiteral("FROM UWarn")) > lookedUp);
    QCOMPARE(seen.size(), 2);
    // 3000 leaves 妈妈 below 8000; 5000 brings her to 8000, which shows the alert; 1 more, at 8001,
    // shows nothing new.
    for (const char* amount : {"3000", "5000", "1"}) {
        click(w, "ButNew");
        // The member is set directly to 妈妈, without type-ahead.
        box(w, "ComboBox3")->setEditText(QStringLiteral("妈妈"));
        type(edit(w, "DBMoney"), QString::fromLatin1(amount));
        click(w, "ButSave");
        QCOMPARE(w->state(), RecordWindow::State::Browse);
    }
    QCOMPARE(seen.size(), 3);
    QCOMPARE(seen.last(), QStringLiteral("妈妈 %1 收入 提醒|妈妈：|每月提醒金额：8,000.00，本月记账金额：8,000.00。|存起来").arg(month));

    // Browsing shows the amount as money; editing starts from the plain figure.
    QVERIFY(w->selectId(p.scalar(QStringLiteral("SELECT ID FROM InTable WHERE IMoney=500000")).toLongLong()));
    QCOMPARE(edit(w, "DBMoney")->text(), QStringLiteral("5,000.00"));
    click(w, "ButMed");
    // In edit state the amount has no thousands separator.
    QCOMPARE(edit(w, "DBMoney")->text(), QStringLiteral("5000.00"));
    click(w, "ButCan");
    QCOMPARE(edit(w, "DBMoney")->text(), QStringLiteral("5,000.00"));
}

void EntryWindowTest::expenseMonthlyLimit()
{
    Program p;
    // 食品 gets a monthly limit of 500.00, stored as 50000.
    writeOnce(p.db(), QStringLiteral("UPDATE OutD SET theMC=50000 WHERE OName='食品'"));
    // 400 is already spent on 食品 this month.
    p.book(EntryKind::Expense, {today(), QStringLiteral("食品"), QStringLiteral("400"), QStringLiteral("现金"), QString(), QStringLiteral("爸爸"), QString()});
    EntryWindow* w = p.open(EntryKind::Expense);
    QVERIFY(w);
    const QString warning = QDate::currentDate().toString(QStringLiteral("yyyy-MM")) + QStringLiteral(" 食品 已超月上限！");
    // Up to the limit nothing is said; past it, after each new expense.
    const struct { const char* amount; bool warned; } steps[] = {{"100", false}, {"0.01", true}, {"3", true}};
    for (const auto& s : steps) {
        // Messages are cleared at each step, so only that save's messages are compared.
        p.messages.clear();
        click(w, "ButNew");
        type(edit(w, "DBMoney"), QString::fromUtf8(s.amount));
        click(w, "ButSave");
        QCOMPARE(w->state(), RecordWindow::State::Browse);
        QCOMPARE(p.messages.texts(), s.warned ? QStringList{warning} : QStringList());
        if (s.warned) {
            QCOMPARE(p.messages.last().caption, QString());
            QCOMPARE(p.messages.last().icon, MessageService::Icon::None);
        }
    }
    // All four expenses came out of 现金: 400 + 100 + 0.01 + 3.
    QCOMPARE(p.balance("现金"), QStringLiteral("-503.01"));
    // An edit is never checked.
    p.messages.clear();
    click(w, "ButMed");
    typeInto(edit(w, "DBMoney"), QStringLiteral("30"));
    click(w, "ButSaveEdit");
    QVERIFY(p.messages.texts().isEmpty());
}

// With widgets in use, QTEST_MAIN sets up a QApplication and runs every slot of the test class.
QTEST_MAIN(EntryWindowTest)
#include "entry_window_wtest.moc"
