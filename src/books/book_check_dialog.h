#pragma once
// 检查账簿: runs the book check on its own thread and connection, with a
// progress bar, and shows the findings (one per line) or that the books are
// sound.  It only reads.

#include <QDialog>

#include <atomic>

struct AppContext;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

class TfrmBookCheck : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBookCheck(AppContext& ctx, QWidget* parent = nullptr);
    ~TfrmBookCheck() override;

    // Checks the data file and shows the result; returns when done.
    void runCheck();
    QStringList findings() const { return findings_; }

protected:
    void showEvent(QShowEvent* e) override;
    void reject() override;

private:
    AppContext& ctx_;
    QPlainTextEdit* report_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* again_ = nullptr;
    QStringList findings_;
    bool running_ = false;
    bool started_ = false;
    bool closeWhenDone_ = false;
    std::atomic_bool cancel_ = false;
};
