#pragma once
// 检查账簿: runs the book check on its own thread and connection, with a
// progress bar, and shows the findings (one per line) or that the books are
// sound.  It only reads.

#include <QDialog>

#include <atomic>
#include <memory>

struct AppContext;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QThread;

class BookCheckDialog : public QDialog {
    Q_OBJECT
public:
    explicit BookCheckDialog(AppContext& ctx, QWidget* parent = nullptr);
    ~BookCheckDialog() override;

    // Starts the check of the data file; the result shows when it is done.
    void runCheck();
    bool running() const { return running_; }
    QStringList findings() const { return findings_; }

protected:
    void showEvent(QShowEvent* e) override;
    void reject() override;

private:
    void showResult();

    AppContext& ctx_;
    std::unique_ptr<QThread> worker_;
    QStringList result_;      // written by the worker, read once it has finished
    QStringList resultNotes_; // the same
    QPlainTextEdit* report_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* again_ = nullptr;
    QStringList findings_;
    bool running_ = false;
    bool started_ = false;
    bool closeWhenDone_ = false;
    std::atomic_bool cancel_ = false;
};
