// The bill-import dialog on a real data file: a GBK bill opened, its preview
// with the marks and reasons, a skipped line ticked and a line given its own
// account, 导入 through the button, the same bill again, 撤销上次导入; the
// mapping boxes and the rules editor.

#include "data/gbk.h"
#include "import/bill_import_dialog.h"
#include "import/bill_preview_widget.h"
#include "support/window_helpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

const char* const kBill =
    "支付宝交易记录明细查询\n"
    "账号:[demo@example.com]\n"
    "交易时间,交易分类,交易对方,商品说明,收/支,金额,收/付款方式,交易状态,交易订单号\n"
    "2024-01-05 12:30:10,餐饮美食,兰州拉面馆,牛肉面,支出,18.00,余额宝,交易成功,T001\n"
    "2024-01-06 09:00:00,转账收款,张三,转账,收入,200.00,余额,交易成功,T002\n"
    "2024-01-07 10:00:00,投资理财,余额宝,收益发放,不计收支,0.35,,交易成功,T003\n"
    "2024-01-08 20:00:00,日用百货,超市,购物,支出,56.50,花呗,交易关闭,T004\n"
    "2024-01-09 08:00:00,交通出行,地铁,乘车,支出,4.00,余额,交易成功,T005\n"
    "共5笔记录\n";

} // namespace

class BillImportTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void previewImportAgainAndUndo();
    void mappingBoxesAndRules();
    void newCategoriesSourceAndRememberedAccount();
    void creditCardSignShownAndRemembered();
    void encodingBoxAndCategoryTyped();
};

struct Fixture : WindowFixture {
    std::unique_ptr<BillSettings> settings;
    QString bill;

    Fixture()
    {
        settings = std::make_unique<BillSettings>(QDir(t.folder()).filePath(u("settings.ini")));
        Transaction tx(t.db());
        t.dm().NewFamily(u("妈妈"));
        t.dm().NewAccount(u("支付宝"), u("妈妈"));
        t.dm().NewAccount(u("现金"), u("妈妈"));
        tx.commit();
        t.state().DefaultAccount = u("支付宝");
        t.state().DefaultFamilyMember = u("妈妈");
        t.state().DefaultIncomeCategory = u("其他收入");
        t.state().DefaultExpenseCategory = u("日常支出");
        bill = QDir(t.folder()).filePath(u("alipay.csv"));
        QFile f(bill);
        f.open(QIODevice::WriteOnly);
        f.write(Gbk::encode(u(kBill)));
    }
    qint64 count(const char* sql) { return t.db().scalar(u(sql)).toLongLong(); }
    void addExpenseCategories(const QStringList& names)
    {
        Transaction tx(t.db());
        for (const QString& name : names)
            t.dm().mySaveNew(NameList::Expense, name);
        tx.commit();
    }
};

void BillImportTest::previewImportAgainAndUndo()
{
    Fixture fx;
    {
        BillImportDialog dialog(fx.ctx, nullptr, fx.settings.get());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* import = child<QPushButton>(&dialog, u("ButImport"));
        QVERIFY(!import->isEnabled());
        fx.messages.answerFile(fx.bill);
        click(&dialog, "ButOpen");
        QVERIFY(import->isEnabled());
        QCOMPARE(child<QComboBox>(&dialog, u("CbEncoding"))->currentText(), u("自动（GB18030）"));
        auto* summary = child<QLabel>(&dialog, u("LabSummary"));
        QCOMPARE(summary->text(), u("共 6 行：导入 3 条，跳过 3 条；将新建类别：餐饮美食、转账收款、交通出行（可在“类别”列改为已有类别）"));

        // The preview: every line with what it becomes or why it is left out.
        QAbstractItemModel* grid = child<QTableView>(&dialog, u("GridBill"))->model();
        QCOMPARE(grid->rowCount(), 6);
        const struct {
            int row;
            const char* state;
            bool ticked;
        } rows[] = {{0, "导入", true}, {1, "导入", true}, {2, "跳过：不计收支", false}, {3, "跳过：交易关闭", false}, {4, "导入", true},
                    {5, "跳过：表尾：共5笔记录", false}};
        for (const auto& r : rows) {
            QCOMPARE(grid->index(r.row, 2).data().toString(), u(r.state));
            QCOMPARE(grid->index(r.row, 0).data(Qt::CheckStateRole).toInt(), int(r.ticked ? Qt::Checked : Qt::Unchecked));
        }
        QCOMPARE(grid->index(0, 9).data().toString(), u("兰州拉面馆 牛肉面"));
        // A neutral line cannot be ticked; the closed trade can.
        QVERIFY(!(grid->flags(grid->index(2, 0)) & Qt::ItemIsUserCheckable));
        QVERIFY(grid->setData(grid->index(3, 0), Qt::Checked, Qt::CheckStateRole));
        // The first line goes to another account.
        QVERIFY(grid->setData(grid->index(0, 7), u("现金"), Qt::EditRole));
        QVERIFY2(summary->text().startsWith(u("共 6 行：导入 4 条，跳过 2 条；")), qPrintable(summary->text()));

        QTest::mouseClick(import, Qt::LeftButton);
        QVERIFY2(fx.messages.last().text.startsWith(u("数据导入 保存成功！")), qPrintable(fx.messages.last().text));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    QCOMPARE(fx.count("SELECT COUNT(*) FROM OutTable"), 3);
    QCOMPARE(fx.count("SELECT COUNT(*) FROM InTable"), 1);
    QCOMPARE(fx.count("SELECT AMoney FROM SAccount WHERE AName='现金'"), -1800);
    QCOMPARE(fx.count("SELECT AMoney FROM SAccount WHERE AName='支付宝'"), 20000 - 5650 - 400);
    // The mapping of this layout is remembered.
    QVERIFY(fx.settings->mapping(QStringList{u("交易时间"), u("交易分类"), u("交易对方"), u("商品说明"), u("收/支"), u("金额"),
                                             u("收/付款方式"), u("交易状态"), u("交易订单号")})
                .has_value());

    {
        // The same bill again: every line is known, nothing to import.
        BillImportDialog again(fx.ctx, nullptr, fx.settings.get());
        QVERIFY(again.openFile(fx.bill));
        QCOMPARE(again.sheet().importCount(), 0);
        QVERIFY(!child<QPushButton>(&again, u("ButImport"))->isEnabled());
        QCOMPARE(child<QTableView>(&again, u("GridBill"))->model()->index(0, 2).data().toString(), u("重复：已导入过"));
    }

    // 撤销上次导入 asks (No is the default) and takes the four records back.
    fx.messages.clear();
    undoLastBillImport(fx.ctx, nullptr);
    QCOMPARE(fx.messages.last().kind, ScriptedMessageService::Kind::Question);
    QVERIFY(!fx.messages.last().defaultYes);
    QCOMPARE(fx.count("SELECT COUNT(*) FROM OutTable"), 3);
    fx.messages.answer(true);
    undoLastBillImport(fx.ctx, nullptr);
    QCOMPARE(fx.messages.last().text, u("已撤销上次导入，删除了 4 条记录。"));
    QCOMPARE(fx.count("SELECT COUNT(*) FROM OutTable") + fx.count("SELECT COUNT(*) FROM InTable"), 0);
    QCOMPARE(fx.count("SELECT COUNT(*) FROM SAccount WHERE AMoney<>0"), 0);
    undoLastBillImport(fx.ctx, nullptr);
    QCOMPARE(fx.messages.last().text, kBillNothingToUndo);
}

void BillImportTest::mappingBoxesAndRules()
{
    Fixture fx;
    BillImportDialog dialog(fx.ctx, nullptr, fx.settings.get());
    QVERIFY(dialog.openFile(fx.bill));
    QCOMPARE(dialog.roleBox(BillRole::Amount)->currentText(), u("金额"));
    QCOMPARE(dialog.roleBox(BillRole::Direction)->currentText(), u("收/支"));

    // The encoding can be overridden: read as UTF-8 the GBK bill is no text,
    // and the message names the file.
    auto* encoding = child<QComboBox>(&dialog, u("CbEncoding"));
    encoding->setCurrentIndex(encoding->findText(u("UTF-8")));
    QVERIFY2(fx.messages.last().text.contains(u("alipay.csv")), qPrintable(fx.messages.last().text));
    QCOMPARE(dialog.sheet().importCount(), 0);
    encoding->setCurrentIndex(encoding->findText(u("GB18030")));
    QCOMPARE(dialog.sheet().importCount(), 3);

    // Without the description the remark is the counterpart alone.
    dialog.roleBox(BillRole::Description)->setCurrentIndex(0);
    QCOMPARE(dialog.sheet().rows[0].remark, u("兰州拉面馆"));
    // Without the bill's categories the book's defaults apply.
    dialog.roleBox(BillRole::Category)->setCurrentIndex(0);
    QCOMPARE(dialog.sheet().rows[0].category, u("日常支出"));
    QCOMPARE(dialog.sheet().rows[1].category, u("其他收入"));
    // Without an amount column nothing can be imported, and 导入 says why.
    dialog.roleBox(BillRole::Amount)->setCurrentIndex(0);
    dialog.importRows();
    QCOMPARE(fx.messages.last().text, u("请选择 金额 所在的列！"));
    QCOMPARE(fx.count("SELECT COUNT(*) FROM OutTable"), 0);

    // The rules editor: rows moved, empty rows dropped.
    BillRulesDialog rules({{u("拉面"), u("餐饮"), entryKindWord(EntryKind::Expense)}, {u("地铁"), u("交通"), QString()}});
    rules.addRule({u(""), u("空的"), QString()});
    rules.table()->setCurrentCell(1, 0);
    QTest::mouseClick(child<QPushButton>(&rules, u("ButRuleUp")), Qt::LeftButton);
    const std::vector<BillRule> want{{u("地铁"), u("交通"), QString()}, {u("拉面"), u("餐饮"), entryKindWord(EntryKind::Expense)}};
    QVERIFY(rules.rules() == want);
}

void BillImportTest::newCategoriesSourceAndRememberedAccount()
{
    Fixture fx;
    fx.addExpenseCategories({u("日常支出"), u("交通出行")});
    {
        BillImportDialog dialog(fx.ctx, nullptr, fx.settings.get());
        QVERIFY(dialog.openFile(fx.bill));
        QCOMPARE(child<QLabel>(&dialog, u("LabSource"))->text(), u("来源：支付宝"));
        QAbstractItemModel* grid = child<QTableView>(&dialog, u("GridBill"))->model();
        // 餐饮美食 is new to the book; 交通出行 is not.
        QCOMPARE(grid->index(0, 6).data().toString(), u("餐饮美食（新类别）"));
        QCOMPARE(grid->index(4, 6).data().toString(), u("交通出行"));
        QVERIFY(grid->flags(grid->index(0, 6)) & Qt::ItemIsEditable);
        QVERIFY(!(grid->flags(grid->index(4, 6)) & Qt::ItemIsEditable));
        QVERIFY(child<QLabel>(&dialog, u("LabSummary"))->text().contains(u("将新建类别：餐饮美食、转账收款")));
        // Its choices: keep it, or one of the book's.
        const QStringList choices = grid->index(0, 6).data(BillRowsModel::ChoicesRole).toStringList();
        QCOMPARE(choices.value(0), u("餐饮美食"));
        QVERIFY(choices.contains(u("日常支出")));
        // Mapped onto the book's category, and remembered as a rule.
        QVERIFY(grid->setData(grid->index(0, 6), u("日常支出"), Qt::EditRole));
        QCOMPARE(dialog.sheet().rows[0].category, u("日常支出"));
        QVERIFY(!dialog.sheet().rows[0].newCategory);
        const std::vector<BillRule> rules = fx.settings->rules();
        QVERIFY(!rules.empty());
        QVERIFY(rules.front() == (BillRule{u("餐饮美食"), u("日常支出"), entryKindWord(EntryKind::Expense), kBillRuleCategory}));

        child<QComboBox>(&dialog, u("CbAccount"))->setCurrentText(u("现金"));
        dialog.importRows();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    QCOMPARE(fx.count("SELECT COUNT(*) FROM OutD WHERE OName='餐饮美食'"), 0);
    QCOMPARE(fx.count("SELECT COUNT(*) FROM InD WHERE IName='转账收款'"), 1);
    // The account chosen for this layout comes back with the next bill of it.
    BillImportDialog next(fx.ctx, nullptr, fx.settings.get());
    QVERIFY(next.openFile(fx.bill));
    QCOMPARE(child<QComboBox>(&next, u("CbAccount"))->currentText(), u("现金"));
    QCOMPARE(next.sheet().rows[0].account, u("现金"));
}

void BillImportTest::creditCardSignShownAndRemembered()
{
    Fixture fx;
    const QString card = u(ACCOUNT_SOURCE_DIR "/tests/import/fixtures/bills/credit-card.csv");
    {
        BillImportDialog dialog(fx.ctx, nullptr, fx.settings.get());
        QVERIFY(dialog.openFile(card));
        QCheckBox* flip = dialog.flipSignBox();
        QVERIFY(flip->isChecked());
        QCOMPARE(child<QLabel>(&dialog, u("LabSource"))->text(), u("来源：信用卡"));
        QAbstractItemModel* grid = child<QTableView>(&dialog, u("GridBill"))->model();
        QCOMPARE(grid->index(0, 4).data().toString(), u("支出"));   // a purchase of 35.50
        QCOMPARE(grid->index(3, 4).data().toString(), u("收入"));   // the repayment
        // Turned off for this layout: the preview follows and the choice is kept with the import.
        flip->click();
        QCOMPARE(grid->index(0, 4).data().toString(), u("收入"));
        QCOMPARE(grid->index(3, 4).data().toString(), u("支出"));
        dialog.importRows();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    QCOMPARE(fx.count("SELECT AMoney FROM SAccount WHERE AName='支付宝'"), 53542);
    {
        BillImportDialog again(fx.ctx, nullptr, fx.settings.get());
        QVERIFY(again.openFile(card));
        QVERIFY(!again.flipSignBox()->isChecked());
    }

    // A bill of no card layout booked into a credit card account: the
    // account's type turns the signs round until the user says otherwise.
    writeOnce(fx.t.db(), u("UPDATE SAccount SET theType=? WHERE AName=?"), {u("信用卡"), u("现金")});
    const QString plain = QDir(fx.t.folder()).filePath(u("card-plain.csv"));
    {
        QFile f(plain);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("交易时间,交易对方,金额\n2024-03-02 10:00:00,超市,35.50\n");
    }
    BillImportDialog dialog(fx.ctx, nullptr, fx.settings.get());
    QVERIFY(dialog.openFile(plain));
    QVERIFY(!dialog.flipSignBox()->isChecked());
    QCOMPARE(dialog.sheet().rows[0].kind, std::optional<EntryKind>(EntryKind::Income));
    child<QComboBox>(&dialog, u("CbAccount"))->setCurrentText(u("现金"));
    QVERIFY(dialog.flipSignBox()->isChecked());
    QCOMPARE(dialog.sheet().rows[0].kind, std::optional<EntryKind>(EntryKind::Expense));
    dialog.flipSignBox()->click();
    child<QComboBox>(&dialog, u("CbAccount"))->setCurrentText(u("支付宝"));
    child<QComboBox>(&dialog, u("CbAccount"))->setCurrentText(u("现金"));
    QVERIFY(!dialog.flipSignBox()->isChecked());
}

void BillImportTest::encodingBoxAndCategoryTyped()
{
    Fixture fx;
    fx.addExpenseCategories({u("日常支出"), u("餐饮外卖")});
    BillImportDialog dialog(fx.ctx, nullptr, fx.settings.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(dialog.openFile(fx.bill));
    // The encoding box shows its whole text.
    auto* encoding = child<QComboBox>(&dialog, u("CbEncoding"));
    QCOMPARE(encoding->itemText(0), u("自动（GB18030）"));
    QApplication::processEvents();
    QVERIFY2(encoding->width() >= encoding->fontMetrics().horizontalAdvance(encoding->itemText(0)) + 16,
             qPrintable(QString::number(encoding->width())));

    // A category is chosen by typing part of its name.
    auto* view = child<QTableView>(&dialog, u("GridBill"));
    const QModelIndex cell = view->model()->index(0, 6);
    QVERIFY(view->model()->flags(cell) & Qt::ItemIsEditable);
    view->setCurrentIndex(cell);
    view->edit(cell);
    auto* box = qobject_cast<QComboBox*>(view->indexWidget(cell));
    if (!box)
        box = view->viewport()->findChild<QComboBox*>();
    QVERIFY(box);
    QVERIFY(box->isEditable());
    box->lineEdit()->selectAll();
    // Chinese is typed through the input method: its text arrives committed.
    QInputMethodEvent typed;
    typed.setCommitString(u("外卖"));
    QApplication::sendEvent(box->lineEdit(), &typed);
    QVERIFY(box->completer()->completionCount() >= 1);
    QCOMPARE(box->completer()->currentCompletion(), u("餐饮外卖"));
    // Text that names no category keeps the cell as it was.
    box->setEditText(u("外卖"));
    view->itemDelegate()->setModelData(box, view->model(), cell);
    QCOMPARE(dialog.sheet().rows[0].category, u("餐饮美食"));
    box->setEditText(box->completer()->currentCompletion());
    view->itemDelegate()->setModelData(box, view->model(), cell);
    QCOMPARE(dialog.sheet().rows[0].category, u("餐饮外卖"));
    // The dialog goes with the editor still open: nothing reads its rows after they are gone.
}

QTEST_MAIN(BillImportTest)
#include "bill_import_wtest.moc"
