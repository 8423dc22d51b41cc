// The import dialogs inside the main window, by clicks, on a real data file:
// opened from the 导入 menu after the working window closes, files that
// cannot be read, a sheet refused for one bad row, and a good sheet imported
// with its message and the dashboard recomputed.

#include "import/bill_import_dialog.h"
#include "import/import_dialog.h"
#include "import/import_sheets.h"
#include "support/window_helpers.h"
#include "support/xls_helper.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QGroupBox>
#include <QPushButton>
#include <QTableView>

namespace {

const QString kBook = QStringLiteral("家庭账簿");
QString u(const char* s) { return QString::fromUtf8(s); }

struct Program : ProgramWindow {
    Program()
    {
        useBuiltXlsHelper();
        addBook(kBook, [](TfrmDM& dm) {
            dm.NewFamily(u("爸爸"));
            dm.NewAccount(u("现金"), u("爸爸"));
        });
        // No book dialog at start-up: the working windows and the import dialogs only.
        startOn(kBook, {}, [](const WindowEntry& e) { return e.name.startsWith(u("TfrmD_")); });
    }

    QString sheet(const char* name, const std::vector<SheetSpec>& sheets)
    {
        const QString path = dir.filePath(QString::fromUtf8(name));
        if (!writeWorkbook(path, sheets))
            throw std::runtime_error("workbook not written");
        return path;
    }
    QString sheet(const char* name, const std::vector<QStringList>& rows) { return sheet(name, {{u("Sheet1"), rows}}); }
};

const QStringList kTitles{u("日期"), u("支出类别"), u("金额"), u("账户名称"), u("家庭成员"), u("备注")};

} // namespace

class ImportDialogTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void openedFromTheMenu();
    void importByClicks();
    void theFileDialogStartsInTheLastFolder();
};

// 导入 closes the working window and opens the kind's dialog; the dashboard
// shows the imported totals once it closes.
void ImportDialogTest::openedFromTheMenu()
{
    Program p;
    p.main->findChild<QAction*>(QStringLiteral("ActExpense"))->trigger();
    QVERIFY(p.main->workingWindows().anyOpen());
    const QString file = p.sheet("支出.xlsx", {kTitles, {u("2024-03-05"), u("餐饮"), u("#25.5"), u("现金"), u("爸爸"), u("")}});
    const struct { const char* action; const char* dialog; const char* caption; int lastWidth; } rows[] = {
        {"ActImportIn", "TfrmD_In", "收入导入", 140},   {"ActImportOut", "TfrmD_Out", "支出导入", 140},
        {"ActImportA", "TfrmD_A", "账户转账导入", 180}, {"ActImportB", "TfrmD_B", "债务导入", 180},
        {"ActImportD", "TfrmD_D", "债权导入", 180},     {"ActImportT", "TfrmD_T", "投资导入", 180},
    };
    for (const auto& r : rows) {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<ImportDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->objectName(), QLatin1String(r.dialog));
            QCOMPARE(dialog->windowTitle(), u(r.caption));
            QVERIFY(!p.main->workingWindows().anyOpen());
            QVERIFY(child<QLabel>(dialog, QStringLiteral("Label1"))->text().startsWith(u("打开的EXCEL文件的底部一定是Sheet1")));
            QVERIFY(!child<QPushButton>(dialog, QStringLiteral("ButImport"))->isEnabled());
            if (QLatin1String(r.dialog) == QLatin1String("TfrmD_Out")) {
                p.messages.answerFile(file);
                click(dialog, "ButOpen");
                QCOMPARE(p.messages.shown.last().filter,
                         u("Excel文件(*.xls;*.xlsx)|*.xls;*.xlsx|Excel文件(*.xls)|*.xls|Excel文件(*.xlsx)|*.xlsx"));
                auto* grid = child<QTableView>(dialog, QStringLiteral("DBGrid1"));
                QCOMPARE(grid->columnWidth(0), 100);
                QCOMPARE(grid->columnWidth(5), r.lastWidth);
                click(dialog, "ButImport");
            } else {
                click(dialog, "ButExit");
            }
            seen = true;
        });
        p.main->findChild<QAction*>(QLatin1String(r.action))->trigger();
        QVERIFY(seen);
    }
    QVERIFY(p.messages.last().text.startsWith(u("数据导入 保存成功！")));
    QCOMPARE(p.ctx().dm->RetAMoney(u("现金")).toPlain(), u("-25.5"));
    // The dashboard was recomputed after the dialog closed.
    const QList<QLabel*> labels = p.main->findChildren<QLabel*>();
    QVERIFY(std::any_of(labels.begin(), labels.end(), [](QLabel* l) { return l->text().contains(u("-25.50")); }));
}

// Files that cannot be read, a refused sheet that leaves the book alone, then
// the import of a good sheet.
void ImportDialogTest::importByClicks()
{
    Program p;
    ImportDialog dialog(p.ctx(), *importKindInfo("TfrmD_Out"));
    dialog.show();
    auto* importButton = child<QPushButton>(&dialog, QStringLiteral("ButImport"));
    auto* group = child<QGroupBox>(&dialog, QStringLiteral("GroupBox2"));

    const QString damaged = p.dir.filePath(QStringLiteral("坏.xlsx"));
    {
        QFile f(damaged);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("PK\x03\x04 this is no workbook");
    }
    const struct { const char* what; QString file; QString message; } unreadable[] = {
        {"no Sheet1", p.sheet("别的表.xlsx", {{u("数据"), {kTitles}}}), u("Excel文件中没有名为Sheet1的工作表！")},
        {"damaged", damaged, u("Excel文件已损坏，无法读取！")},
    };
    for (const auto& c : unreadable) {
        p.messages.answerFile(c.file);
        click(&dialog, "ButOpen");
        QCOMPARE(p.messages.last().text, c.message);
        QVERIFY2(!importButton->isEnabled(), c.what);
        QCOMPARE(group->title(), u("EXCEL数据"));
    }

    // A sheet whose second row lacks its member: refused, nothing written, the dialog stays.
    const QString before = dumpDatabase(p.db());
    p.messages.answerFile(p.sheet("缺成员.xlsx", {kTitles,
                                                  {u("2024-03-05"), u("餐饮"), u("10"), u("现金"), u("爸爸"), u("")},
                                                  {u("2024-03-06"), u("餐饮"), u("20"), u("现金"), u(""), u("")}}));
    click(&dialog, "ButOpen");
    QCOMPARE(group->title(), u("EXCEL数据  共有 2 条数据"));
    click(&dialog, "ButImport");
    QVERIFY(p.messages.last().text.contains(u("第3行")));
    QVERIFY(p.messages.last().text.contains(u("家庭成员")));
    QVERIFY(dialog.isVisible());
    QCOMPARE(dumpDatabase(p.db()), before);

    // The .xls of another spreadsheet program: three records.
    p.messages.answerFile(QStringLiteral(ACCOUNT_SOURCE_DIR "/tests/import/fixtures/others.xls"));
    click(&dialog, "ButOpen");
    QCOMPARE(group->title(), u("EXCEL数据  共有 3 条数据"));
    QCOMPARE(child<QTableView>(&dialog, QStringLiteral("DBGrid1"))->model()->headerData(0, Qt::Horizontal).toString(), u("备注"));
    click(&dialog, "ButImport");
    const QString message = p.messages.last().text;
    QVERIFY2(message.startsWith(u("数据导入 保存成功！")), qPrintable(message));
    QVERIFY(message.contains(u("共导入 3 条数据")));
    QVERIFY(message.contains(u("导入前-")));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(p.db().scalar(u("SELECT count(*) FROM OutTable")).toInt(), 3);
    QCOMPARE(p.db().scalar(u("SELECT count(*) FROM UList WHERE theE='导入'")).toInt(), 3);
}

// Month after month the bank's files come from one folder: every import
// dialog starts where the last imported file was.
void ImportDialogTest::theFileDialogStartsInTheLastFolder()
{
    QSettings(QStringLiteral("Quorvel"), QStringLiteral("Account")).remove(QStringLiteral("Import"));
    Program p;
    QVERIFY(QDir(p.dir.path()).mkpath(u("银行账单")));
    const QString file = p.sheet("银行账单/三月.xlsx", {kTitles, {u("2024-03-05"), u("食品"), u("10"), u("现金"), u("爸爸"), u("")}});
    ImportDialog dialog(p.ctx(), *importKindInfo("TfrmD_Out"));
    const qsizetype before = p.messages.shown.size();
    p.messages.answerFile(file);
    press(&dialog, "ButOpen");
    QCOMPARE(p.messages.shown.at(before).kind, ScriptedMessageService::Kind::OpenFile);
    QVERIFY(p.messages.shown.at(before).proposed != QFileInfo(file).absolutePath());

    press(&dialog, "ButOpen");   // cancelled
    QCOMPARE(p.messages.last().kind, ScriptedMessageService::Kind::OpenFile);
    QCOMPARE(p.messages.last().proposed, QFileInfo(file).absolutePath());
    BillImportDialog bill(p.ctx());
    press(&bill, "ButOpen");
    QCOMPARE(p.messages.last().kind, ScriptedMessageService::Kind::OpenFile);
    QCOMPARE(p.messages.last().proposed, QFileInfo(file).absolutePath());
}

QTEST_MAIN(ImportDialogTest)
#include "import_dialog_wtest.moc"
