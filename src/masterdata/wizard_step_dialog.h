#pragma once
// The two steps of the first-use wizard after the book itself: family
// members (TfrmNewF, "下一步") and accounts with their opening amounts
// (TfrmNewA, "完成", then the log-in).  Each holds the list window of its
// kind in wizard form and goes on only when the list has a row.

#include "ui/app_context.h"

#include <QDialog>

class QPushButton;
class RecordWindow;

class WizardStepDialog : public QDialog {
    Q_OBJECT
public:
    enum Step { Family, Accounts };
    WizardStepDialog(AppContext& ctx, Step step, QWidget* parent = nullptr);

    RecordWindow* list() const { return list_; }
    QPushButton* nextButton() const { return next_; }

public slots:
    // "下一步" / "完成": refuses an empty list, otherwise runs the next step and closes.
    void ButNextClick();
    // Esc or closing: the book stays created; a message tells how to go on.
    void reject() override;

private:
    AppContext& ctx_;
    Step step_;
    RecordWindow* list_ = nullptr;
    QPushButton* next_ = nullptr;
};
