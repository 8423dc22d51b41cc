/*
 * Builds the two account dialogs. TfrmA_M edits an account's type, member, name and remark and
 * saves them through AccountService::update. TfrmA_TZ shows the account read-only and takes the
 * actual balance, which it saves through AccountService::adjust. Both run the service call inside
 * guardAction. A returned Refusal is shown and focus moves to the matching field; on success a
 * confirmation is shown and the dialog is accepted.
 */
#include "masterdata/account_dialog.h"

#include "data/text_limits.h"

#include "ui/action_guard.h"
#include "ui/byte_limit.h"
#include "ui/form_fields.h"
#include "ui/dialog_buttons.h"
#include "ui/message_service.h"
#include "ui/pick_boxes.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// A byte limit of 0 means no limit; the read-only fields and the balance field pass 0.
QLineEdit* lineEdit(QWidget* parent, const char* name, int bytes, const QString& text = {})
{
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMinimumWidth(220);
    if (bytes > 0)
        limitBytes(edit, bytes);
    return edit;
}

} // namespace

TfrmA_M::TfrmA_M(AppContext& ctx, const AccountRow& account, QWidget* parent)
    : QDialog(parent), ctx_(ctx), id_(account.id), oldName_(account.name)
{
    setObjectName(QStringLiteral("TfrmA_M"));
    setWindowTitle(QStringLiteral("修改账户"));

    auto* group = new QGroupBox(QStringLiteral("账户信息"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    type_ = new QComboBox(group);
    type_->setObjectName(QStringLiteral("ComType"));
    member_ = new QComboBox(group);
    member_->setObjectName(QStringLiteral("ComFamily"));
    // The boxes are filled before the stored values are selected. If a stored value is not in the
    // list, findText gives -1 and the box is left with no selection.
    ctx_.boxes->DBComSAType(type_);
    ctx_.boxes->DBComFamily(member_);
    type_->setCurrentIndex(type_->findText(account.type));
    member_->setCurrentIndex(member_->findText(account.member));
    name_ = lineEdit(group, "EditName", kNameBytes, account.name);
    remark_ = lineEdit(group, "EditRemark", kRemarkBytes, account.remark);

    auto* form = new QFormLayout(group);
    form->addRow(QStringLiteral("账户分类："), type_);
    form->addRow(QStringLiteral("家庭成员："), member_);
    form->addRow(QStringLiteral("账户名称："), name_);
    form->addRow(QStringLiteral("备        注："), remark_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(addDialogButtons(this, {QStringLiteral("保存"), "BitBtn1", "BitBtn2"}, [this] { BitBtn1Click(); }).row);
}

void TfrmA_M::BitBtn1Click()
{
    AccountRow row;
    row.id = id_;
    // When nothing is selected, the value is an empty string, so the service refuses it and names
    // the Type or Member field.
    row.type = type_->currentIndex() < 0 ? QString() : type_->currentText();
    row.member = member_->currentIndex() < 0 ? QString() : member_->currentText();
    row.name = name_->text();
    row.remark = remark_->text();
    std::optional<Refusal> refused;
    // When guardAction returns false, the method returns here and the dialog stays open.
    if (!guardAction(*ctx_.messages, this, [&] { refused = AccountService(*ctx_.dm).update(oldName_, row); }))
        return;
    if (refused) {
        ctx_.messages->show(this, refused->message);
        // Type moves focus to the type box and Member to the member box; every other field, None
        // included, falls back to the name edit.
        QWidget* field = refused->field == InputField::Type     ? static_cast<QWidget*>(type_)
                         : refused->field == InputField::Member ? static_cast<QWidget*>(member_)
                                                                          : static_cast<QWidget*>(name_);
        field->setFocus();
        return;
    }
    ctx_.messages->show(this, QStringLiteral("账户修改 保存成功！"));
    accept();
}

TfrmA_TZ::TfrmA_TZ(AppContext& ctx, const AccountRow& account, QWidget* parent)
    : QDialog(parent), ctx_(ctx), id_(account.id)
{
    setObjectName(QStringLiteral("TfrmA_TZ"));
    setWindowTitle(QStringLiteral("调整账户余额"));

    auto* id = new QLabel(QString::number(account.id), this);
    id->setObjectName(QStringLiteral("Lab_ID"));
    id->hide();

    // The account as the list shows it.
    auto* old = new QGroupBox(QStringLiteral("原账户信息"), this);
    old->setObjectName(QStringLiteral("GroupBox1"));
    // The group is disabled, so its edits only display the current account and cannot be changed.
    old->setEnabled(false);
    // If the listed balance parses as money, it is shown reformatted by toDisplay; otherwise the
    // text is shown exactly as the list gave it.
    const std::optional<Money> balance = Money::parse(account.balance);
    auto* oldForm = new QFormLayout(old);
    oldForm->addRow(QStringLiteral("账户分类："), lineEdit(old, "EditType", 0, account.type));
    oldForm->addRow(QStringLiteral("家庭成员："), lineEdit(old, "EditFamily", 0, account.member));
    oldForm->addRow(QStringLiteral("账户名称："), lineEdit(old, "EditName", 0, account.name));
    oldForm->addRow(QStringLiteral("账户余额："), lineEdit(old, "EditMoney", 0, balance ? balance->toDisplay() : account.balance));
    oldForm->addRow(QStringLiteral("备        注："), lineEdit(old, "EditRemark", 0, account.remark));

    auto* adjust = new QGroupBox(QStringLiteral("调整账户余额"), this);
    adjust->setObjectName(QStringLiteral("GroupBox2"));
    actual_ = lineEdit(adjust, "EditActual", 0);
    makeAmountField(actual_);
    auto* adjustForm = new QFormLayout(adjust);
    adjustForm->addRow(QStringLiteral("实际余额："), actual_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(old);
    layout->addWidget(adjust);
    layout->addLayout(addDialogButtons(this, {QStringLiteral("保存"), "BitBtn1", "BitBtn2"}, [this] { BitBtn1Click(); }).row);
    actual_->setFocus();
}

void TfrmA_TZ::BitBtn1Click()
{
    std::optional<Refusal> refused;
    // The raw text goes to the service, which does the empty check, the parsing and the comparison
    // with the stored balance.
    if (!guardAction(*ctx_.messages, this, [&] { refused = AccountService(*ctx_.dm).adjust(id_, actual_->text()); }))
        return;
    if (refused) {
        ctx_.messages->show(this, refused->message);
        actual_->setFocus();
        return;
    }
    ctx_.messages->show(this, QStringLiteral("恭喜！恭喜！ 调整账户余额 保存成功！"));
    accept();
}
