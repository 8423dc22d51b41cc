#pragma once
// The button row at the foot of a dialog: the default button and, when it
// is named, a second one that leaves the dialog without doing anything.
// Only the default button reacts to Enter: the exit button never takes the
// default over when it has the focus.

#include <QString>

#include <functional>

class QDialog;
class QHBoxLayout;
class QLayout;
class QPushButton;
class QVBoxLayout;
class QWidget;

struct DialogButtonsPlan {
    QString caption;                   // the default button
    const char* name = nullptr;
    const char* exitName = nullptr;    // no exit button without a name
    QString exitCaption = QStringLiteral("退出");
    bool centred = false;              // at the right unless centred, with a gap between the two
};

struct DialogButtons {
    QHBoxLayout* row = nullptr;
    QPushButton* action = nullptr;
    QPushButton* exit = nullptr;       // rejects the dialog; null when there is none
};

// The buttons are the dialog's children; `action` (when given) runs on a click of the default button.
DialogButtons addDialogButtons(QDialog* dialog, const DialogButtonsPlan& plan, const std::function<void()>& action = {});

// The small book dialogs: their one group above the button row, at the same margins.
QVBoxLayout* layOutGroupDialog(QDialog* dialog, QWidget* group, QLayout* buttons);
