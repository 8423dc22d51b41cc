/*
 * Builds a dialog's foot row from a plan: the default button, an optional exit button wired to
 * reject, and stretches that push them to the right or centre them. layOutGroupDialog then puts a
 * group box above such a row.
 */
#include "ui/dialog_buttons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

DialogButtons addDialogButtons(QDialog* dialog, const DialogButtonsPlan& plan, const std::function<void()>& action)
{
    DialogButtons b;
    b.action = new QPushButton(plan.caption, dialog);
    b.action->setObjectName(QLatin1String(plan.name));
    b.action->setDefault(true);
    if (action)
        QObject::connect(b.action, &QPushButton::clicked, dialog, action);
    if (plan.exitName) {
        b.exit = new QPushButton(plan.exitCaption, dialog);
        b.exit->setObjectName(QLatin1String(plan.exitName));
        // Without this, the exit button would become the default while it has the focus, and Enter
        // would reject the dialog.
        b.exit->setAutoDefault(false);
        QObject::connect(b.exit, &QPushButton::clicked, dialog, &QDialog::reject);
    }

    b.row = new QHBoxLayout;
    b.row->addStretch();
    b.row->addWidget(b.action);
    if (b.exit) {
        if (plan.centred)
            b.row->addSpacing(12);
        b.row->addWidget(b.exit);
    }
    // A trailing stretch balances the leading one to centre the pair; without it the buttons sit
    // at the right edge.
    if (plan.centred)
        b.row->addStretch();
    return b;
}

QVBoxLayout* layOutGroupDialog(QDialog* dialog, QWidget* group, QLayout* buttons)
{
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->addWidget(group);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    return layout;
}
