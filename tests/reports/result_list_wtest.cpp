// The debt list and the journal driven by clicks: query, the repayments of a
// clicked debt, export and print of the list; the journal of one account,
// its recomputation, the edit dialog and deleting what is listed.

#include "bookkeeping/journal_window.h"
#include "data/database.h"
#include "data/money.h"
#include "support/window_helpers.h"
#include "reports/list_filter_widget.h"
#include "reports/result_list_window.h"
#include "reports/pdf_text.h"
#include "reports/sheet_xlsx_contents.h"
#include "ui/query_table_model.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <QThread>
#include <QProgressDialog>
#include <QElapsedTimer>

namespace {

const QString kBook = QStringLiteral("家庭账簿");

void clickRow(QTableView* grid, int row)
{
    const QModelIndex at = grid->model()->index(row, 1);
    grid->scrollTo(at);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(at).center());
}

QAction* popupItem(const QWidget* w, const char* name)
{
    return w->findChild<QAction*>(QLatin1String(name));
}

} // namespace

class ResultListTest : public QObject {
    Q_OBJECT
private slots:
    void debtListQueryDetailExportPrint();
    void claimListTellsWrittenOffFromCollected();
    void journalOfOneAccount();
    void longJournalIsCountedAwayFromTheWindow();
    void backgroundJobAnswersAndCancels();
    void journalPrintSumsEveryPageAsItsRows();
};

void ResultListTest::debtListQueryDetailExportPrint()
{
    WindowFixture f;
    const RecordingDesktopService& desktop = f.desktop;
    Database& db = f.db();
    writeOnce(db, QStringLiteral("INSERT INTO Borrow(BName, BDate, BPro, BMoney, AName, FName, RMoney) VALUES(?, '2024-01-05', '老王', 100000, '现金', '爸爸', 30000)"), {kBook});
    writeOnce(db, QStringLiteral("INSERT INTO Borrow(BName, BDate, BPro, BMoney, AName, FName) VALUES(?, '2024-02-05', '老李', 50000, '现金', '妈妈')"), {kBook});
    writeOnce(db, QStringLiteral("INSERT INTO BorrowR(BID, BName, RDate, RMoney, Remark) VALUES(1, ?, '2024-01-20', 10000, '第一次')"), {kBook});
    writeOnce(db, QStringLiteral("INSERT INTO BorrowR(BID, BName, RDate, RMoney, Remark) VALUES(1, ?, '2024-02-20', 20000, '第二次')"), {kBook});

    ResultListWindow w(f.ctx, *resultListDescriptor(QStringLiteral("TfrmP_B")));
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.resize(1000, 600);
    w.show();
    QVERIFY(!child<QPushButton>(&w, "BitBtn2")->isEnabled());
    child<QCheckBox>(&w, "CheckBox1")->setChecked(false);   // every date
    press(&w, "BitBtn1");
    QCOMPARE(label(&w, "Label2"), QStringLiteral("笔数：2"));
    QCOMPARE(label(&w, "Label3"), QStringLiteral("合计金额：1,500.00"));
    QVERIFY(child<QPushButton>(&w, "BitBtn2")->isEnabled());

    auto* grid = child<QTableView>(&w, "DBGrid1");
    clickRow(grid, 0);
    QueryTableModel* detail = w.detailModel();
    QCOMPARE(detail->rowCount(), 2);
    QCOMPARE(detail->value(0, QStringLiteral("备注")).toString(), QStringLiteral("第二次"));   // newest first
    clickRow(grid, 1);
    QCOMPARE(detail->rowCount(), 0);

    // Excel asks where to save: the list's name in the documents folder.
    QSettings(QStringLiteral("Quorvel"), QStringLiteral("Account")).remove(QStringLiteral("Export"));
    QTemporaryDir out;
    press(&w, "BitBtn2");
    QCOMPARE(f.messages.last().kind, ScriptedMessageService::Kind::SaveFile);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QCOMPARE(f.messages.last().proposed,
             QDir(QFileInfo(documents).isDir() ? documents : QDir::homePath()).filePath(QStringLiteral("家庭账簿-债务表.xlsx")));
    QVERIFY(f.messages.last().filter.contains(QStringLiteral("*.xlsx")));
    // Cancelled: nothing is written or opened.
    QVERIFY(child<QPushButton>(&w, "BitBtn2")->isEnabled());
    QVERIFY(desktop.openedUrls.isEmpty());

    const QString saved = out.filePath(QStringLiteral("债务"));   // the ending is added
    f.messages.answerSave(saved);
    press(&w, "BitBtn2");   // written in the background; the window answers meanwhile
    QVERIFY(!child<QPushButton>(&w, "BitBtn2")->isEnabled());
    QTRY_COMPARE(desktop.openedUrls.size(), 1);
    QVERIFY(child<QPushButton>(&w, "BitBtn2")->isEnabled());
    QCOMPARE(desktop.openedUrls[0].toLocalFile(), saved + QStringLiteral(".xlsx"));
    QCOMPARE(f.messages.last().kind, ScriptedMessageService::Kind::Question);
    QCOMPARE(f.messages.last().text, QStringLiteral("已导出到：\n%1\n\n现在打开这个文件吗？").arg(saved + QStringLiteral(".xlsx")));
    QCOMPARE(QFileInfo(saved + QStringLiteral(".xlsx")).permissions() & (QFile::ReadGroup | QFile::ReadOther),
             QFile::Permissions());
    const std::optional<InspectedSheet> sheet = inspectXlsx(desktop.openedUrls[0].toLocalFile());
    QVERIFY(sheet);
    QVERIFY(sheet->text("A1").startsWith(QStringLiteral("家庭账簿-债务表（")));
    QCOMPARE(sheet->text("C3"), QStringLiteral("老王"));
    QCOMPARE(sheet->text("G3"), QStringLiteral("300"));
    QCOMPARE(sheet->text("A5"), QStringLiteral("合计"));
    QCOMPARE(sheet->text("D5"), QStringLiteral("1500"));

    // The next export starts in that folder; no program opens the file: the message says where it is.
    f.desktop.openSucceeds = false;
    const QString second = out.filePath(QStringLiteral("第二份.xlsx"));
    f.messages.answerSave(second);
    press(&w, "BitBtn2");
    QCOMPARE(f.messages.last().proposed, out.filePath(QStringLiteral("家庭账簿-债务表.xlsx")));
    QTRY_VERIFY(child<QPushButton>(&w, "BitBtn2")->isEnabled());
    QCOMPARE(f.messages.last().kind, ScriptedMessageService::Kind::Message);
    QVERIFY2(f.messages.last().text.endsWith(QStringLiteral("文件已保存在：\n") + second), qPrintable(f.messages.last().text));
    QVERIFY(QFile::exists(second));

    // Not opened when the user says no.
    f.messages.answerSave(second);
    f.messages.answer(false);
    press(&w, "BitBtn2");
    QTRY_VERIFY(child<QPushButton>(&w, "BitBtn2")->isEnabled());
    QCOMPARE(desktop.openedUrls.size(), 2);
    QCOMPARE(f.messages.last().kind, ScriptedMessageService::Kind::Question);

    // A desktop with no program for spreadsheets: no question that can only
    // fail; the message says where the file is.
    f.desktop.opensSpreadsheets = false;
    f.desktop.openSucceeds = true;
    f.messages.answerSave(second);
    press(&w, "BitBtn2");
    QTRY_VERIFY(child<QPushButton>(&w, "BitBtn2")->isEnabled());
    QCOMPARE(desktop.openedUrls.size(), 2);
    QCOMPARE(f.messages.last().kind, ScriptedMessageService::Kind::Message);
    QVERIFY2(f.messages.last().text.endsWith(QStringLiteral("文件已保存在：\n") + second), qPrintable(f.messages.last().text));
    f.desktop.opensSpreadsheets = true;

    // A place that cannot be written: the path and the reason, no file.
    const QString nowhere = out.filePath(QStringLiteral("无此文件夹/债务.xlsx"));
    f.messages.answerSave(nowhere);
    press(&w, "BitBtn2");
    QTRY_VERIFY(child<QPushButton>(&w, "BitBtn2")->isEnabled());
    QCOMPARE(f.messages.last().text,
             QStringLiteral("无法保存文件“%1”：文件夹“%2”不存在。").arg(nowhere, out.filePath(QStringLiteral("无此文件夹"))));
    QCOMPARE(f.messages.last().icon, MessageService::Icon::Critical);
    QVERIFY(!QFileInfo::exists(out.filePath(QStringLiteral("无此文件夹"))));

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("debts.pdf"));
    w.setReportSink([&](const ListReportDocument& doc, QWidget*) { writeListReportPdf(doc, pdf); });
    press(&w, "BitBtn4");
    QTRY_VERIFY(QFile::exists(pdf));
    const QString text = pdfLayoutText(pdf);
    QVERIFY2(text.contains(QStringLiteral("家庭账簿债务报表")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("合计 2")));

    // A print of more pages than the limit is laid out only when the user agrees.
    int laidOut = 0;
    w.setReportSink([&](const ListReportDocument&, QWidget*) { ++laidOut; });
    w.setPagesWithoutAsking(0);
    const qsizetype shown = f.messages.shown.size();
    f.messages.answer(false);
    press(&w, "BitBtn4");
    QTRY_COMPARE(f.messages.shown.size(), shown + 1);
    QCOMPARE(f.messages.shown.last().text, QStringLiteral("打印的内容共有 1 页，全部打印需要较长时间。\n确定要继续吗？"));
    QVERIFY(!f.messages.shown.last().defaultYes);
    QTRY_VERIFY(child<QPushButton>(&w, "BitBtn4")->isEnabled());
    QCOMPARE(laidOut, 0);
    f.messages.answer(true);
    press(&w, "BitBtn4");
    QTRY_COMPARE(laidOut, 1);
}

// A claim written off is at 0 outstanding like a collected one; the list
// shows its state and what was written off.
void ResultListTest::claimListTellsWrittenOffFromCollected()
{
    WindowFixture f;
    Database& db = f.db();
    // Collected in full; 100.00 collected and 300.00 written off; open.
    for (const char* row : {"'2024-01-05', '老王', 0, 50000", "'2024-02-05', '老李', 0, 10000", "'2024-03-05', '老张', 20000, 0"})
        writeOnce(db, QStringLiteral("INSERT INTO Debt(BName, DDate, DPro, DMoney, RMoney, AName, FName) VALUES(?, %1, '现金', '爸爸')")
                          .arg(QString::fromUtf8(row)),
                  {kBook});
    writeOnce(db, QStringLiteral("INSERT INTO DList(DID, BName, theDate, theMoney, AName, FName, Remark) VALUES(2, ?, '2024-06-01', -30000, '', '爸爸', '坏账')"),
              {kBook});
    // A decrease typed by the user is no write-off.
    writeOnce(db, QStringLiteral("INSERT INTO DList(DID, BName, theDate, theMoney, AName, FName, Remark) VALUES(1, ?, '2024-06-01', -700, '现金', '爸爸', '坏账')"),
              {kBook});

    ResultListWindow w(f.ctx, *resultListDescriptor(QStringLiteral("TfrmP_D")));
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    child<QCheckBox>(&w, "CheckBox1")->setChecked(false);
    press(&w, "BitBtn1");
    QueryTableModel* m = w.model();
    QCOMPARE(m->rowCount(), 3);
    QStringList rows;
    for (int r = 0; r < m->rowCount(); ++r)
        rows << QStringLiteral("%1 %2 %3 %4").arg(m->value(r, QStringLiteral("债务人")).toString(),
                                                 Money::fromCents(m->value(r, QStringLiteral("已收金额")).toLongLong()).toPlain(),
                                                 Money::fromCents(m->value(r, QStringLiteral("坏账金额")).toLongLong()).toPlain(),
                                                 m->value(r, QStringLiteral("状态")).toString());
    rows.sort();
    QCOMPARE(rows, (QStringList{QStringLiteral("老张 0 0 未收"), QStringLiteral("老李 100 300 坏账"), QStringLiteral("老王 500 0 已收")}));
}

// Exports and prints read in a thread of their own, on a connection of their
// own that reads one moment of the book: the window's event loop runs meanwhile, the progress dialog blocks nothing and
// its 取消 stops the work; a job destroyed while running stops and waits.
// A journal longer than a block shows its first rows at once and its count
// once counted away from the window; a newer query's count is not overtaken
// by an older one still under way.
void ResultListTest::longJournalIsCountedAwayFromTheWindow()
{
    WindowFixture f;
    Database& db = f.db();
    for (const char* a : {"现金", "银行卡"})
        writeOnce(db, QStringLiteral("INSERT INTO SAccount(BName, AName) VALUES(?, ?)"), {kBook, QString::fromUtf8(a)});
    writeOnce(db, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 700) "
                                 "INSERT INTO UList(BName, theDate, theType, AName, FName, theIn, theOut, AMoney, theE) "
                                 "SELECT ?, '2024-03-01', '工资', '现金', '爸爸', i * 100, 0, 1, '新增' FROM n"),
              {kBook});
    writeOnce(db, QStringLiteral("INSERT INTO UList(BName, theDate, theType, AName, FName, theIn, theOut, AMoney, theE) "
                                 "VALUES(?, '2024-03-02', '工资', '银行卡', '爸爸', 500, 0, 1, '新增')"),
              {kBook});
    const qint64 rows = db.scalar(QStringLiteral("SELECT count(*) FROM UList WHERE BName=? AND AName='现金'"), {kBook}).toLongLong();
    const qint64 income = db.scalar(QStringLiteral("SELECT sum(theIn) FROM UList WHERE BName=? AND AName='现金'"), {kBook}).toLongLong();
    QVERIFY(rows > QueryTableModel::kBlock);

    auto* owner = new QWidget;
    auto* w = new JournalWindow(f.ctx, owner);
    w->showAccount(QStringLiteral("现金"));
    QCOMPARE(w->model()->rowCount(), QueryTableModel::kBlock);
    QCOMPARE(label(w, "Label2"), QStringLiteral("记录：计算中…"));
    QTRY_COMPARE(label(w, "Label2"), QStringLiteral("记录：%1").arg(rows));
    QCOMPARE(w->model()->rowCount(), rows);
    QCOMPARE(label(w, "Label3"), QStringLiteral("收入合计：") + Money::fromCents(income).toDisplay());
    // Every row is there once, the last ones too.
    QSet<qint64> listed;
    for (int r = 0; r < w->model()->rowCount(); ++r)
        listed.insert(w->model()->id(r));
    QCOMPARE(listed.size(), rows);
    QVERIFY(!listed.contains(0));

    // The long count still runs when a short list is asked for: its count stands.
    w->showAccount(QStringLiteral("现金"));
    w->showAccount(QStringLiteral("银行卡"));
    QCOMPARE(label(w, "Label2"), QStringLiteral("记录：1"));
    QTRY_COMPARE(w->totalsBeingSummed(), 0);
    QCOMPARE(label(w, "Label2"), QStringLiteral("记录：1"));
    QCOMPARE(w->model()->rowCount(), 1);
    delete owner;
}

void ResultListTest::backgroundJobAnswersAndCancels()
{
    WindowFixture f;
    QWidget owner;
    owner.show();
    std::atomic<qint64> steps{0};
    std::atomic<int> returned{0};   // works that have come to their end
    const Database* own = &f.db();
    const ListJob::Work untilCancelled = [&steps, &returned, own](Database& snapshot, const ListExport::Step& step) {
        struct Ended {
            std::atomic<int>& n;
            ~Ended() { ++n; }
        } ended{returned};
        if (&snapshot == own)
            return QStringLiteral("the window's own connection");
        QElapsedTimer waited;
        waited.start();
        while (step(++steps, 1000000)) {
            if (waited.elapsed() > 20000)
                return QStringLiteral("never cancelled");
            QThread::msleep(1);
        }
        return QString();
    };
    auto* job = new ListJob(f.db(), QStringLiteral("正在导出……"), untilCancelled, &owner);
    bool finished = false, cancelled = false;
    QString error;
    connect(job, &ListJob::finished, &owner, [&](bool c, const QString& e) {
        finished = true;
        cancelled = c;
        error = e;
    });
    job->start();
    QProgressDialog* progress = nullptr;
    QTRY_VERIFY((progress = owner.findChild<QProgressDialog*>(QStringLiteral("ListProgress"))) && progress->isVisible());
    QCOMPARE(progress->windowModality(), Qt::NonModal);
    QTRY_VERIFY(progress->value() > 0);
    QVERIFY(!finished);
    QPushButton* cancel = progress->findChild<QPushButton*>();
    QVERIFY(cancel);
    cancel->click();
    QTRY_VERIFY(finished);
    QVERIFY(cancelled);
    QCOMPARE(error, QString());
    delete job;

    steps = 0;
    auto* dropped = new ListJob(f.db(), QStringLiteral("正在导出……"), untilCancelled, &owner);
    dropped->start();
    QTRY_VERIFY(steps > 0);
    QCOMPARE(returned.load(), 1);
    delete dropped;   // returns once the work has stopped
    QCOMPARE(returned.load(), 2);
}

void ResultListTest::journalOfOneAccount()
{
    WindowFixture f;
    Database& db = f.db();
    for (const char* a : {"现金", "银行卡"})
        writeOnce(db, QStringLiteral("INSERT INTO SAccount(BName, AName) VALUES(?, ?)"), {kBook, QString::fromUtf8(a)});
    auto add = [&](const char* account, qint64 in, qint64 out) {
        writeOnce(db, QStringLiteral("INSERT INTO UList(BName, theDate, theType, AName, FName, theIn, theOut, AMoney, theE) "
                              "VALUES(?, '2024-03-01', '工资', ?, '爸爸', ?, ?, 1, '新增')"),
               {kBook, QString::fromUtf8(account), in, out});
    };
    add("现金", 100000, 0);
    add("银行卡", 700, 0);
    add("现金", 0, 20000);
    add("现金", 5000, 0);

    auto* owner = new QWidget;
    auto* w = new JournalWindow(f.ctx, owner);
    w->showAccount(QStringLiteral("现金"));
    QCOMPARE(label(w, "Label2"), QStringLiteral("记录：3"));
    QCOMPARE(label(w, "Label3"), QStringLiteral("收入合计：1,050.00"));
    QCOMPARE(label(w, "Label5"), QStringLiteral("支出合计：200.00"));

    // A long list shows its rows and count at once and its totals once summed.
    w->setTotalsAtOnce(0);
    w->showAccount(QStringLiteral("现金"));
    QCOMPARE(label(w, "Label2"), QStringLiteral("记录：3"));
    QCOMPARE(w->model()->rowCount(), 3);
    QCOMPARE(label(w, "Label3"), QStringLiteral("收入合计：计算中…"));
    QTRY_COMPARE(label(w, "Label3"), QStringLiteral("收入合计：1,050.00"));
    QCOMPARE(label(w, "Label5"), QStringLiteral("支出合计：200.00"));
    w->showAccount(QStringLiteral("银行卡"));
    w->showAccount(QStringLiteral("现金"));   // only the last query's totals stand
    QTRY_COMPARE(label(w, "Label5"), QStringLiteral("支出合计：200.00"));
    QTRY_COMPARE(w->totalsBeingSummed(), 0);   // the earlier queries' totals came, too late to stand
    QCOMPARE(label(w, "Label3"), QStringLiteral("收入合计：1,050.00"));
    w->setTotalsAtOnce(ResultListWindow::kTotalsAtOnce);

    popupItem(w, "J1")->trigger();
    auto balances = [&] {
        QList<qint64> b;
        for (int r = 0; r < w->model()->rowCount(); ++r)
            b << w->model()->value(r, QStringLiteral("本次余额")).toLongLong();
        return b;
    };
    QCOMPARE(balances(), (QList<qint64>{100000, 80000, 85000}));

    // The edit dialog refuses a text that is no number and keeps the row.
    bool missed = false;
    onDialog(QStringLiteral("TfrmPage3_M"), [&](QDialog* d) {
        type(d, "Edit3", QStringLiteral("abc"));
        press(d, "ButSave");
        QCOMPARE(f.messages.last().text, QStringLiteral("收入格式错误！请重新录入！请只输入数字和小数点！"));
        QVERIFY(d->isVisible());
        type(d, "Edit3", QStringLiteral("1200"));
        press(d, "ButSave");
    }, &missed);
    child<QTableView>(w, "DBGrid1")->setCurrentIndex(w->model()->index(0, 1));
    popupItem(w, "M1")->trigger();
    QVERIFY(!missed);
    QCOMPARE(f.messages.last().text, QStringLiteral("资金流动日志 修改成功！"));
    QCOMPARE(w->model()->value(0, QStringLiteral("收入")).toLongLong(), 120000);

    // Delete all listed: the other account keeps its row.
    f.messages.answer(true);
    popupItem(w, "A1")->trigger();
    QCOMPARE(label(w, "Label2"), QStringLiteral("记录：0"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT group_concat(AName) FROM UList")).toString(), QStringLiteral("银行卡"));

    // Without an account chosen, recomputing asks for one.
    auto* box = child<QComboBox>(w, "DBLookupComboBox1");
    box->setCurrentIndex(-1);
    child<QCheckBox>(w, "CheckBox2")->setChecked(false);
    press(w, "BitBtn1");
    QCOMPARE(label(w, "Label2"), QStringLiteral("记录：1"));
    popupItem(w, "J1")->trigger();
    QCOMPARE(f.messages.last().text, QStringLiteral("请选择 账户名称！"));

    // The journal closes with its owner.
    QPointer<JournalWindow> alive(w);
    delete owner;
    QVERIFY(alive.isNull());
}

// The journal printed through its window reads its pages from the print
// job's snapshot a block at a time: every row comes once, in the list's
// order, and every page footer and the summary equal the plain sums of the
// rows printed on them.
void ResultListTest::journalPrintSumsEveryPageAsItsRows()
{
    WindowFixture f;
    Database& db = f.db();
    constexpr int kRows = 1100;   // more than two blocks of rows
    {
        Transaction t(db);
        for (int i = 1; i <= kRows; ++i)
            db.run(QStringLiteral("INSERT INTO UList(BName, theDate, theType, Remark, AName, FName, theIn, theOut, AMoney, theE) "
                                  "VALUES(?, ?, '工资', ?, '现金', '爸爸', ?, ?, 1, '新增')"),
                   {kBook, QDate(2020, 1, 1).addDays(i % 700).toString(Qt::ISODate), QStringLiteral("第%1笔").arg(i),
                    qint64(i % 3 ? i * 101 : 0), qint64(i % 3 ? 0 : i * 37 + 5)});
        t.commit();
    }
    QHash<QString, std::pair<qint64, qint64>> amounts;
    QSqlQuery& q = db.run(QStringLiteral("SELECT Remark, theIn, theOut FROM UList"));
    while (q.next())
        amounts.insert(q.value(0).toString(), {q.value(1).toLongLong(), q.value(2).toLongLong()});
    q.finish();

    JournalWindow w(f.ctx);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    child<QCheckBox>(&w, "CheckBox1")->setChecked(false);   // every date
    press(&w, "BitBtn1");
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("journal.pdf"));
    w.setPagesWithoutAsking(1000);
    w.setReportSink([&](const ListReportDocument& doc, QWidget*) { writeListReportPdf(doc, pdf); });
    press(&w, "BitBtn4");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(pdf), 20000);

    const QStringList pages = pdfLayoutText(pdf).split(u'\f', Qt::SkipEmptyParts);
    QVERIFY(pages.size() > 40);
    static const QRegularExpression remark(QStringLiteral("第(\\d+)笔"));
    static const QRegularExpression footer(QStringLiteral("本页合计 (\\d+)\\s+([\\d,.]+)\\s+([\\d,.]+)"));
    static const QRegularExpression summary(QStringLiteral("(?<!本页)合计 (\\d+)\\s+([\\d,.]+)\\s+([\\d,.]+)"));
    auto money = [](qint64 cents) { return Money::fromCents(cents).toDisplay(); };
    QStringList seen;
    qint64 allIn = 0, allOut = 0;
    for (qsizetype p = 0; p < pages.size(); ++p) {
        qint64 in = 0, out = 0;
        int rows = 0;
        for (auto it = remark.globalMatch(pages[p]); it.hasNext();) {
            const QString r = it.next().captured(0);
            QVERIFY2(amounts.contains(r), qPrintable(r));
            seen << r;
            in += amounts[r].first;
            out += amounts[r].second;
            ++rows;
        }
        allIn += in;
        allOut += out;
        const QRegularExpressionMatch m = footer.match(pages[p]);
        QVERIFY2(m.hasMatch(), qPrintable(pages[p]));
        QCOMPARE(m.captured(1).toInt(), rows);
        QCOMPARE(m.captured(2), money(in));
        QCOMPARE(m.captured(3), money(out));
    }
    QCOMPARE(seen.size(), kRows);
    QCOMPARE(QSet<QString>(seen.begin(), seen.end()).size(), kRows);
    // In the list's order: the order the window's grid shows.
    for (int r : {0, 511, 512, 1023, 1024, kRows - 1})
        QCOMPARE(seen[r], w.model()->value(r, QStringLiteral("摘要")).toString());
    const QRegularExpressionMatch total = summary.match(pages.last());
    QVERIFY(total.hasMatch());
    QCOMPARE(total.captured(1).toInt(), kRows);
    QCOMPARE(total.captured(2), money(db.scalar(QStringLiteral("SELECT sum(theIn) FROM UList")).toLongLong()));
    QCOMPARE(total.captured(3), money(db.scalar(QStringLiteral("SELECT sum(theOut) FROM UList")).toLongLong()));
    QCOMPARE(total.captured(2), money(allIn));
    QCOMPARE(total.captured(3), money(allOut));
}

QTEST_MAIN(ResultListTest)
#include "result_list_wtest.moc"
