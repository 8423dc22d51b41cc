/*
 * Shows three masked password fields for the open book and, on save, passes their text to
 * BookService::changePassword through changeAndEnd. Along with the change it passes a mapping from
 * a refusal's field to the edit that gets the focus, and the message shown on success.
 */
#include "books/change_password_dialog.h"

#include "books/open_book_dialog.h"
#include "ui/dialog_buttons.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

TfrmChangePass::TfrmChangePass(AppContext& ctx, LoginTokenStore& tokens, QWidget* parent)
    : BookChangeDialog(ctx, tokens, parent)
{
    setObjectName(QStringLiteral("TfrmChangePass"));
    setWindowTitle(QStringLiteral("修改密码"));

    auto* group = new QGroupBox(QStringLiteral("修改密码"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto* grid = new QGridLayout(group);
    grid->setVerticalSpacing(10);
    // Each field is masked, bold and byte-limited by makePasswordField, then labelled in column 0
    // and placed in column 1 of the given row.
    auto field = [&](int row, const char* name, const QString& caption) {
        auto* edit = new QLineEdit(group);
        edit->setObjectName(QLatin1String(name));
        makePasswordField(edit);
        grid->addWidget(new QLabel(caption, group), row, 0);
        grid->addWidget(edit, row, 1);
        return edit;
    };
    old_ = field(0, "EdtOld", QStringLiteral("原  密  码："));
    new_ = field(1, "EdtNew", QStringLiteral("新  密  码："));
    confirm_ = field(2, "EdtConfirm", QStringLiteral("确认密码："));

    const DialogButtons buttons = addDialogButtons(this, {QStringLiteral("保存"), "ButSave", "ButExit"}, [this] { ButSaveClick(); });
    layOutGroupDialog(this, group, buttons.row);
    setFixedSize(sizeHint().expandedTo(QSize(300, 200)));
    old_->setFocus();
}

void TfrmChangePass::ButSaveClick()
{
    changeAndEnd([this] { return books_.changePassword(old_->text(), new_->text(), confirm_->text()); },
                 [this](const Refusal& refusal) {
                     // OldPassword focuses the old field and Confirm the confirmation field; every
                     // other field, NewPassword included, falls to the new-password edit.
                     return refusal.field == InputField::OldPassword ? old_
                            : refusal.field == InputField::Confirm   ? confirm_
                                                                           : new_;
                 },
                 QStringLiteral("密码修改成功！请重新登录！"));
}
