// Plans, alerts, the reminder sound and notes inside the main window, on a
// real data file, by clicks: a new plan executed from 执行计划, the due-plans
// dialog, deletes in 查看计划, alert settings, the sound dialog, and a note
// written, found, exported and deleted.

#include "alerts/alert_settings_window.h"
#include "alerts/sound_dialog.h"
#include "import/spreadsheet_reader.h"
#include "notes/note_dialog.h"
#include "notes/note_query_window.h"
#include "plans/plan_list_window.h"
#include "plans/plan_new_dialog.h"
#include "reports/pdf_text.h"
#include "output/sheet_layouts.h"
#include "reports/sheet_xlsx_contents.h"
#include "ui/list_report.h"
#include "support/window_helpers.h"
#include "ui/query_table_model.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

namespace {

// Name of the only book the program is started on; exported sheet titles are checked to begin with
// it.
const QString kBook = QStringLiteral("家庭账簿");
// Today moved by offset days, as yyyy-MM-dd text, the form the plan and note rows store and are
// queried by. For example, day(-3) is three days ago, so the due dates stay relative to the day
// the test runs.
QString day(int offset) { return QDate::currentDate().addDays(offset).toString(QStringLiteral("yyyy-MM-dd")); }

// The program on a book with two members, two accounts, categories and a contact.
struct Program : ProgramWindow {
    // Seeds the book first and then starts the program on it with these defaults. The dialogs
    // below open on these defaults: 奖金 as the income category, 老王 as the contact, and 爸爸 as the
    // member.
    Program()
    {
        addBook(kBook, [](TfrmDM& dm) {
            // There are two members, so that choosing 妈妈 in alertSettings is a real change from
            // the default 爸爸.
            for (const char* m : {"爸爸", "妈妈"})
                dm.NewFamily(QString::fromUtf8(m));
            for (const char* a : {"现金", "银行卡"})
                dm.NewAccount(QString::fromUtf8(a), QStringLiteral("爸爸"));
            // There are two income categories, so that choosing 工资 in the plan dialog is a change
            // from the default 奖金.
            for (const char* c : {"工资", "奖金"})
                dm.mySaveNew(NameList::Income, QString::fromUtf8(c));
            dm.mySaveNew(NameList::Expense, QStringLiteral("食品"));
            dm.mySaveNew(NameList::Contact, QStringLiteral("老王"));
        });
        // These defaults are what the plan and note dialogs show before any click, as the first
        // comparisons in each test check.
        startOn(kBook, [](ProgramState& s) {
            s.DefaultFamilyMember = QStringLiteral("爸爸");
            s.DefaultAccount = QStringLiteral("现金");
            s.DefaultIncomeCategory = QStringLiteral("奖金");
            s.DefaultExpenseCategory = QStringLiteral("食品");
            s.DefaultContact = QStringLiteral("老王");
        });
    }

    // Runs a one-value query and reads the value as an integer. Every use here is a count(*) over
    // the program's data file.
    qint64 count(const QString& sql, const QVariantList& params = {}) { return db().scalar(sql, params).toLongLong(); }
};

} // namespace

class PlanNoteWindowsTest : public QObject {
    Q_OBJECT
private slots:
    // Keeps the application from quitting when a dialog closed by one test was the last window
    // open.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void newPlanThenExecute();
    void duePlansDialog();
    void viewDeletes();
    void alertSettings();
    void soundDialog();
    void noteByClicks();
    void printedNotesLeaveNoBlankPage();
};

// Drives the new-plan dialog through its kind switch, its amount checks and its repeat dates, then
// runs the stored plans from 执行计划.
void PlanNoteWindowsTest::newPlanThenExecute()
{
    Program p;
    {
        TfrmPlan_New dialog(p.ctx());
        dialog.show();
        // The dialog opens on the income kind, and its category combo shows the default income
        // category.
        QCOMPARE(label(&dialog, "LabName"), QStringLiteral("收入类别："));
        QCOMPARE(child<QComboBox>(&dialog, QStringLiteral("DBComName0"))->currentText(), QStringLiteral("奖金"));
        // Switching to RBKind2 relabels the name field as the creditor, and DBComName2 shows the
        // default contact.
        click(&dialog, "RBKind2");
        QCOMPARE(label(&dialog, "LabName"), QStringLiteral("债  权  人："));
        QCOMPARE(child<QComboBox>(&dialog, QStringLiteral("DBComName2"))->currentText(), QStringLiteral("老王"));
        click(&dialog, "RBKind0");
        choose(&dialog, "DBComName0", QStringLiteral("工资"));

        auto* amount = child<QLineEdit>(&dialog, QStringLiteral("EditMoney"));
        // "0." counts as no amount. The save refuses it, returns focus to the amount field and
        // clears the field.
        type(amount, QStringLiteral("0."));
        click(&dialog, "BitBtn1");
        QCOMPARE(p.messages.last().text, QStringLiteral("金额不能为空！请重新录入！"));
        QCOMPARE(dialog.focusWidget(), amount);
        QVERIFY(amount->text().isEmpty());
        type(amount, QStringLiteral("1x50"));   // every key is kept; the save refuses it
        QCOMPARE(amount->text(), QStringLiteral("1x50"));
        click(&dialog, "BitBtn1");
        QCOMPARE(p.messages.last().text, QStringLiteral("金额格式错误！请重新录入！请只输入数字和小数点！"));
        QCOMPARE(dialog.focusWidget(), amount);
        // The test stores 150 yuan; below, it is found as 15000 cents.
        typeInto(amount, QStringLiteral("150"));

        auto* start = child<QDateEdit>(&dialog, QStringLiteral("DateStart"));
        auto* end = child<QDateEdit>(&dialog, QStringLiteral("DateEnd"));
        // Each repeat choice resets the end date from the start date: 12 months for RBRepeat2 and
        // 1 month for RBRepeat0. The test then overrides both dates, to yesterday and tomorrow.
        click(&dialog, "RBRepeat2");
        QCOMPARE(end->date(), start->date().addMonths(12));
        click(&dialog, "RBRepeat0");
        QCOMPARE(end->date(), start->date().addMonths(1));
        start->setDate(QDate::currentDate().addDays(-1));
        end->setDate(QDate::currentDate().addDays(1));
        // With RBRepeat0 left chosen, yesterday to tomorrow yields three plan rows, as the count
        // below checks.
        click(&dialog, "BitBtn1");
        QCOMPARE(p.messages.last().text, QStringLiteral("计划保存成功！"));
        // A successful save closes the dialog as accepted.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    // Each stored row is an income plan for 工资, with 150 written as 15000 cents.
    QCOMPARE(p.count(QStringLiteral("SELECT count(*) FROM UPlan WHERE PType='收入' AND PName='工资' AND PMoney=15000")), 3);

    QWidget* w = p.open("ActPlanRun", "TfrmPlan_EX");
    QVERIFY(w);
    // Run stays disabled until a query has listed plans.
    QVERIFY(!child<QPushButton>(w, QStringLiteral("ButRun"))->isEnabled());
    click(w, "ButQuery");
    QCOMPARE(label(w, "LabCount"), QStringLiteral("笔数：3"));
    // Three plans of 150 each add up to 450.00.
    QCOMPARE(label(w, "LabSum"), QStringLiteral("合计金额：450.00"));
    // The next question asked is answered yes. That question is the confirmation that ButRun shows
    // before the success message.
    p.messages.answer(true);
    click(w, "ButRun");
    QCOMPARE(p.messages.shown[p.messages.shown.size() - 2].text, QStringLiteral("确认要执行全部计划吗？该执行将不可恢复！"));
    QCOMPARE(p.messages.last().text, QStringLiteral("计划执行成功！"));
    // The bar reaches 3, the number of listed plans, although only the two due plans are executed.
    QCOMPARE(child<QProgressBar>(w, QStringLiteral("ProgressBar1"))->value(), 3);
    // Yesterday's and today's are records; tomorrow's still waits and is listed.
    QCOMPARE(p.count(QStringLiteral("SELECT count(*) FROM InTable WHERE IMoney=15000")), 2);
    // Cash had no money in this book before, so two incomes of 150 leave 300.
    QCOMPARE(p.balance("现金"), QStringLiteral("300"));
    // Each executed plan adds one journal row marked 新增 that points at InTable.
    QCOMPARE(p.count(QStringLiteral("SELECT count(*) FROM UList WHERE theE='新增' AND theIn=15000 AND theT='InTable'")), 2);
    // After running, the list is requeried and shows only tomorrow's plan.
    QCOMPARE(label(w, "LabCount"), QStringLiteral("笔数：1"));
    QCOMPARE(p.count(QStringLiteral("SELECT count(*) FROM UPlan WHERE PState='否' AND PDate=?"), {day(1)}), 1);
}

// Three plans that fell due three days ago are inserted directly, and the due-plans dialog then
// executes all of them at once.
void PlanNoteWindowsTest::duePlansDialog()
{
    Program p;
    // The three inserts commit together. Amounts are in cents.
    Transaction tx(p.db());
    for (const auto& [type, name, cents] :
         {std::tuple{"收入", "工资", 10000}, std::tuple{"支出", "食品", 2500}, std::tuple{"债务", "老王", 50000}})
        p.db().run(QStringLiteral("INSERT INTO UPlan(BName,PType,PDate,PName,PMoney,AName,FName,PState) VALUES(?,?,?,?,?,'现金','爸爸','否')"),
                   {kBook, QString::fromUtf8(type), day(-3), QString::fromUtf8(name), cents});
    tx.commit();
    {
        TfrmPlan_Now dialog(p.ctx());
        dialog.show();
        // The dialog lists the due plans as soon as it is built and shown.
        QCOMPARE(label(&dialog, "LabCount"), QStringLiteral("笔数：3"));
        QCOMPARE(dialog.list()->model()->titles().value(3), QStringLiteral("计划名称"));
        p.messages.answer(true);
        click(&dialog, "ButRun");
        QCOMPARE(p.messages.last().text, QStringLiteral("计划执行成功！"));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    // Cash gets +100 income, −25 expense and +500 borrowed: 10000 − 2500 + 50000 = 57500 cents,
    // which reads 575.
    QCOMPARE(p.balance("现金"), QStringLiteral("575"));
    // The debt plan is a new debt owed to its contact, with nothing repaid.
    QCOMPARE(p.count(QStringLiteral("SELECT count(*) FROM Borrow WHERE BPro='老王' AND BMoney=50000 AND RMoney=0 AND BDate=?"), {day(-3)}), 1);
    // The journal row books the borrowed 500 as money coming in to the account.
    QCOMPARE(p.count(QStringLiteral("SELECT count(*) FROM UList WHERE theT='Borrow' AND theType='债务' AND theIn=50000")), 1);
    {
        // A fresh dialog, never shown, already finds nothing due, because executed plans are no
        // longer waiting. The sum label is then left without a number.
        TfrmPlan_Now dialog(p.ctx());
        QCOMPARE(label(&dialog, "LabCount"), QStringLiteral("笔数：0"));
        QCOMPARE(label(&dialog, "LabSum"), QStringLiteral("合计金额："));
    }
}

void PlanNoteWindowsTest::viewDeletes()
{
    Program p;
    Transaction tx(p.db());
    // Two expense plans and one income plan, each 100 cents, all due in five days.
    for (const char* type : {"支出", "支出", "收入"})
        p.db().run(QStringLiteral("INSERT INTO UPlan(BName,PType,PDate,PName,PMoney,AName,FName,PState) VALUES(?,?,?,'x',100,'现金','爸爸','否')"),
                   {kBook, QString::fromUtf8(type), day(5)});
    tx.commit();
    QWidget* w = p.open("ActPlanView", "TfrmPlan_V");
    QVERIFY(!child<QPushButton>(w, QStringLiteral("ButExcel"))->isEnabled());
    click(w, "RBKind1");   // choosing a kind runs the query
    QCOMPARE(label(w, "LabCount"), QStringLiteral("笔数：2"));
    QCOMPARE(child<QCheckBox>(w, QStringLiteral("CheckName"))->text(), QStringLiteral("支出类别"));
    // Records how many messages have been shown, so that the single-row delete can be shown to ask
    // nothing.
    const int asked = int(p.messages.shown.size());
    // N1 deletes the current row at once. Only its success message is added.
    child<QAction>(w, QStringLiteral("N1"))->trigger();
    QCOMPARE(p.messages.shown.size(), asked + 1);   // no question
    QCOMPARE(p.messages.last().text, QStringLiteral("数据删除成功！"));
    QCOMPARE(label(w, "LabCount"), QStringLiteral("笔数：1"));
    // N2 deletes every listed row after a question, which is answered yes here.
    p.messages.answer(true);
    child<QAction>(w, QStringLiteral("N2"))->trigger();
    QCOMPARE(label(w, "LabCount"), QStringLiteral("笔数：0"));
    // Only the income plan is left, because the kind filter kept it out of the list.
    QCOMPARE(p.count(QStringLiteral("SELECT count(*) FROM UPlan")), 1);

    QTemporaryDir out;
    // The save dialog is answered with this path. The export then opens the written file on the
    // desktop, which the program records in openedUrls.
    p.messages.answerSave(out.filePath(QStringLiteral("plans.xlsx")));
    click(w, "ButExcel");
    QCOMPARE(p.desktop.openedUrls.size(), 1);
    const SheetReadResult sheet = SpreadsheetReader::readSheet1(p.desktop.openedUrls[0].toLocalFile());
    QVERIFY2(sheet.ok(), qPrintable(sheet.error));
    // The sheet title is the book name followed by -计划表.
    QCOMPARE(sheet.table.titles.value(0), kBook + QStringLiteral("-计划表"));
    // The amounts read as money.
    const std::optional<InspectedSheet> look = inspectXlsx(p.desktop.openedUrls[0].toLocalFile());
    QVERIFY(look);
    QCOMPARE(look->style(QStringLiteral("E3")).numberFormat, QStringLiteral("#,##0.00"));
    QVERIFY(look->isNumber(QStringLiteral("E3")));
    // The fourth cell of the first row read back carries the kind-specific heading, 支出类别, for the
    // expense kind chosen above.
    QCOMPARE(sheet.table.rows.value(0).value(3), QStringLiteral("支出类别"));
}

void PlanNoteWindowsTest::alertSettings()
{
    Program p;
    QWidget* w = p.open("ActWarn", "TfrmUWarn");
    QVERIFY(w);
    // The same alert is entered twice. The second save is refused as a duplicate, and the last
    // message shows this.
    for (int round = 0; round < 2; ++round) {
        click(w, "ButNew");
        // A new alert starts on RBKind1, which is stored as the 支出 type, as the query below
        // checks.
        QVERIFY(child<QRadioButton>(w, QStringLiteral("RBKind1"))->isChecked());
        choose(w, "DBComFamily", QStringLiteral("妈妈"));
        type(child<QLineEdit>(w, QStringLiteral("EditMoney")), QStringLiteral("800"));
        // The hint is typed with spaces around it and is stored trimmed. 800 is stored as 80000
        // cents.
        type(child<QLineEdit>(w, QStringLiteral("EditHint")), QStringLiteral(" 少买衣服 "));
        click(w, "ButSave");
    }
    QCOMPARE(p.messages.last().text, QStringLiteral("提醒 添加重复！"));
    // Cancel drops the refused second entry, leaving one stored alert.
    click(w, "ButCan");
    QCOMPARE(p.count(QStringLiteral("SELECT count(*) FROM UWarn WHERE theType='支出' AND FName='妈妈' AND WMoney=80000 AND Remark='少买衣服'")), 1);
    // E1 switches the listed alert to 停用. The alert stays in the grid, as the row count of 1
    // shows.
    child<QAction>(w, QStringLiteral("E1"))->trigger();
    QCOMPARE(p.count(QStringLiteral("SELECT count(*) FROM UWarn WHERE theState='停用'")), 1);
    auto* grid = child<QTableView>(w, QStringLiteral("DBGrid1"));
    QCOMPARE(grid->model()->rowCount(), 1);
}

void PlanNoteWindowsTest::soundDialog()
{
    Program p;
    // Replace writes to this path under the program's data directory, and Play afterwards plays
    // it.
    const QString target = p.dir.filePath(QStringLiteral("Music/1.mp3"));
    const QString source = p.dir.filePath(QStringLiteral("铃声.mp3"));
    {
        // The source only has to exist, because playing is recorded by p.sound and never decoded.
        QFile f(source);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("ID3");
    }
    TfrmSound dialog(p.ctx());
    dialog.show();
    click(&dialog, "ButPlay");   // nothing there: it says so
    QVERIFY(p.sound.played.isEmpty());
    // The message names the path shown in EditCurrent.
    QCOMPARE(p.messages.last().text,
             QStringLiteral("声音文件不存在：") + child<QLineEdit>(&dialog, QStringLiteral("EditCurrent"))->text());
    // Try and Replace both refuse until a file has been opened.
    click(&dialog, "ButTry");
    QCOMPARE(p.messages.last().text, QStringLiteral("请打开声音文件！"));
    click(&dialog, "ButReplace");
    QCOMPARE(p.messages.last().text, QStringLiteral("请打开声音文件！"));

    // The next file dialog is answered with the source, and its filter is checked below.
    p.messages.answerFile(source);
    click(&dialog, "ButOpen");
    QCOMPARE(p.messages.last().filter, QStringLiteral("mp3文件|*.mp3"));
    click(&dialog, "ButTry");
    QCOMPARE(p.sound.played, QStringList{source});
    // Replace must stop playback before it overwrites the file, so the stop count has to rise.
    const int stops = p.sound.stops;
    click(&dialog, "ButReplace");
    QVERIFY(p.sound.stops > stops);
    QCOMPARE(p.messages.last().text, QStringLiteral("替换成功！"));
    // After a replace, the chosen-file field is cleared and the target exists as a file.
    QVERIFY(child<QLineEdit>(&dialog, QStringLiteral("EditNew"))->text().isEmpty());
    QVERIFY(QFileInfo(target).isFile());
    click(&dialog, "ButPlay");
    QCOMPARE(p.sound.played.last(), target);

    // A chosen file that does not exist makes Replace report failure.
    p.messages.answerFile(p.dir.filePath(QStringLiteral("gone.mp3")));
    click(&dialog, "ButOpen");
    click(&dialog, "ButReplace");
    QCOMPARE(p.messages.last().text, QStringLiteral("替换失败！"));
}

void PlanNoteWindowsTest::noteByClicks()
{
    Program p;
    {
        TfrmUThing_In dialog(p.ctx());
        dialog.show();
        // The member combo starts on the default member, 爸爸.
        QCOMPARE(child<QComboBox>(&dialog, QStringLiteral("DBComFamily"))->currentText(), QStringLiteral("爸爸"));
        // The title holds single quotes and must be stored as typed.
        type(child<QLineEdit>(&dialog, QStringLiteral("EditTitle")), QStringLiteral("周末'采购'"));
        click(&dialog, "BitBtn1");
        // With a title but no content, the save is refused.
        QCOMPARE(p.messages.last().text, QStringLiteral("内容 不能为空！请重新录入！"));
        // The content holds a space and a line break. The stored Summary drops both and reads
        // 买菜付款.
        child<QPlainTextEdit>(&dialog, QStringLiteral("MemoDetail"))->setPlainText(QStringLiteral("买 菜\n付款"));
        click(&dialog, "BitBtn1");
        QCOMPARE(p.messages.last().text, QStringLiteral("恭喜！恭喜！ 记事 保存成功！"));
        // After a save, the dialog stays open with title and content cleared and the member kept,
        // ready for the next note.
        QVERIFY(dialog.isVisible());
        QVERIFY(child<QLineEdit>(&dialog, QStringLiteral("EditTitle"))->text().isEmpty());
        QVERIFY(child<QPlainTextEdit>(&dialog, QStringLiteral("MemoDetail"))->toPlainText().isEmpty());
        QCOMPARE(child<QComboBox>(&dialog, QStringLiteral("DBComFamily"))->currentText(), QStringLiteral("爸爸"));
    }
    // In SQL, '' is one quote, so this matches the title 周末'采购' exactly.
    QCOMPARE(p.count(QStringLiteral("SELECT count(*) FROM UThing WHERE Title='周末''采购''' AND Summary='买菜付款'")), 1);

    QWidget* w = p.open("ActNoteQuery", "TfrmUThing_Q");
    QVERIFY(w);
    QVERIFY(!child<QPushButton>(w, QStringLiteral("ButExcel"))->isEnabled());
    type(child<QLineEdit>(w, QStringLiteral("EditContent")), QStringLiteral("买菜"));
    // Typing content ticks its filter box by itself.
    QVERIFY(child<QCheckBox>(w, QStringLiteral("CheckContent"))->isChecked());
    click(w, "ButQuery");
    QCOMPARE(label(w, "LabCount"), QStringLiteral("记录：1"));
    // The date range is taken while it still matches what the query used.
    const QString queried = SheetLayouts::rangeText(child<QDateEdit>(w, QStringLiteral("DateFrom"))->date(),
                                                    child<QDateEdit>(w, QStringLiteral("DateTo"))->date());
    // A date changed after the query does not change what the export describes.
    child<QDateEdit>(w, QStringLiteral("DateFrom"))->setDate(QDate(2001, 1, 1));

    QTemporaryDir out;
    p.messages.answerSave(out.filePath(QStringLiteral("notes.xlsx")));
    click(w, "ButExcel");
    QCOMPARE(p.desktop.openedUrls.size(), 1);
    const SheetReadResult sheet = SpreadsheetReader::readSheet1(p.desktop.openedUrls[0].toLocalFile());
    QVERIFY2(sheet.ok(), qPrintable(sheet.error));
    // The title is the book name, then -记事表, then the range as it was at query time, not the 2001
    // date set afterwards.
    QCOMPARE(sheet.table.titles.value(0), kBook + QStringLiteral("-记事表") + queried);
    // mid(1) skips the first column. The content comes back with its space and line break intact.
    QCOMPARE(sheet.table.rows.value(1).mid(1), QStringList({day(0), QStringLiteral("爸爸"), QStringLiteral("周末'采购'"), QStringLiteral("买 菜\n付款")}));
    // The title carries the date range; the two-line content wraps in a row two lines high.
    const std::optional<InspectedSheet> look = inspectXlsx(p.desktop.openedUrls[0].toLocalFile());
    QVERIFY(look);
    QVERIFY2(look->text(QStringLiteral("A1")).contains(QStringLiteral("至")), qPrintable(look->text(QStringLiteral("A1"))));
    QVERIFY(look->style(QStringLiteral("E3")).wrap);
    QVERIFY(look->style(QStringLiteral("E3")).thinBorderAllSides);
    // Row 3 holds the two-line content, so its height is that of two lines.
    QCOMPARE(look->rowHeights.value(3), 30.0);

    p.messages.answer(true);
    // D1 deletes the listed note after a question, which is answered yes.
    child<QAction>(w, QStringLiteral("D1"))->trigger();
    QCOMPARE(label(w, "LabCount"), QStringLiteral("记录：0"));
    QCOMPARE(p.count(QStringLiteral("SELECT count(*) FROM UThing")), 0);
}

// Notes of every length printed: a note taller than a page goes on over the
// next pages, the others fill the pages in turn, and no page is left without
// a note on it.
void PlanNoteWindowsTest::printedNotesLeaveNoBlankPage()
{
    Program p;
    QStringList lines;
    // The 120 numbered lines make one note taller than a printed page.
    for (int i = 1; i <= 120; ++i)
        lines << QStringLiteral("长记事第%1行").arg(i);
    {
        Transaction tx(p.db());
        const QString insert = QStringLiteral("INSERT INTO UThing(BName,TDate,FName,Title,Detail,Summary) VALUES(?,?,?,?,?,?)");
        // The long note is dated today. The short notes below are dated yesterday.
        p.db().run(insert, {kBook, day(0), QStringLiteral("爸爸"), QStringLiteral("长记事"), lines.join(u'\n'), QString()});
        // Forty short notes. Every fifth one has three lines of content and ends in blank lines.
        for (int n = 1; n <= 40; ++n)
            p.db().run(insert, {kBook, day(-1), QStringLiteral("妈妈"), QStringLiteral("短记事%1").arg(n),
                                n % 5 == 0 ? QStringLiteral("短记事%1内容\n第二行\n\n").arg(n) : QStringLiteral("短记事%1内容").arg(n),
                                QString()});
        tx.commit();
    }
    auto* w = qobject_cast<TfrmUThing_Q*>(p.open("ActNoteQuery", "TfrmUThing_Q"));
    QVERIFY(w);
    click(w, "ButQuery");
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("notes.pdf"));
    // Printing is sent to a PDF file instead of a printer. The lambda holds pdf by reference, and
    // pdf outlives the print call.
    w->setReportSink([&pdf](const ListReportDocument& doc, QWidget*) { writeListReportPdf(doc, pdf); });
    click(w, "ButPrint");
    const QString text = pdfLayoutText(pdf);
    QVERIFY(!text.isEmpty());
    // pdftotext separates pages with form feeds, so each part is one page.
    QStringList pages = text.split(u'\f');
    if (pages.last().trimmed().isEmpty())
        pages.removeLast();   // pdftotext ends every page with a form feed
    // At least three pages are expected: the long note alone spans more than one.
    QVERIFY2(pages.size() >= 3, qPrintable(text));
    for (int i = 0; i < pages.size(); ++i)
        QVERIFY2(pages[i].contains(QStringLiteral("记事第")) || pages[i].contains(QStringLiteral("短记事")),
                 qPrintable(QStringLiteral("page %1 holds no note:\n%2").arg(i + 1).arg(pages[i])));
    // Every line of the long note is printed once.
    for (int i = 1; i <= 120; ++i)
        QCOMPARE(text.count(QStringLiteral("长记事第%1行").arg(i) + u' ') + text.count(QStringLiteral("长记事第%1行").arg(i) + u'\n'), 1);
}

QTEST_MAIN(PlanNoteWindowsTest)
#include "plan_note_windows_wtest.moc"
