/*
 * TfrmUWarn builds on RecordWindow, which calls back into listQuery, showRow, beginNew, saveNew
 * and deleteCurrent. This class supplies the alert form (kind radios, member box, amount, hint)
 * and hands every write to AlertSettingsService. After a write it reloads with Ref and reselects
 * the row by ID. Enable, disable and modify come from popup items. Modify opens TfrmUWarn_M, which
 * edits only amount and hint and saves through a fresh service.
 */
#include "alerts/alert_settings_window.h"

#include "alerts/alert_check.h"
#include "ui/action_guard.h"
#include "ui/byte_limit.h"
#include "ui/dialog_buttons.h"
#include "ui/form_fields.h"
#include "ui/message_service.h"
#include "ui/pick_boxes.h"
#include "data/text_limits.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QString kNote = QStringLiteral("说明：每月 记账金额 达到 提醒金额 就有提示。");

QLineEdit* amountField(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("EditMoney"));
    makeAmountField(edit);
    return edit;
}

QLineEdit* hintField(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("EditHint"));
    edit->setMinimumWidth(260);
    limitBytes(edit, kAlertHintBytes);
    return edit;
}

RecordWindowOptions alertOptions()
{
    RecordWindowOptions o;
    o.objectName = QStringLiteral("TfrmUWarn");
    o.caption = QStringLiteral("提醒设置");
    o.detailCaption = QStringLiteral("提醒信息");
    // The window has no edit mode of its own; changes go through the 修改 popup item and
    // TfrmUWarn_M.
    o.hasEdit = false;
    o.titleSort = false;
    o.hiddenColumns = {QStringLiteral("账薄名称"), QStringLiteral("ID")};
    o.moneyColumns = {QStringLiteral("提醒金额")};
    return o;
}

} // namespace

TfrmUWarn::TfrmUWarn(AppContext& ctx, QWidget* parent) : RecordWindow(ctx, alertOptions(), parent), service_(*ctx.dm)
{
    QGridLayout* grid = detailLayout();
    auto* kindRow = new QHBoxLayout;
    kinds_ = new QButtonGroup(this);
    for (EntryKind k : alertKinds()) {
        auto* radio = new QRadioButton(entryKindWord(k), detailGroup());
        // Each radio's group ID is its EntryKind value, so checkedId converts straight back to a
        // kind in saveNew, and a kind maps to its button in showRow.
        radio->setObjectName(QStringLiteral("RBKind%1").arg(int(k)));
        kinds_->addButton(radio, int(k));
        kindRow->addWidget(radio);
    }
    kindRow->addStretch();
    // Expense is checked at start and again in beginNew, so a kind is selected before saveNew
    // reads checkedId.
    kinds_->button(int(EntryKind::Expense))->setChecked(true);
    member_ = new QComboBox(detailGroup());
    member_->setObjectName(QStringLiteral("DBComFamily"));
    member_->setMinimumWidth(160);
    ctx_.boxes->DBComFamily(member_);
    amount_ = amountField(detailGroup());
    hint_ = hintField(detailGroup());
    grid->addWidget(new QLabel(QStringLiteral("提醒类别："), detailGroup()), 0, 0);
    grid->addLayout(kindRow, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("家庭成员："), detailGroup()), 1, 0);
    grid->addWidget(member_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("提醒金额："), detailGroup()), 1, 2);
    grid->addWidget(amount_, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("提醒提示："), detailGroup()), 2, 0);
    grid->addWidget(hint_, 2, 1, 1, 3);
    grid->addWidget(new QLabel(kNote, detailGroup()), 3, 0, 1, 4);
    grid->setColumnStretch(4, 1);

    addPopupItem<TfrmUWarn>("S1", QStringLiteral("启用 &S"), &TfrmUWarn::S1Click);
    addPopupItem<TfrmUWarn>("E1", QStringLiteral("停用 &E"), &TfrmUWarn::E1Click);
    popupMenu()->addSeparator();
    addPopupItem<TfrmUWarn>("M1", QStringLiteral("修改 &M"), &TfrmUWarn::M1Click);

    // Loads the list, then enters Browse, the only state in which showRow fills the form.
    Ref();
    setState(State::Browse);
}

ListQuery TfrmUWarn::listQuery() const { return service_.listQuery(); }

void TfrmUWarn::showRow(int row)
{
    // Outside Browse, while a new alert is being typed, a row change must not overwrite the form.
    if (state() != State::Browse)
        return;
    // A negative row, as with an empty list, clears the form while the kind radios keep their last
    // choice.
    if (row < 0) {
        member_->setCurrentIndex(-1);
        amount_->clear();
        hint_->clear();
        return;
    }
    const QString kind = model()->value(row, QStringLiteral("提醒类别")).toString();
    // Compares the stored kind word with each alert kind's word; an unknown word leaves the radios
    // unchanged.
    for (EntryKind k : alertKinds())
        if (entryKindWord(k) == kind)
            kinds_->button(int(k))->setChecked(true);
    // findText gives -1 for a member no longer in the box, which shows an empty member.
    member_->setCurrentIndex(member_->findText(model()->value(row, QStringLiteral("家庭成员")).toString()));
    amount_->setText(Money::fromCents(model()->value(row, QStringLiteral("提醒金额")).toLongLong()).toPlain());
    hint_->setText(model()->value(row, QStringLiteral("提醒提示")).toString());
}

void TfrmUWarn::beginNew()
{
    kinds_->button(int(EntryKind::Expense))->setChecked(true);
    member_->setCurrentIndex(-1);
    amount_->clear();
    hint_->clear();
    member_->setFocus();
}

bool TfrmUWarn::saveNew()
{
    const QString kind = entryKindWord(EntryKind(kinds_->checkedId()));
    // Index -1 is sent as an empty member, so the service refuses it as missing.
    const QString member = member_->currentIndex() < 0 ? QString() : member_->currentText();
    qint64 id = 0;
    const std::optional<Refusal> refused = service_.add(kind, member, amount_->text(), hint_->text(), &id);
    if (refused) {
        messages().show(this, refused->message);
        // The refusal's field picks the input that gets focus; Remark and any other field fall to
        // the hint.
        QWidget* field = refused->field == InputField::Member   ? static_cast<QWidget*>(member_)
                         : refused->field == InputField::Amount ? static_cast<QWidget*>(amount_)
                                                                  : static_cast<QWidget*>(hint_);
        field->setFocus();
        return false;
    }
    // Reloads, then selects by ID, because the new row's position in the sorted list is not known.
    Ref();
    selectId(id);
    return true;
}

void TfrmUWarn::deleteCurrent()
{
    service_.remove(currentId());
    Ref();
}

void TfrmUWarn::setCurrentState(const QString& state)
{
    if (model()->rowCount() == 0 || currentRow() < 0)
        return;
    const qint64 id = currentId();
    // The list is reloaded and the same alert reselected only when guarded returns true.
    if (guarded([&] { service_.setState(id, state); })) {
        Ref();
        selectId(id);
    }
}

void TfrmUWarn::S1Click() { setCurrentState(kStateOn); }
void TfrmUWarn::E1Click() { setCurrentState(kStateOff); }

void TfrmUWarn::M1Click()
{
    if (currentRow() < 0)
        return;
    const qint64 id = currentId();
    std::optional<AlertSetting> alert;
    // The setting is read again from the database, not from the grid. A failed read, or a row gone
    // from the book, leaves nothing to edit.
    if (!guarded([&] { alert = service_.setting(id); }) || !alert)
        return;
    TfrmUWarn_M dialog(ctx_, *alert, this);
    if (dialog.exec() == QDialog::Accepted) {
        Ref();
        selectId(id);
    }
}

TfrmUWarn_M::TfrmUWarn_M(AppContext& ctx, const AlertSetting& alert, QWidget* parent)
    : QDialog(parent), ctx_(ctx), id_(alert.id)
{
    setObjectName(QStringLiteral("TfrmUWarn_M"));
    setWindowTitle(QStringLiteral("预警修改"));
    auto* group = new QGroupBox(QStringLiteral("提醒信息"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto* kind = new QLabel(alert.kind, group);
    kind->setObjectName(QStringLiteral("LabKind"));
    auto* member = new QLabel(alert.member, group);
    member->setObjectName(QStringLiteral("LabFamily"));
    amount_ = amountField(group);
    amount_->setText(alert.amount.toPlain());
    hint_ = hintField(group);
    hint_->setText(alert.hint);
    auto* form = new QFormLayout(group);
    form->addRow(QStringLiteral("提醒类别："), kind);
    form->addRow(QStringLiteral("家庭成员："), member);
    form->addRow(QStringLiteral("提醒金额："), amount_);
    form->addRow(QStringLiteral("提醒提示："), hint_);
    form->addRow(new QLabel(kNote, group));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(addDialogButtons(this, {QStringLiteral("保存"), "BitBtn1", "BitBtn2"}, [this] { BitBtn1Click(); }).row);
}

void TfrmUWarn_M::BitBtn1Click()
{
    std::optional<Refusal> refused;
    // A new service is built on each save; it holds only references to the data module and its
    // database.
    if (!guardAction(*ctx_.messages, this,
                     [&] { refused = AlertSettingsService(*ctx_.dm).update(id_, amount_->text(), hint_->text()); }))
        return;
    if (refused) {
        ctx_.messages->show(this, refused->message);
        (refused->field == InputField::Amount ? amount_ : hint_)->setFocus();
        return;
    }
    ctx_.messages->show(this, QStringLiteral("提醒修改 保存成功！"));
    accept();
}
