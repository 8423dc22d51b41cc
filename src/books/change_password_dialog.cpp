#include "books/change_password_dialog.h"

#include "app/app_context.h"
#include "app/main_window.h"
#include "books/open_book_dialog.h"
#include "ui/action_guard.h"
#include "ui/message_service.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmChangePass::TfrmChangePass(AppContext& ctx, LoginTokenStore& tokens, QWidget* parent)
    : QDialog(parent ? parent : static_cast<QWidget*>(ctx.main)), ctx_(ctx), books_(*ctx.dm, tokens)
{
    setObjectName(QStringLiteral("TfrmChangePass"));
    setWindowTitle(QStringLiteral("修改密码"));

    auto* group = new QGroupBox(QStringLiteral("修改密码"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto* grid = new QGridLayout(group);
    grid->setVerticalSpacing(10);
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

    auto* save = new QPushButton(QStringLiteral("保存"), this);
    save->setObjectName(QStringLiteral("ButSave"));
    save->setDefault(true);
    auto* exit = new QPushButton(QStringLiteral("退出"), this);
    exit->setObjectName(QStringLiteral("ButExit"));
    exit->setAutoDefault(false);
    connect(save, &QPushButton::clicked, this, &TfrmChangePass::ButSaveClick);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(exit);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->addWidget(group);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    setFixedSize(sizeHint().expandedTo(QSize(300, 200)));
    old_->setFocus();
}

void TfrmChangePass::ButSaveClick()
{
    std::optional<BookRefusal> refusal;
    if (!guardAction(*ctx_.messages, this,
                     [&] { refusal = books_.changePassword(old_->text(), new_->text(), confirm_->text()); }))
        return;
    if (refusal) {
        ctx_.messages->show(this, refusal->message);
        QLineEdit* field = refusal->field == BookRefusal::OldPasswordField ? old_
                           : refusal->field == BookRefusal::ConfirmField   ? confirm_
                                                                           : new_;
        field->setFocus();
        field->selectAll();
        return;
    }
    ctx_.messages->show(this, QStringLiteral("密码修改成功！请重新登录！"));
    accept();
    if (ctx_.main)
        ctx_.main->endProgram();
}
