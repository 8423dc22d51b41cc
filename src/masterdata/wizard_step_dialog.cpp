/*
 * Hosts the wizard-mode list window of one step inside a group box, with a next button that is
 * enabled only in browse state. ButNextClick refuses an empty list. From the family step it hides
 * itself and runs the accounts step modally with the same parent; from the accounts step it hides
 * and opens the log-in. Closing early through reject shows where to continue in the created book.
 */
#include "masterdata/wizard_step_dialog.h"

#include "data/program_state.h"
#include "masterdata/account_window.h"
#include "masterdata/name_list_window.h"
#include "ui/app_context.h"
#include "ui/message_service.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

struct StepInfo {
    const char* objectName;
    const char* caption;
    const char* group;
    const char* instruction;
    const char* next;
    const char* empty;
};

// Indexed by the Step value, Family 0 and Accounts 1, so the order must match the enum.
const StepInfo kSteps[] = {
    {"TfrmNewF", "家庭成员管理", "家庭成员管理  至少新增一个家庭成员", "单击 新增 按钮，录入 家庭成员 信息后，单击 保存 按钮。",
     "下一步", "至少新增一个家庭成员！"},
    {"TfrmNewA", "账户初始金额", "账户初始金额  至少新增一个账户", "单击 新增 按钮，录入 账户信息 后，单击 保存 按钮。",
     "完成", "至少新增一个账户！"},
};

} // namespace

WizardStepDialog::WizardStepDialog(AppContext& ctx, Step step, QWidget* parent)
    : QDialog(parent ? parent : ctx.shellWidget()), ctx_(ctx), step_(step)
{
    const StepInfo& info = kSteps[step];
    setObjectName(QLatin1String(info.objectName));
    setWindowTitle(QString::fromUtf8(info.caption));

    auto* group = new QGroupBox(QString::fromUtf8(info.group), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    if (step == Family)
        list_ = new NameListWindow(ctx, NameKind::Family, NameListWindow::Mode::Wizard, group);
    else
        list_ = new AccountWindow(ctx, AccountWindow::Mode::Wizard, group);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(list_);

    auto* instruction = new QLabel(QString::fromUtf8(info.instruction), this);
    instruction->setObjectName(QStringLiteral("Label1"));
    next_ = new QPushButton(QString::fromUtf8(info.next), this);
    next_->setObjectName(QStringLiteral("ButNext"));
    next_->setMinimumWidth(88);
    next_->setAutoDefault(false);
    // Going on waits until a row was saved or the entry cancelled.
    next_->setEnabled(false);
    // A new or edited entry disables the button until it is saved or cancelled.
    connect(list_, &RecordWindow::stateSwitched, next_,
            [this](RecordWindow::State s) { next_->setEnabled(s == RecordWindow::State::Browse); });
    connect(next_, &QPushButton::clicked, this, &WizardStepDialog::ButNextClick);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(instruction, 1);
    bottom->addWidget(next_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group, 1);
    layout->addLayout(bottom);
    resize(step == Family ? QSize(680, 480) : QSize(760, 520));
}

void WizardStepDialog::ButNextClick()
{
    // The count comes from the hosted list's model.
    if (list_->model()->rowCount() == 0) {
        ctx_.messages->show(this, QString::fromUtf8(kSteps[step_].empty));
        return;
    }
    // One step on screen at a time: a finished step does not linger behind the next.
    if (step_ == Family) {
        WizardStepDialog accounts(ctx_, Accounts, parentWidget());
        hide();
        // exec blocks until the accounts step closes; only then does this step accept, so the
        // whole chain ends before the family dialog's own exec returns.
        accounts.exec();
    } else if (ctx_.shell) {
        hide();
        ctx_.shell->openLogIn(ctx_.state->CurrentBookName);
    }
    accept();
}

void WizardStepDialog::reject()
{
    // Leaving the chain early keeps the book: say where to go on.
    ctx_.messages->show(this, QStringLiteral("账簿“%1”已经建立。请从 账簿 → 打开账簿 打开它，"
                                             "再在 基础设置 → 家庭成员 和 账户管理 中录入家庭成员和账户。")
                                  .arg(ctx_.state->CurrentBookName));
    // Closes only after the message has been shown.
    QDialog::reject();
}
