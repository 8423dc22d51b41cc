/*
 * Builds one modal dialog for two edits of a name-list row: its use count or its pinyin code. The
 * kind picks the object name, the title, the input limit and whether only digits may be typed.
 * editNameCode opens the dialog, and ButMedClick stores the value through setUseCount or
 * setPinyinCode. Only a stored value accepts the dialog, so the opener lists again only then.
 */
#include "masterdata/name_code_dialog.h"

#include "masterdata/name_list_service.h"
#include "ui/action_guard.h"
#include "ui/byte_limit.h"
#include "ui/dialog_buttons.h"
#include "ui/message_service.h"
#include "data/text_limits.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

NameCodeDialog::NameCodeDialog(AppContext& ctx, Kind kind, const NameCodeTarget& target, QWidget* parent)
    : QDialog(parent), ctx_(ctx), kind_(kind), target_(target)
{
    const bool count = kind == UseCount;
    setObjectName(count ? QStringLiteral("TfrmJZCS") : QStringLiteral("TfrmPY"));
    const QString caption = count ? target.name + QStringLiteral(" 的记账次数") : target.name + QStringLiteral(" 拼音码 修改");
    // The use-count window title is fixed, while the pinyin title carries the row's name. The
    // group box always shows the caption.
    setWindowTitle(count ? QStringLiteral("修改记账次数") : caption);

    // The table and the row key travel with the dialog, as the opener set them.
    auto* table = new QLabel(QLatin1String(nameListInfo(target.list).table), this);
    table->setObjectName(QStringLiteral("Lab_F"));
    table->hide();
    auto* id = new QLabel(QString::number(target.id), this);
    id->setObjectName(QStringLiteral("Lab_ID"));
    id->hide();

    auto* group = new QGroupBox(caption, this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    edit_ = new QLineEdit(target.current, group);
    edit_->setObjectName(count ? QStringLiteral("EditCount") : QStringLiteral("EditPY"));
    if (count) {
        limitBytes(edit_, kUseCountDigits);
        // The pattern accepts an empty text, so setUseCount still has to refuse an empty count.
        edit_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit_));
    } else {
        limitBytes(edit_, kPinyinCodeBytes);
    }
    auto* form = new QFormLayout(group);
    form->addRow(count ? QStringLiteral("记账次数：") : QStringLiteral("拼  音  码："), edit_);

    const DialogButtons buttons = addDialogButtons(this, {QStringLiteral("修改"), "BitBtn1"}, [this] { ButMedClick(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons.row);
    setMinimumWidth(320);
    edit_->selectAll();
}

void NameCodeDialog::ButMedClick()
{
    std::optional<Refusal> refused;
    const bool ran = guardAction(*ctx_.messages, this, [&] {
        refused = kind_ == UseCount ? setUseCount(*ctx_.dm, target_.list, target_.id, edit_->text())
                                    : setPinyinCode(*ctx_.dm, target_.list, target_.id, edit_->text());
    });
    // If the guarded store did not run through, the dialog stays open and nothing more is shown
    // here.
    if (!ran)
        return;
    // A refusal keeps the dialog open, with the focus back in the edit so the value can be typed
    // again.
    if (refused) {
        ctx_.messages->show(this, refused->message);
        edit_->setFocus();
        return;
    }
    accept();
}

bool editNameCode(AppContext& ctx, NameCodeDialog::Kind kind, const NameCodeTarget& target, QWidget* parent)
{
    NameCodeDialog dialog(ctx, kind, target, parent);
    // True only when ButMedClick accepted, that is, when a value was stored.
    return dialog.exec() == QDialog::Accepted;
}
