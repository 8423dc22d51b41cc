/*
 * Shows the journal through the filtered-list window and adds a pop-up menu to it. Each menu
 * action builds a JournalService for the current book and runs it through guardAction, and the
 * list is refreshed with Ref only when the action succeeds. Both deletes then offer to recompute
 * the balances of the accounts that lost rows. TfrmPage3_M loads one row into its fields and saves
 * it through JournalService::edit. A refused amount keeps the dialog open with the focus on that
 * field.
 */
#include "bookkeeping/journal_window.h"

#include "bookkeeping/journal_service.h"
#include "data/database.h"
#include "data/program_state.h"
#include "reports/list_filter_widget.h"
#include "ui/action_guard.h"
#include "ui/byte_limit.h"
#include "ui/dialog_buttons.h"
#include "ui/form_fields.h"
#include "ui/message_service.h"
#include "ui/pick_boxes.h"
#include "ui/query_table_model.h"
#include "ui/record_window.h"
#include "data/text_limits.h"
#include "data/common_messages.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QStringListModel>
#include <QTableView>
#include <QVBoxLayout>

// A previous window still held by the QPointer is closed first. The Qt::Window flag makes the new
// one a separate top-level window, even though it is parented to owner.
JournalWindow* JournalWindow::reopen(QPointer<JournalWindow>& slot, AppContext& ctx, QWidget* owner)
{
    if (slot)
        slot->close();
    slot = new JournalWindow(ctx, owner);
    slot->setWindowFlag(Qt::Window);
    slot->resize(1000, 600);
    return slot;
}

JournalWindow::JournalWindow(AppContext& ctx, QWidget* parent) : ResultListWindow(ctx, journalDescriptor(), parent)
{
    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("PopupMenu1"));
    // Each menu item gets the object name of the slot it triggers.
    auto item = [this](const char* name, const QString& caption, void (JournalWindow::*slot)()) {
        QAction* a = popup_->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
    };
    item("D1", QStringLiteral("删除当前选中日志 &D"), &JournalWindow::D1Click);
    popup_->addSeparator();
    item("A1", QStringLiteral("删除所有日志 &A"), &JournalWindow::A1Click);
    popup_->addSeparator();
    item("M1", QStringLiteral("修改日志 &M"), &JournalWindow::M1Click);
    item("J1", QStringLiteral("重新计算本次余额 &J"), &JournalWindow::J1Click);
}

void JournalWindow::queried()
{
    // The context-menu policy serves as a done-flag. A later call returns before connecting again,
    // so one right click never opens the menu twice.
    if (grid()->contextMenuPolicy() == Qt::CustomContextMenu)
        return;
    grid()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popup_->popup(grid()->viewport()->mapToGlobal(at)); });
}

qint64 JournalWindow::currentId() const
{
    const QModelIndex at = grid()->currentIndex();
    // With no current cell, the id of row 0 is used. Every caller checks that the list is not
    // empty first.
    return model()->id(at.isValid() ? at.row() : 0);
}

bool JournalWindow::run(const std::function<void()>& action)
{
    // Callers refresh the list only when this returns true.
    return guardAction(*ctx_.messages, this, action);
}

namespace {

// Deleting a journal row leaves every balance as it is; the question says so.
bool confirmJournalDelete(MessageService& messages, QWidget* parent)
{
    return messages.question(parent, QStringLiteral("删除"),
                             QStringLiteral("删除日志不会改变账户余额，删除后账户余额将与其资金流动日志不符。\n") + kDeleteQuestion,
                             false);
}

} // namespace

void JournalWindow::D1Click()
{
    if (model()->rowCount() == 0 || !confirmJournalDelete(*ctx_.messages, this))
        return;
    JournalService s(*ctx_.db, book());
    const qint64 id = currentId();
    QString account;
    // The row's account is read before the row is removed, so it can be offered for recomputing.
    // If the row is not found, the account stays empty and no offer is made.
    if (run([&] {
            if (const std::optional<JournalRow> r = s.row(id))
                account = r->account;
            s.remove(id);
        })) {
        Ref();
        offerRecompute(account.isEmpty() ? QStringList() : QStringList{account});
    }
}

void JournalWindow::A1Click()
{
    // Without a shown filter there is nothing to delete, so the action does nothing.
    const std::optional<ListFilter> f = shownFilter();
    if (!f || model()->rowCount() == 0 || !confirmJournalDelete(*ctx_.messages, this))
        return;
    JournalService s(*ctx_.db, book());
    QStringList accounts;
    if (run([&] { s.removeListed(*f, &accounts); })) {
        Ref();
        // Rows without an account name add an empty entry to the list. It is dropped so that the
        // question never names a blank account.
        accounts.removeAll(QString());
        offerRecompute(accounts);
    }
}

void JournalWindow::offerRecompute(const QStringList& accounts)
{
    if (accounts.isEmpty())
        return;
    // Accounts A and B become “A”、“B” in the question.
    const QString names = QStringLiteral("“") + accounts.join(QStringLiteral("”、“")) + QStringLiteral("”");
    if (!ctx_.messages->question(this, QStringLiteral("重新计算本次余额"),
                                 QStringLiteral("日志已删除。是否重新计算账户%1的本次余额？").arg(names)))
        return;
    JournalService s(*ctx_.db, book());
    if (run([&] { s.recompute(accounts); }))
        Ref();
}

void JournalWindow::M1Click()
{
    if (model()->rowCount() == 0)
        return;
    // The dialog is parented to the shell widget when there is one. Ref runs only on Accepted,
    // which ButSaveClick reaches only after a save has succeeded.
    TfrmPage3_M dialog(ctx_, currentId(), ctx_.shellWidget() ? ctx_.shellWidget() : this);
    if (dialog.exec() == QDialog::Accepted)
        Ref();
}

void JournalWindow::J1Click()
{
    if (model()->rowCount() == 0)
        return;
    // The account is taken from the filter panel's AName box, not from the selected row. A blank
    // box gets a message and the focus instead.
    QComboBox* box = filterPanel()->nameBox(filterPanel()->nameIndex(QStringLiteral("AName")));
    const QString account = box ? box->currentText().trimmed() : QString();
    if (account.isEmpty()) {
        ctx_.messages->show(this, pickAccountMessage());
        if (box)
            box->setFocus();
        return;
    }
    JournalService s(*ctx_.db, book());
    if (run([&] { s.recompute(account); }))
        Ref();
}

TfrmPage3_M::TfrmPage3_M(AppContext& ctx, qint64 id, QWidget* parent) : QDialog(parent), ctx_(ctx), id_(id)
{
    setObjectName(QStringLiteral("TfrmPage3_M"));
    setWindowTitle(QStringLiteral("修改日志"));
    auto* group = new QGroupBox(QStringLiteral("日志修改"), this);
    auto* form = new QFormLayout(group);
    date_ = new QDateEdit(group);
    makeDateField(date_);
    date_->setObjectName(QStringLiteral("DateTimePicker1"));
    date_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    date_->setCalendarPopup(true);
    auto edit = [group](const char* name) {
        auto* e = new QLineEdit(group);
        e->setObjectName(QString::fromLatin1(name));
        limitBytes(e, kJournalTextBytes);
        return e;
    };
    type_ = edit("Edit1");
    remark_ = edit("Edit2");
    in_ = new QLineEdit(group);
    in_->setObjectName(QStringLiteral("Edit3"));
    out_ = new QLineEdit(group);
    out_->setObjectName(QStringLiteral("Edit4"));
    // A sign is typed too: an account opened below zero has a negative row.
    makeAmountField(in_);
    makeAmountField(out_);
    account_ = new QComboBox(group);
    account_->setObjectName(QStringLiteral("DBLookupComboBox1"));
    member_ = new QComboBox(group);
    member_->setObjectName(QStringLiteral("DBLookupComboBox2"));
    form->addRow(QStringLiteral("日        期："), date_);
    form->addRow(QStringLiteral("收支类别："), type_);
    form->addRow(QStringLiteral("摘        要："), remark_);
    form->addRow(QStringLiteral("收        入："), in_);
    form->addRow(QStringLiteral("支        出："), out_);
    form->addRow(QStringLiteral("账户名称："), account_);
    form->addRow(QStringLiteral("家庭成员："), member_);
    const DialogButtons b = addDialogButtons(this, {QStringLiteral("保存"), "ButSave", "ButExit"}, [this] { ButSaveClick(); });
    layOutGroupDialog(this, group, b.row);

    // When the row is not found, the fields keep their defaults and both boxes end up with no
    // selection.
    JournalService s(*ctx.db, ctx.state ? ctx.state->CurrentBookName : QString());
    const std::optional<JournalRow> row = s.row(id);
    if (const JournalRow* r = row ? &*row : nullptr) {
        date_->setDate(QDate::fromString(r->date, QStringLiteral("yyyy-MM-dd")));
        type_->setText(r->type);
        remark_->setText(r->remark);
        in_->setText(r->in.toPlain());
        out_->setText(r->out.toPlain());
    }
    pickOwn(account_, PickList::Account, row ? row->account : QString());
    pickOwn(member_, PickList::Family, row ? row->member : QString());
}

void TfrmPage3_M::pickOwn(QComboBox* box, PickList list, const QString& own)
{
    // Without the pick-box service, the boxes stay unbound and empty.
    if (!ctx_.boxes)
        return;
    ctx_.boxes->bindLookup(box, list);
    // A disabled or deleted name is not in the book's list, yet the row keeps
    // it until the user picks another: the box gets a list of its own with it.
    if (!own.isEmpty() && box->findText(own) < 0) {
        QStringList names = ctx_.boxes->sharedList(list)->stringList();
        names << own;
        box->setModel(new QStringListModel(names, box));
    }
    // An empty name gives index -1, meaning no selection, which ButSaveClick stores as an empty
    // name.
    box->setCurrentIndex(own.isEmpty() ? -1 : box->findText(own));
}

void TfrmPage3_M::ButSaveClick()
{
    JournalService s(*ctx_.db, ctx_.state ? ctx_.state->CurrentBookName : QString());
    // A box with no picked entry stores an empty name, whatever text it shows.
    const JournalEdit e{date_->date().toString(QStringLiteral("yyyy-MM-dd")), type_->text(), remark_->text(), in_->text(),
                        out_->text(), account_->currentIndex() < 0 ? QString() : account_->currentText(),
                        member_->currentIndex() < 0 ? QString() : member_->currentText()};
    std::optional<Refusal> refused;
    // If guardAction reports a failure, the dialog stays open unchanged.
    if (!guardAction(*ctx_.messages, this, [&] { refused = s.edit(id_, e); }))
        return;
    if (refused) {
        ctx_.messages->show(this, refused->message);
        (refused->index == 0 ? in_ : out_)->setFocus();
        return;
    }
    ctx_.messages->show(this, QStringLiteral("资金流动日志 修改成功！"));
    accept();
}
