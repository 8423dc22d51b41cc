#pragma once
// TfrmTXMes: the small window of one due monthly alert (three lines and
// "知道了"), and the check an entry window runs each time it is shown.

#include "alerts/alert_check.h"

#include <QDialog>

struct AppContext;
class QLabel;

class TfrmTXMes : public QDialog {
    Q_OBJECT
public:
    TfrmTXMes(const AlertMessage& alert, QWidget* parent = nullptr);
};

// Shows one TfrmTXMes after the other, modally, for every alert of the kind
// that is due this month.  Returns how many were shown.
// dueBefore: when given, only the alerts that were not yet due then are shown
// (a save that has just crossed a limit).
int showDueAlerts(AppContext& ctx, EntryKind kind, QWidget* parent, const QStringList* dueBefore = nullptr);
// The captions of the alerts of the kind that are due now.
QStringList dueAlertCaptions(AppContext& ctx, EntryKind kind);
