// Budgets through the program's own windows, offscreen: a newcomer sets
// budgets in 预算设置, books past 80% and 100% in the expense window and is
// told each once; bad input and a change by another program lose nothing;
// the dashboard's block and 预算执行表 show the sums plain SQL gives.

#include "app/dashboard_widget.h"
#include "bookkeeping/entry_service.h"
#include "bookkeeping/entry_window.h"
#include "budgets/budget_report_window.h"
#include "budgets/budget_window.h"
#include "reports/sheet_xlsx_contents.h"
#include "support/window_helpers.h"
#include "ui/record_window.h"

#include <QCheckBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

namespace {

// Book name shared by the Program fixture and the BName filter in spentThisMonth; the plain SQL
// sums only match if both use this same book.
const QString kBook = QStringLiteral("家庭账簿");

// Converts UTF-8 literals so the Chinese names compare equal to the QString values read back from
// windows and the database.
QString S(const char* s) { return QString::fromUtf8(s); }

// Program window with one book holding two members, one account, four expense categories and one
// income category. It starts on that book with 爸爸, 现金 and 餐饮 as defaults, so a new expense row
// needs only an amount typed.
struct Program : ProgramWindow {
    Program()
    {
        addBook(kBook, [](TfrmDM& dm) {
            for (const char* m : {"爸爸", "妈妈"})
                dm.NewFamily(S(m));
            dm.NewAccount(S("现金"), S("爸爸"));
            for (const char* c : {"餐饮", "交通", "购物", "水电"})
                dm.mySaveNew(NameList::Expense, S(c));
            dm.mySaveNew(NameList::Income, S("工资"));
        });
        // These defaults fill every new booking in the expense window; the threshold steps below
        // rely on 餐饮 being preselected.
        startOn(kBook, [](ProgramState& s) {
            s.DefaultFamilyMember = S("爸爸");
            s.DefaultAccount = S("现金");
            s.DefaultExpenseCategory = S("餐饮");
        });
    }
    // Reads the first column of the first row as a 64-bit integer; it serves for IDs and counts as
    // well as money.
    qint64 cents(const QString& sql, const QVariantList& params = {}) { return db().scalar(sql, params).toLongLong(); }
};

// The month's expense of a category by plain SQL.
qint64 spentThisMonth(Database& db, const QString& category)
{
    // Today's month is used because the windows book on the current date. The range is half-open:
    // for any day in March it is 03-01 ≤ ODate < 04-01, so the last day counts and the next
    // month's first does not. coalesce turns a month with no rows into 0 instead of NULL.
    const QDate d = QDate::currentDate();
    return db.scalar(QStringLiteral("SELECT coalesce(sum(OMoney),0) FROM OutTable WHERE BName=? AND OName=? AND ODate>=? AND ODate<?"),
                     {kBook, category, QDate(d.year(), d.month(), 1).toString(Qt::ISODate),
                      QDate(d.year(), d.month(), 1).addMonths(1).toString(Qt::ISODate)})
        .toLongLong();
}

// Collects the display text of every column in one grid row; callers join the cells with '|' to
// compare whole rows at once.
QStringList gridRow(QTableView* view, int row)
{
    QStringList cells;
    for (int c = 0; c < view->model()->columnCount(); ++c)
        cells << view->model()->index(row, c).data().toString();
    return cells;
}

} // namespace

class BudgetWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Keeps the application running when a test closes its last visible window, such as the budget
    // window before the expense window opens.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void aNewcomerSetsBudgetsAndHearsOfEachThresholdOnce();
    void badInputADeletedCategoryAndAnotherProgramLoseNothing();
    void theDashboardBlockAndTheReportAgreeWithPlainSql();
    void deletingACategorySaysItsBudgetsGoWithIt();
};

void BudgetWindowTest::aNewcomerSetsBudgetsAndHearsOfEachThresholdOnce()
{
    Program p;
    auto* w = qobject_cast<BudgetWindow*>(p.open("ActBudget", "TfrmBudget"));
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), S("预算设置"));
    QCOMPARE(w->currentKind(), EntryKind::Expense);
    // Three categories, typed as into a booking's amount field.
    typeInto(w->amountField(S("餐饮")), QStringLiteral("600"));
    typeInto(w->amountField(S("交通")), QStringLiteral("200.5"));
    typeInto(w->amountField(S("购物")), QStringLiteral("1000"));
    // Sum of the three typed amounts: 600 + 200.5 + 1000 = 1,800.50. Nothing is spent yet, so the
    // remainder equals the budget.
    QCOMPARE(label(w, "LabTotal"), S("预算合计：1,800.50    已用合计：0.00    剩余：1,800.50"));
    click(w, "ButSave");
    QVERIFY(p.messages.texts().isEmpty());
    QVERIFY(!w->hasChanges());
    // 180050 cents is the same 1,800.50, written as three household rows that hold for every
    // month.
    QCOMPARE(p.cents(QStringLiteral("SELECT sum(BMoney) FROM Budget WHERE BName=? AND EveryMonth=1 AND FName=''"), {kBook}), 180050);
    // After saving, the field is reloaded and shows two decimals.
    QCOMPARE(w->amountField(S("交通"))->text(), QStringLiteral("200.50"));
    w->close();

    auto* e = qobject_cast<EntryWindow*>(p.open("ActExpense", "TfrmOutTable"));
    QVERIFY(e);
    QStatusBar* bar = p.main->statusBar();
    // Amounts add up across steps, and the shown share is rounded down. 480/600 reaches 80% and
    // warns. 540 gives 90%, inside the same band, so no warning. 610/600 = 101.67% shows 101% and
    // warns once for going over. 611 stays silent.
    const struct { const char* amount; const char* status; const char* message; } steps[] = {
        {"300", "餐饮：本月已用 300.00 / 600.00（50%）", nullptr},
        {"180", "餐饮：本月已用 480.00 / 600.00（80%）", "餐饮：本月已用 480.00 / 600.00（80%），已用到预算的 80%。"},
        {"60", "餐饮：本月已用 540.00 / 600.00（90%）", nullptr},
        {"70", "餐饮：本月已用 610.00 / 600.00（101%）", "餐饮：本月已用 610.00 / 600.00（101%），已超出本月预算！"},
        {"1", "餐饮：本月已用 611.00 / 600.00（101%）", nullptr},
    };
    for (const auto& s : steps) {
        p.messages.clear();
        click(e, "ButNew");
        type(child<QLineEdit>(e, QStringLiteral("DBMoney")), QString::fromLatin1(s.amount));
        click(e, "ButSave");
        // Browse state after ButSave means the booking was stored and not refused.
        QCOMPARE(e->state(), RecordWindow::State::Browse);
        QCOMPARE(bar->currentMessage(), S(s.status));
        // The status figure must equal the plain SQL sum, not only the expected text.
        QVERIFY(bar->currentMessage().contains(Money::fromCents(spentThisMonth(p.db(), S("餐饮"))).toDisplay()));
        if (s.message) {
            QCOMPARE(p.messages.texts(), QStringList{S(s.message)});
            QCOMPARE(p.messages.last().caption, S("预算提醒"));
        } else {
            QCOMPARE(p.messages.texts(), QStringList());
        }
    }
    // An expense of a category without a budget says nothing.
    p.messages.clear();
    // Clearing first makes the empty status below prove that this save wrote nothing, rather than
    // showing an old message.
    bar->clearMessage();
    click(e, "ButNew");
    child<QComboBox>(e, QStringLiteral("ComboBox1"))->setEditText(S("水电"));
    type(child<QLineEdit>(e, QStringLiteral("DBMoney")), QStringLiteral("999"));
    click(e, "ButSave");
    QCOMPARE(bar->currentMessage(), QString());
    QCOMPARE(p.messages.texts(), QStringList());
}

void BudgetWindowTest::badInputADeletedCategoryAndAnotherProgramLoseNothing()
{
    // Bare fixture with only one extra member and two categories. It starts with no budgets, so
    // the dump taken below holds no budget rows.
    WindowFixture f;
    {
        Transaction tx(f.db());
        f.t.dm().NewFamily(S("妈妈"));
        for (const char* c : {"餐饮", "交通"})
            f.t.dm().mySaveNew(NameList::Expense, S(c));
        tx.commit();
    }
    BudgetWindow w(f.ctx);
    // Every refused save below must leave this dump unchanged.
    const QString empty = f.t.dump();
    const struct { const char* typed; const char* message; } bad[] = {
        {"-5", "“餐饮”的预算金额 不能小于零！"},
        {"1234567890123", "“餐饮”的预算金额格式错误！请重新录入！"},
        {"1,200", "“餐饮”的预算金额格式错误！请重新录入！请只输入数字和小数点！"},
    };
    for (const auto& b : bad) {
        f.messages.clear();
        // A valid 交通 amount goes into the same save; it must not be written when 餐饮 is refused.
        typeInto(w.amountField(S("交通")), QStringLiteral("100"));
        typeInto(w.amountField(S("餐饮")), S(b.typed));
        press(&w, "ButSave");
        QCOMPARE(f.messages.texts(), QStringList{S(b.message)});
        QCOMPARE(f.t.dump(), empty);
        // What was typed stays for mending.
        QCOMPARE(w.amountField(S("餐饮"))->text(), S(b.typed));
        QVERIFY(w.hasChanges());
    }

    // A member's own budget, and the budgets of the household untouched.
    typeInto(w.amountField(S("餐饮")), QString());
    typeInto(w.amountField(S("交通")), QString());
    choose(&w, "MemberBox", S("妈妈"));
    typeInto(w.amountField(S("餐饮")), QStringLiteral("300"));
    w.carryBox(S("餐饮"))->setChecked(true);
    f.messages.clear();
    press(&w, "ButSave");
    QCOMPARE(f.messages.texts(), QStringList());
    // scalar reads only the first row. Its value is 300 stored as 30000 cents, with the carry box
    // stored as 1.
    QCOMPARE(f.scalar(QStringLiteral("SELECT FName || ' ' || BMoney || ' ' || Carry FROM Budget")).toString(), S("妈妈 30000 1"));

    // The category is deleted by another window while this one shows it.
    choose(&w, "MemberBox", householdCaption());
    typeInto(w.amountField(S("交通")), QStringLiteral("150"));
    // The category is deleted directly in the database, behind the window's back.
    writeOnce(f.db(), QStringLiteral("DELETE FROM OutD WHERE OName=?"), {S("交通")});
    const QString before = f.t.dump();
    f.messages.clear();
    press(&w, "ButSave");
    QCOMPARE(f.messages.texts(), QStringList{S("支出类别“交通”已被删除，预算没有保存。")});
    QCOMPARE(f.t.dump(), before);
    // After the refusal, the window reloads, and the deleted category no longer has a field.
    QVERIFY(!w.amountField(S("交通")));   // shown as it is now

    // Another program sets the same budget after this window read it.
    typeInto(w.amountField(S("餐饮")), QStringLiteral("500"));
    {
        // A second connection on the same file with its own state and data module stands for
        // another program. It reads 餐饮 and saves 450 after this window has read its lines.
        Database other(f.t.path());
        ProgramState state = f.t.state();
        TfrmDM dm(other, state);
        BudgetService theirs(dm);
        const std::vector<BudgetLine> lines = theirs.lines(EntryKind::Expense, {}, QDate::currentDate());
        const auto it = std::find_if(lines.begin(), lines.end(), [](const BudgetLine& l) { return l.category == S("餐饮"); });
        QVERIFY(it != lines.end());
        QVERIFY(!theirs.save(EntryKind::Expense, {}, QDate::currentDate(), {{S("餐饮"), QStringLiteral("450"), true, false, *it}}));
    }
    f.messages.clear();
    press(&w, "ButSave");
    QCOMPARE(f.messages.texts(), QStringList{S("“餐饮”的预算刚被其他程序改为 450.00，您的修改没有保存。请看过新的预算后再改。")});
    // The other program's 45000 stays, and the 500 typed here is not written.
    QCOMPARE(f.scalar(QStringLiteral("SELECT BMoney FROM Budget WHERE FName=''")).toLongLong(), 45000);
    QCOMPARE(w.amountField(S("餐饮"))->text(), QStringLiteral("450.00"));
}

void BudgetWindowTest::theDashboardBlockAndTheReportAgreeWithPlainSql()
{
    Program p;
    BudgetService budgets(*p.ctx().dm);
    const QDate today = QDate::currentDate();
    // Each save passes the line it has just read, as the window does, so none of them counts as a
    // conflicting change.
    for (const auto& [category, amount] : {std::pair{"餐饮", "600"}, std::pair{"交通", "100"}, std::pair{"购物", "1000"}}) {
        const std::vector<BudgetLine> lines = budgets.lines(EntryKind::Expense, {}, today);
        const auto it = std::find_if(lines.begin(), lines.end(), [&](const BudgetLine& l) { return l.category == S(category); });
        QVERIFY(!budgets.save(EntryKind::Expense, {}, today, {{S(category), S(amount), true, false, *it}}));
    }
    EntryService expense(*p.ctx().dm, EntryKind::Expense);
    const QString day = today.toString(Qt::ISODate);
    // All bookings fall on today. 餐饮 nets 350.5 − 20 = 330.5; 水电 has spending but no budget.
    for (const auto& [category, amount] : {std::pair{"餐饮", "350.5"}, std::pair{"交通", "130"}, std::pair{"购物", "820"},
                                           std::pair{"水电", "77"}, std::pair{"餐饮", "-20"}})
        QVERIFY(!expense.add({day, S(category), S(amount), S("现金"), {}, S("妈妈"), {}}));
    auto* block = child<DashboardBudgetBlock>(p.main.get(), QStringLiteral("BudgetBlock"));
    // Only the budgeted categories count towards the block's spent figure, so 水电's 77 is left out.
    const qint64 spent = spentThisMonth(p.db(), S("餐饮")) + spentThisMonth(p.db(), S("交通")) + spentThisMonth(p.db(), S("购物"));
    // QTRY_COMPARE retries while events are processed, giving the block time to refresh after the
    // bookings. The shares are 130/100 = 130%, 820/1000 = 82% and 330.5/600 = 55.08% shown as 55%,
    // listed highest first.
    QTRY_COMPARE(block->lines(), (QStringList{S("本月预算"),
                                          S("预算 1,700.00  已用 %1  剩余 %2")
                                              .arg(Money::fromCents(spent).toDisplay(), Money::fromCents(170000 - spent).toDisplay()),
                                          S("交通 130%"), S("购物 82%"), S("餐饮 55%")}));
    // The four cases mark the colour bands. 130% gets one colour. 82% and exactly 100% share a
    // second. 7999 of 10000, just under 80%, gets a third.
    QCOMPARE(DashboardBudgetBlock::barColour(MoneyTotal(Money::fromCents(13000)), MoneyTotal(Money::fromCents(10000))), QColor(0xe5, 0x39, 0x35));
    QCOMPARE(DashboardBudgetBlock::barColour(MoneyTotal(Money::fromCents(8200)), MoneyTotal(Money::fromCents(10000))), QColor(0xfb, 0x8c, 0x00));
    QCOMPARE(DashboardBudgetBlock::barColour(MoneyTotal(Money::fromCents(10000)), MoneyTotal(Money::fromCents(10000))), QColor(0xfb, 0x8c, 0x00));
    QCOMPARE(DashboardBudgetBlock::barColour(MoneyTotal(Money::fromCents(7999)), MoneyTotal(Money::fromCents(10000))), QColor(0x43, 0xa0, 0x47));

    // A click on the block opens the month's report.
    QTest::mouseClick(block, Qt::LeftButton);
    auto* r = qobject_cast<BudgetReportWindow*>(p.main->workingWindows().window(QStringLiteral("TfrmBudget_R")));
    QVERIFY(r);
    auto* grid = child<QTableView>(r, QStringLiteral("DBGrid1"));
    // Three budgeted categories plus 水电, which has spending without a budget.
    QCOMPARE(grid->model()->rowCount(), 4);
    const QString month = today.toString(QStringLiteral("yyyy-MM"));
    QStringList rows;
    for (int i = 0; i < grid->model()->rowCount(); ++i)
        rows << gridRow(grid, i).join(u'|');
    // Builds the expected row text. The share cell is empty when the budget is zero, as for 水电.
    auto row = [&](const char* category, qint64 budget) {
        const qint64 actual = spentThisMonth(p.db(), S(category));
        return QStringList{month, S(category), householdCaption(), Money::fromCents(budget).toDisplay(),
                           Money::fromCents(actual).toDisplay(), Money::fromCents(budget - actual).toDisplay(),
                           budget ? usedShareText(MoneyTotal(Money::fromCents(actual)), MoneyTotal(Money::fromCents(budget))) : QString()}
            .join(u'|');
    };
    // Categories in GBK (pinyin) order: 餐饮 canyin, 交通 jiaotong, 水电 shuidian, 购物 gouwu -> c, g, j, s.
    QCOMPARE(rows, (QStringList{row("餐饮", 60000), row("购物", 100000), row("交通", 10000), row("水电", 0)}));

    // Exported as the other reports are, read back from the workbook's own XML.
    const QString file = p.dir.filePath(QStringLiteral("budget.xlsx"));
    // Supplies this path to the save dialog that the export button opens.
    p.messages.answerSave(file);
    click(r, "BitBtn2");
    const std::optional<InspectedSheet> sheet = inspectXlsx(file);
    QVERIFY(sheet);
    // Row 3 holds the first category, 餐饮. Its budget cell must be a real number with two-decimal
    // formatting, not text.
    QCOMPARE(sheet->text(QStringLiteral("C3")), S("餐饮"));
    QVERIFY(sheet->isNumber(QStringLiteral("E3")));
    QCOMPARE(sheet->text(QStringLiteral("E3")), QStringLiteral("600"));
    QCOMPARE(sheet->text(QStringLiteral("F3")), Money::fromCents(spentThisMonth(p.db(), S("餐饮"))).toPlain());
    QCOMPARE(sheet->style(QStringLiteral("E3")).numberFormat, QStringLiteral("#,##0.00"));
    QCOMPARE(sheet->style(QStringLiteral("H3")).numberFormat, QStringLiteral("0.00%"));
    QCOMPARE(sheet->text(QStringLiteral("B3")), month);
}

void BudgetWindowTest::deletingACategorySaysItsBudgetsGoWithIt()
{
    Program p;
    BudgetService budgets(*p.ctx().dm);
    const QDate today = QDate::currentDate();
    // Sets 100 for 餐饮 for the household and for 妈妈, giving the two budget rows the delete message
    // counts.
    for (const QString& member : {QString(), S("妈妈")}) {
        const std::vector<BudgetLine> lines = budgets.lines(EntryKind::Expense, member, today);
        QVERIFY(!budgets.save(EntryKind::Expense, member, today, {{S("餐饮"), QStringLiteral("100"), true, false, lines.front()}}));
    }
    auto* w = qobject_cast<RecordWindow*>(p.open("ActExpenseTypes", "TfrmOut_Manage"));
    QVERIFY(w);
    // Said no first: nothing goes.
    for (bool yes : {false, true}) {
        QVERIFY(w->selectId(p.cents(QStringLiteral("SELECT ID FROM OutD WHERE OName=?"), {S("餐饮")})));
        p.messages.clear();
        p.messages.answer(yes);
        click(w, "ButDel");
        QCOMPARE(p.messages.texts(), QStringList{S("确认要删除吗？该删除将不可恢复！\n“餐饮”设有 2 条预算，将一并删除。")});
        QCOMPARE(p.cents(QStringLiteral("SELECT count(*) FROM Budget")), yes ? 0 : 2);
    }
    // A category without budgets is asked about as before.
    QVERIFY(w->selectId(p.cents(QStringLiteral("SELECT ID FROM OutD WHERE OName=?"), {S("交通")})));
    p.messages.clear();
    p.messages.answer(false);
    click(w, "ButDel");
    QCOMPARE(p.messages.texts(), QStringList{S("确认要删除吗？该删除将不可恢复！")});
}

QTEST_MAIN(BudgetWindowTest)
#include "budget_window_wtest.moc"
