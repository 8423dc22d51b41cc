// Every dialog that takes an amount keeps what is pasted into it whole: a long
// amount is stored as pasted, one that is no amount is refused on save with
// its field's message; nothing is cut to fit.

#include "alerts/alert_settings_service.h"
#include "alerts/alert_settings_window.h"
#include "bookkeeping/entry_service.h"
#include "bookkeeping/journal_window.h"
#include "bookkeeping/settlement_dialog.h"
#include "plans/plan_new_dialog.h"
#include "support/window_helpers.h"

#include <QClipboard>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include <functional>

namespace {

const QString kLong = QStringLiteral("12345678901");
const QString kThreeDecimals = QStringLiteral("1234567.891");

// What the user does: the field's text replaced by the clipboard.
void paste(QLineEdit* edit, const QString& text)
{
    QApplication::clipboard()->setText(text);
    edit->setFocus();
    edit->selectAll();
    edit->paste();
}

struct Book : WindowFixture {
    qint64 debt = 0, investment = 0, alert = 0, journalRow = 0;

    Book()
    {
        {
            // The data-service calls run in one transaction so the member, account and income
            // category exist together before any entry service below looks them up.
            Transaction tx(db());
            t.dm().NewFamily(QStringLiteral("爸爸"));
            t.dm().NewAccount(QStringLiteral("现金"), QStringLiteral("爸爸"));
            t.dm().mySaveNew(NameList::Income, QStringLiteral("工资"));
            tx.commit();
        }
        // These defaults are the ones the dialogs fall back on, so each form opened below can be
        // saved without the test filling its member, account or category.
        ProgramState& s = t.state();
        s.DefaultAccount = QStringLiteral("现金");
        s.DefaultFamilyMember = QStringLiteral("爸爸");
        s.DefaultIncomeCategory = QStringLiteral("工资");
        // A refused setup step throws at once, so a test never goes on with `debt`, `investment`
        // or `alert` still at 0 and opens a dialog on a record that is not there.
        const auto added = [](const std::optional<Refusal>& r) {
            if (r)
                throw std::runtime_error(r->message.toStdString());
        };
        added(EntryService(t.dm(), EntryKind::Debt).add({"2024-03-05", "张三", "1000", "现金", "", "爸爸", ""}, &debt));
        added(EntryService(t.dm(), EntryKind::Investment).add({"2024-03-05", "股票", "500", "现金", "", "爸爸", ""}, &investment));
        added(AlertSettingsService(t.dm()).add(QStringLiteral("支出"), QStringLiteral("爸爸"), QStringLiteral("5"),
                                               QStringLiteral("少花"), &alert));
        // The journal forms below edit this row: the latest journal row once the debt, the
        // investment and the alert have been added.
        journalRow = lastJournalId(db());
    }

    // Builds the row a settlement or amount-change dialog is opened on, with the shared date,
    // account and member, so only the id, party and amount differ between forms.
    RecordShown record(qint64 id, const char* party, const char* amount)
    {
        return {id, QStringLiteral("2024-03-05"), QString::fromUtf8(party), QString::fromUtf8(amount), QStringLiteral("现金"),
                QStringLiteral("爸爸"), QString()};
    }
};

// A dialog (or window) with an amount field, its field's caption and its save.
struct AmountForm {
    const char* what;
    std::function<QWidget*(Book&)> open;
    const char* field;
    QString caption;
    std::function<void(QWidget*)> save;
};

} // namespace

class AmountFieldsTest : public QObject {
    Q_OBJECT
private slots:
    void pastedAmountsAreKeptWholeOrRefused();
    void longAmountsAreStoredAsPasted();
    void investmentChangeShowsTheAmountCaption();
};

void AmountFieldsTest::pastedAmountsAreKeptWholeOrRefused()
{
    // Turns a button name into the save step of a form, pressing the button without a mouse
    // because `press` works on windows whether or not they are shown.
    const auto pressing = [](const char* button) { return [button](QWidget* w) { press(w, button); }; };
    const AmountForm forms[] = {
        {"new plan", [](Book& b) -> QWidget* { return new TfrmPlan_New(b.ctx); }, "EditMoney", QStringLiteral("金额"),
         pressing("BitBtn1")},
        {"new alert",
         [](Book& b) -> QWidget* {
             auto* w = new TfrmUWarn(b.ctx);
             // The `unique_ptr` in the loop owns this window; if it deleted itself on close, the
             // pointer would delete it a second time.
             w->setAttribute(Qt::WA_DeleteOnClose, false);
             // The new-alert form needs its new button pressed and its member and hint filled
             // first, so a refusal can only come from the amount field.
             press(w, "ButNew");
             choose(w, "DBComFamily", QStringLiteral("爸爸"));
             type(w, "EditHint", QStringLiteral("少花"));
             return w;
         },
         "EditMoney", QStringLiteral("提醒金额"), pressing("ButSave")},
        {"alert change",
         [](Book& b) -> QWidget* { return new TfrmUWarn_M(b.ctx, *AlertSettingsService(b.t.dm()).setting(b.alert)); }, "EditMoney",
         QStringLiteral("提醒金额"), pressing("BitBtn1")},
        {"repayment", [](Book& b) -> QWidget* { return new SettlementDialog(b.ctx, EntryKind::Debt, b.record(b.debt, "张三", "1000")); },
         "EdtMoney", QStringLiteral("还债金额"), pressing("ButOK")},
        {"return principal",
         [](Book& b) -> QWidget* { return new SettlementDialog(b.ctx, EntryKind::Investment, b.record(b.investment, "股票", "500")); },
         "EdtMoney", QStringLiteral("收回本金"), pressing("ButOK")},
        {"return gain",
         [](Book& b) -> QWidget* { return new SettlementDialog(b.ctx, EntryKind::Investment, b.record(b.investment, "股票", "500")); },
         "EdtGain", QStringLiteral("收益金额"), pressing("ButOK")},
        {"debt increase",
         [](Book& b) -> QWidget* { return new AmountChangeDialog(b.ctx, EntryKind::Debt, true, b.record(b.debt, "张三", "1000")); },
         "EdtMoney", QStringLiteral("金额"), pressing("ButSave")},
        {"investment decrease",
         [](Book& b) -> QWidget* {
             return new AmountChangeDialog(b.ctx, EntryKind::Investment, false, b.record(b.investment, "股票", "500"));
         },
         "EdtMoney", QStringLiteral("金额"), pressing("ButSave")},
        {"journal income", [](Book& b) -> QWidget* { return new TfrmPage3_M(b.ctx, b.journalRow); }, "Edit3", QStringLiteral("收入"),
         pressing("ButSave")},
        {"journal expense", [](Book& b) -> QWidget* { return new TfrmPage3_M(b.ctx, b.journalRow); }, "Edit4", QStringLiteral("支出"),
         pressing("ButSave")},
    };
    // Each form gets a fresh `Book`, so what one form saves or refuses cannot change the dump or
    // the last message another form is judged by.
    for (const AmountForm& form : forms) {
        Book b;
        std::unique_ptr<QWidget> w(form.open(b));
        w->show();
        auto* edit = child<QLineEdit>(w.get(), QLatin1String(form.field));
        // The eleven-digit amount must come through the paste whole, which shows the field sets no
        // length limit that would cut it.
        paste(edit, kLong);
        QVERIFY2(edit->text() == kLong, form.what);
        // The dump is taken after a paste and before any save, so a difference later can only come
        // from the save.
        const QString before = b.t.dump();
        paste(edit, kThreeDecimals);
        QVERIFY2(edit->text() == kThreeDecimals, form.what);
        // Saving with three decimals must show the field's own caption followed by the format
        // message, and must leave the data file exactly as it was.
        form.save(w.get());
        // On failure the message names the form and gives the text actually shown, so one run
        // tells which of the ten forms went wrong.
        QVERIFY2(b.messages.last().text == form.caption + QStringLiteral("格式错误！请重新录入！"),
                 qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(form.what), b.messages.last().text)));
        QVERIFY2(b.t.dump() == before, form.what);
        // Letters are kept too, and refused the same way.
        paste(edit, QStringLiteral("1x50"));
        QVERIFY2(edit->text() == QStringLiteral("1x50"), form.what);
        form.save(w.get());
        QVERIFY2(b.messages.last().text == form.caption + QStringLiteral("格式错误！请重新录入！"), form.what);
    }
}

void AmountFieldsTest::longAmountsAreStoredAsPasted()
{
    Book b;
    {
        TfrmPlan_New plan(b.ctx);
        paste(child<QLineEdit>(&plan, QStringLiteral("EditMoney")), kLong);
        press(&plan, "BitBtn1");
        QCOMPARE(b.messages.last().text, QStringLiteral("计划保存成功！"));
    }
    // The expected value is 100 times the pasted amount: 12345678901 is read back as
    // 1234567890100, with nothing cut off.
    QCOMPARE(b.scalar(QStringLiteral("SELECT DISTINCT PMoney FROM UPlan")).toLongLong(), 1234567890100LL);
    {
        // The change dialog is opened on the alert the book created, read back through the
        // service; the block's end destroys the dialog before the table is read.
        TfrmUWarn_M change(b.ctx, *AlertSettingsService(b.t.dm()).setting(b.alert));
        paste(child<QLineEdit>(&change, QStringLiteral("EditMoney")), kLong);
        press(&change, "BitBtn1");
        QCOMPARE(b.messages.last().text, QStringLiteral("提醒修改 保存成功！"));
    }
    // The alert amount is stored at the same scale as the plan amount, 12345678901 becoming
    // 1234567890100.
    QCOMPARE(b.scalar(QStringLiteral("SELECT WMoney FROM UWarn")).toLongLong(), 1234567890100LL);
}

void AmountFieldsTest::investmentChangeShowsTheAmountCaption()
{
    Book b;
    const struct {
        EntryKind kind;
        // A pointer to a member of `Book` lets one loop read either the investment id or the debt
        // id from the same fixture.
        qint64 Book::*id;
        QString caption;
    } cases[] = {{EntryKind::Investment, &Book::investment, QStringLiteral("金        额：")},
                 {EntryKind::Debt, &Book::debt, QStringLiteral("债务金额：")}};
    for (const auto& c : cases) {
        // Only the caption is checked, so the party "x" and amount "1" of the record do not
        // matter.
        AmountChangeDialog d(b.ctx, c.kind, true, b.record(b.*c.id, "x", "1"));
        // The record's group comes first; its third row is the amount.
        auto* shown = d.findChildren<QGroupBox*>().value(0);
        QVERIFY(shown);
        auto* form = qobject_cast<QFormLayout*>(shown->layout());
        QVERIFY(form);
        auto* caption = qobject_cast<QLabel*>(form->itemAt(2, QFormLayout::LabelRole)->widget());
        QVERIFY(caption);
        QCOMPARE(caption->text(), c.caption);
    }
}

QTEST_MAIN(AmountFieldsTest)
#include "amount_fields_wtest.moc"
