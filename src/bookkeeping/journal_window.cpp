#include "bookkeeping/journal_window.h"

#include "bookkeeping/journal_service.h"
#include "data/database.h"
#include "data/program_state.h"
#include "reports/list_filter_widget.h"
#include "ui/byte_limit.h"
#include "ui/dialog_buttons.h"
#include "ui/message_service.h"
#include "ui/pick_boxes.h"
#include "ui/query_table_model.h"
#include "ui/record_window.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>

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
    if (grid()->contextMenuPolicy() == Qt::CustomContextMenu)
        return;
    grid()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popup_->popup(grid()->viewport()->mapToGlobal(at)); });
}

qint64 JournalWindow::currentId() const
{
    const QModelIndex at = grid()->currentIndex();
    return model()->id(at.isValid() ? at.row() : 0);
}

bool JournalWindow::run(const std::function<void()>& action)
{
    try {
        action();
        return true;
    } catch (const DbError& e) {
        ctx_.messages->error(this, QString(), e.message());
        return false;
    }
}

void JournalWindow::D1Click()
{
    if (model()->rowCount() == 0 || !confirmDelete(*ctx_.messages, this))
        return;
    JournalService s(*ctx_.db, book());
    const qint64 id = currentId();
    if (run([&] { s.remove(id); }))
        Ref();
}

void JournalWindow::A1Click()
{
    const std::optional<ListFilter> f = shownFilter();
    if (!f || model()->rowCount() == 0 || !confirmDelete(*ctx_.messages, this))
        return;
    JournalService s(*ctx_.db, book());
    if (run([&] { s.removeListed(*f); }))
        Ref();
}

void JournalWindow::M1Click()
{
    if (model()->rowCount() == 0)
        return;
    TfrmPage3_M dialog(ctx_, currentId(), ctx_.shellWidget() ? ctx_.shellWidget() : this);
    if (dialog.exec() == QDialog::Accepted)
        Ref();
}

void JournalWindow::J1Click()
{
    if (model()->rowCount() == 0)
        return;
    QComboBox* box = filterPanel()->nameBox(filterPanel()->nameIndex(QStringLiteral("AName")));
    const QString account = box ? box->currentText().trimmed() : QString();
    if (account.isEmpty()) {
        ctx_.messages->show(this, QStringLiteral("请选择 账户名称！"));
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
    date_->setObjectName(QStringLiteral("DateTimePicker1"));
    date_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    date_->setCalendarPopup(true);
    auto edit = [group](const char* name) {
        auto* e = new QLineEdit(group);
        e->setObjectName(QString::fromLatin1(name));
        limitBytes(e, 20);
        return e;
    };
    type_ = edit("Edit1");
    remark_ = edit("Edit2");
    in_ = edit("Edit3");
    out_ = edit("Edit4");
    // Only digits, "." and deleting are typed into the amounts.
    for (QLineEdit* e : {in_, out_})
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), e));
    account_ = new QComboBox(group);
    account_->setObjectName(QStringLiteral("DBLookupComboBox1"));
    member_ = new QComboBox(group);
    member_->setObjectName(QStringLiteral("DBLookupComboBox2"));
    if (ctx.boxes) {
        ctx.boxes->DBComAccount(account_);
        ctx.boxes->DBComFamily(member_);
    }
    form->addRow(QStringLiteral("日        期："), date_);
    form->addRow(QStringLiteral("收支类别："), type_);
    form->addRow(QStringLiteral("摘        要："), remark_);
    form->addRow(QStringLiteral("收        入："), in_);
    form->addRow(QStringLiteral("支        出："), out_);
    form->addRow(QStringLiteral("账户名称："), account_);
    form->addRow(QStringLiteral("家庭成员："), member_);
    const DialogButtons b = addDialogButtons(this, {QStringLiteral("保存"), "ButSave", "ButExit"}, [this] { ButSaveClick(); });
    layOutGroupDialog(this, group, b.row);

    JournalService s(*ctx.db, ctx.state ? ctx.state->CurrentBookName : QString());
    if (const std::optional<JournalRow> r = s.row(id)) {
        date_->setDate(QDate::fromString(r->date, QStringLiteral("yyyy-MM-dd")));
        type_->setText(r->type);
        remark_->setText(r->remark);
        in_->setText(r->in.toPlain());
        out_->setText(r->out.toPlain());
        auto pick = [](QComboBox* box, const QString& name) {
            const int at = box->findText(name);
            box->setCurrentIndex(at);
        };
        pick(account_, r->account);
        pick(member_, r->member);
    }
}

void TfrmPage3_M::ButSaveClick()
{
    JournalService s(*ctx_.db, ctx_.state ? ctx_.state->CurrentBookName : QString());
    const JournalEdit e{date_->date().toString(QStringLiteral("yyyy-MM-dd")), type_->text(), remark_->text(), in_->text(),
                        out_->text(), account_->currentText(), member_->currentText()};
    try {
        if (const std::optional<Refusal> refused = s.edit(id_, e)) {
            ctx_.messages->show(this, refused->message);
            (refused->index == 0 ? in_ : out_)->setFocus();
            return;
        }
    } catch (const DbError& err) {
        ctx_.messages->error(this, QString(), err.message());
        return;
    }
    ctx_.messages->show(this, QStringLiteral("资金流动日志 修改成功！"));
    accept();
}
