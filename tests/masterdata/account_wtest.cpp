// The accounts window driven by clicks: opening an account with its balance,
// the refusals in their order, adjusting the balance up and down, changing
// the account, deleting only at zero, and the title-click sort.

#include "support/window_helpers.h"

#include "masterdata/account_window.h"

#include <QAction>
#include <QBrush>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>

namespace {

// A name findText cannot find gives -1 and clears the box, which the QCOMPARE then reports; a
// failing check returns from this helper only, and the test goes on.
void pick(const QObject* parent, const char* box, const QString& item)
{
    auto* b = child<QComboBox>(parent, box);
    QVERIFY2(b, box);
    b->setCurrentIndex(b->findText(item));
    QCOMPARE(b->currentText(), item);
}

QString journal(WindowFixture& f, const QString& account)
{
    // Lists the account's UList rows in ID order as type, in/out and amount, joined by ", ";
    // amounts are in hundredths, so a balance of -500 reads -50000.
    return f.scalar(QStringLiteral("SELECT group_concat(theType||' '||theIn||'/'||theOut||' '||AMoney, ', ')"
                                   " FROM (SELECT * FROM UList WHERE AName=? ORDER BY ID)"),
                    {account}).toString();
}

// Adjusts the current account through its dialog, typing each text in turn.
QStringList adjust(WindowFixture& f, AccountWindow& w, const QStringList& typed, QString* shownBalance = nullptr)
{
    // One entry per typed text, holding the last message shown after that attempt.
    QStringList said;
    bool missed = false;
    // The handler is registered before the action below opens the dialog; if no dialog appears,
    // missed is set and reported as <no dialog>.
    onDialog(QStringLiteral("TfrmA_TZ"), [&](QDialog* d) {
        if (shownBalance)
            *shownBalance = text(d, "EditMoney");
        QVERIFY(!child<QGroupBox>(d, "GroupBox1")->isEnabled());
        for (const QString& t : typed) {
            auto* actual = child<QLineEdit>(d, "EditActual");
            // Clearing first means each attempt starts from an empty field and not from the
            // previous text.
            actual->clear();
            QTest::keyClicks(actual, t);
            QCOMPARE(actual->text(), t);   // nothing dropped or cut while typing
            press(d, "BitBtn1");
            said << f.messages.last().text;
        }
        // If the last attempt was refused the dialog is still open, and rejecting it lets the
        // triggered action return.
        if (d->isVisible())
            d->reject();
    }, &missed);
    w.findChild<QAction*>(QStringLiteral("T1"))->trigger();
    if (missed)
        said << QStringLiteral("<no dialog>");
    return said;
}

} // namespace

class AccountWindowTest : public QObject {
    Q_OBJECT
private slots:
    void accountFromOpeningToDeletion();
};

void AccountWindowTest::accountFromOpeningToDeletion()
{
    WindowFixture f;
    // Fixes today's date, which the journal stores as the opening date of the new account.
    f.t.state().TodayText = QStringLiteral("2026-05-06");
    { Transaction tx_(f.t.dm().db()); f.t.dm().NewFamily(QStringLiteral("爸爸")); tx_.commit(); }
    { Transaction tx_(f.t.dm().db()); f.t.dm().NewFamily(QStringLiteral("妈妈")); tx_.commit(); }
    { Transaction tx_(f.t.dm().db()); f.t.dm().NewAccount(QStringLiteral("现金"), QStringLiteral("爸爸")); tx_.commit(); }
    AccountWindow w(f.ctx);
    w.show();
    QVERIFY(!w.findChild<QWidget*>(QStringLiteral("ButMed")));
    QStringList items;
    for (QAction* a : w.popupMenu()->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    // Separators appear as "-", so the check covers order and grouping as well as each text.
    QCOMPARE(items.join(u'|'), QStringLiteral("查看流动日志 &V|-|启用 &S|停用 &E|-|修改拼音码 &P|修改记账次数 &A|-|调整账户余额 &T|修改账户 &M"));

    // New: each missing or bad field is refused in order and gets the focus.
    press(&w, "ButNew");
    QCOMPARE(focused(&w), QStringLiteral("ComType"));
    // Each row leaves one field bad, in the order the window checks them: type, member, name,
    // empty balance, balance format, and a name already taken by 现金.
    const struct { const char* type; const char* member; const char* name; const char* balance; const char* message; const char* focus; } refused[] = {
        {"", "妈妈", "信用卡", "-500", "请选择 账户分类！", "ComType"},
        {"信用卡", "", "信用卡", "-500", "请选择 家庭成员！", "ComFamily"},
        {"信用卡", "妈妈", "", "-500", "账户名称不能为空！请重新录入！", "EditName"},
        {"信用卡", "妈妈", "信用卡", "", "账户余额不能为空！请重新录入！", "EditMoney"},
        {"信用卡", "妈妈", "信用卡", "1-2", "账户余额格式错误！请重新录入！", "EditMoney"},
        {"信用卡", "妈妈", "现金", "-500", "账户名称添加重复！", "EditName"},
    };
    for (const auto& r : refused) {
        auto* typeBox = child<QComboBox>(&w, "ComType");
        auto* memberBox = child<QComboBox>(&w, "ComFamily");
        // For an empty text, findText returns -1 when no item matches, leaving the box with no
        // selection.
        typeBox->setCurrentIndex(typeBox->findText(QString::fromUtf8(r.type)));
        memberBox->setCurrentIndex(memberBox->findText(QString::fromUtf8(r.member)));
        type(&w, "EditName", QString::fromUtf8(r.name));
        type(&w, "EditMoney", QString::fromUtf8(r.balance));
        press(&w, "ButSave");
        QCOMPARE(f.messages.last().text, QString::fromUtf8(r.message));
        QCOMPARE(focused(&w), QLatin1String(r.focus));
    }
    // Still only 现金 exists, so no refused attempt saved anything.
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM SAccount")).toInt(), 1);
    pick(&w, "ComType", QStringLiteral("信用卡"));
    pick(&w, "ComFamily", QStringLiteral("妈妈"));
    type(&w, "EditName", QStringLiteral("信用卡"));
    type(&w, "EditMoney", QStringLiteral("-500"));
    type(&w, "EditRemark", QStringLiteral("透支"));
    press(&w, "ButSave");
    QVERIFY(!child(&w, "GroupBox1")->isEnabled());
    QCOMPARE(text(&w, "EditName"), QStringLiteral("信用卡"));
    QCOMPARE(text(&w, "EditMoney"), QStringLiteral("-500.00"));
    // Type, member, balance in hundredths (-50000), the pinyin code XYK and the state 启用.
    QCOMPARE(f.scalar(QStringLiteral("SELECT theType||FName||AMoney||thePY||theState FROM SAccount WHERE AName='信用卡'")).toString(),
             QStringLiteral("信用卡妈妈-50000XYK启用"));
    QCOMPARE(journal(f, QStringLiteral("信用卡")), QStringLiteral("开户 -50000/0 -50000"));
    QCOMPARE(f.scalar(QStringLiteral("SELECT theDate||Remark||theT||theE FROM UList WHERE AName='信用卡'")).toString(),
             QStringLiteral("2026-05-06透支SAccount新增"));

    // Adjusting: the same amount in another spelling is refused; up, then down.
    QString shown;
    // Empty text is refused, -500.00 equals the current balance, 1e3 is refused because only
    // digits and a point are allowed, and 100 is saved.
    QCOMPARE(adjust(f, w, {QString(), QStringLiteral("-500.00"), QStringLiteral("1e3"), QStringLiteral("100")}, &shown),
             QStringList({QStringLiteral("实际余额 不能为空！请重新录入！"), QStringLiteral("实际余额 不能等于 账户余额！请重新录入！"),
                          QStringLiteral("实际余额格式错误！请重新录入！请只输入数字和小数点！"), QStringLiteral("恭喜！恭喜！ 调整账户余额 保存成功！")}));
    QCOMPARE(shown, QStringLiteral("-500.00"));
    QCOMPARE(text(&w, "EditMoney"), QStringLiteral("100.00"));
    QCOMPARE(adjust(f, w, {QStringLiteral("0.01")}).last(), QStringLiteral("恭喜！恭喜！ 调整账户余额 保存成功！"));
    // From -500 to 100 books 60000 in with balance 10000; from 100 to 0.01 books 9999 out with
    // balance 1.
    QCOMPARE(journal(f, QStringLiteral("信用卡")), QStringLiteral("开户 -50000/0 -50000, 调账 60000/0 10000, 调账 0/9999 1"));
    // An eleven-digit balance is kept whole, not cut to the field's old ten characters.
    for (const QString& actual : {QStringLiteral("12345678901"), QStringLiteral("0.01")})
        QCOMPARE(adjust(f, w, {actual}).last(), QStringLiteral("恭喜！恭喜！ 调整账户余额 保存成功！"));
    // The last two rows of all of UList, 12345678901 and 0.01 in hundredths.
    QCOMPARE(f.scalar(QStringLiteral("SELECT group_concat(AMoney) FROM UList WHERE AName='信用卡' AND ID > (SELECT max(ID)-2 FROM UList)")).toString(),
             QStringLiteral("1234567890100,1"));

    // Deleting at 0.01 is refused before any question.
    const qsizetype before = f.messages.shown.size();
    press(&w, "ButDel");
    // Exactly one plain message and no question, so the refusal comes before any confirmation.
    QCOMPARE(f.messages.shown.size(), before + 1);
    QCOMPARE(f.messages.last().kind, ScriptedMessageService::Kind::Message);
    QCOMPARE(f.messages.last().text, QStringLiteral("账户余额不为零，不能删除；若要删除，请将该账户余额转账到其它账户后删除！"));

    // Changing the account: a rename onto another account is refused, otherwise its records follow.
    writeOnce(f.db(), QStringLiteral("INSERT INTO InTable(BName,IDate,IName,IMoney,AName,FName) VALUES('家庭账簿','2026-05-01','工资',100,'信用卡','妈妈')"));
    bool missed = false;
    onDialog(QStringLiteral("TfrmA_M"), [&](QDialog* d) {
        QCOMPARE(text(d, "EditName"), QStringLiteral("信用卡"));
        QCOMPARE(child<QComboBox>(d, "ComFamily")->currentText(), QStringLiteral("妈妈"));
        type(d, "EditName", QStringLiteral("现金"));
        press(d, "BitBtn1");
        QCOMPARE(f.messages.last().text, QStringLiteral("账户名称添加重复！"));
        type(d, "EditName", QStringLiteral("招行信用卡"));
        pick(d, "ComFamily", QStringLiteral("爸爸"));
        press(d, "BitBtn1");
        QCOMPARE(f.messages.last().text, QStringLiteral("账户修改 保存成功！"));
    }, &missed);
    w.findChild<QAction*>(QStringLiteral("M1"))->trigger();
    QVERIFY(!missed);
    QCOMPARE(text(&w, "EditName"), QStringLiteral("招行信用卡"));
    QCOMPARE(child<QComboBox>(&w, "ComFamily")->currentText(), QStringLiteral("爸爸"));
    QCOMPARE(f.scalar(QStringLiteral("SELECT AName FROM InTable")).toString(), QStringLiteral("招行信用卡"));
    // Five journal rows, the opening and four adjustments, all carry the new name.
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM UList WHERE AName='招行信用卡'")).toInt(), 5);

    // At zero the question comes, saying that the income keeps the name, and Yes deletes; the journal stays.
    adjust(f, w, {QStringLiteral("0")});
    // The answer is queued before the button press, so the question is answered Yes.
    f.messages.answer(true);
    press(&w, "ButDel");
    QCOMPARE(f.messages.last().kind, ScriptedMessageService::Kind::Question);
    // The count of one is the InTable income row, renamed earlier and kept after deletion.
    QCOMPARE(f.messages.last().text, QStringLiteral("“招行信用卡”有 1 条记账记录在用，删除后这些记录仍保留这个名称。\n"
                                                    "确认要删除吗？该删除将不可恢复！"));
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM SAccount WHERE AName='招行信用卡'")).toInt(), 0);
    // Six rows: the five before plus the adjustment to 0 made just above.
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM UList WHERE AName='招行信用卡'")).toInt(), 6);
    QCOMPARE(text(&w, "EditName"), QStringLiteral("现金"));

    // Two clicks on the balance title: ascending in red, then descending in blue.
    { Transaction tx_(f.t.dm().db()); f.t.dm().NewAccount(QStringLiteral("零钱"), QStringLiteral("爸爸")); tx_.commit(); }
    // 现金 now holds 700 while 零钱 is new, so an ascending sort puts 零钱 first.
    writeOnce(f.db(), QStringLiteral("UPDATE SAccount SET AMoney=700 WHERE AName='现金'"));
    w.Ref();
    QHeaderView* header = w.grid()->horizontalHeader();
    const int column = w.model()->columnOf(QStringLiteral("账户余额"));
    const struct { const char* first; QColor colour; } clicks[] = {{"零钱", Qt::red}, {"现金", Qt::blue}};
    for (const auto& c : clicks) {
        // Clicks 5 pixels into the balance section, halfway down the header.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
        QCOMPARE(w.model()->value(0, QStringLiteral("账户名称")).toString(), QString::fromUtf8(c.first));
        QCOMPARE(w.model()->headerData(column, Qt::Horizontal, Qt::ForegroundRole).value<QBrush>().color(), c.colour);
    }
}

QTEST_MAIN(AccountWindowTest)
#include "account_wtest.moc"
