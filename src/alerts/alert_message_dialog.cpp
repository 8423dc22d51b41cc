/*
 * Shows due alerts as modal dialogs, each with three selectable labels and one centred button. It
 * also lists the captions of due alerts, so a caller can compare before and after a save; the
 * caption serves as an alert's identity.
 */
#include "alerts/alert_message_dialog.h"

#include "ui/app_context.h"
#include "ui/dialog_buttons.h"

#include <QLabel>
#include <QVBoxLayout>

TfrmTXMes::TfrmTXMes(const AlertMessage& alert, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmTXMes"));
    setWindowTitle(alert.caption);
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 14);
    layout->setSpacing(10);
    const QString lines[] = {alert.member, alert.amounts, alert.hint};
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(lines[i], this);
        label->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(label);
    }
    const DialogButtons buttons =
        addDialogButtons(this, {.caption = QStringLiteral("知道了"), .name = "Button1", .centred = true}, [this] { accept(); });
    layout->addSpacing(6);
    layout->addLayout(buttons.row);
    setMinimumWidth(360);
}

int showDueAlerts(AppContext& ctx, EntryKind kind, QWidget* parent, const QStringList* dueBefore)
{
    const QList<AlertMessage> due = dueAlerts(*ctx.dm, kind);
    // Centred on the main window when there is one.
    QWidget* owner = ctx.shell ? ctx.shellWidget() : parent;
    int shown = 0;
    for (const AlertMessage& alert : due) {
        // A caption carries member, month and kind, so an alert already due before the save is
        // skipped and only one that has just crossed its limit is shown.
        if (dueBefore && dueBefore->contains(alert.caption))
            continue;
        // Each box runs its own event loop, so the next alert appears only after the previous one
        // is closed.
        TfrmTXMes box(alert, owner);
        box.exec();
        ++shown;
    }
    return shown;
}

QStringList dueAlertCaptions(AppContext& ctx, EntryKind kind)
{
    QStringList captions;
    for (const AlertMessage& alert : dueAlerts(*ctx.dm, kind))
        captions << alert.caption;
    return captions;
}
