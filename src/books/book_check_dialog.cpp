/*
 * Runs the book check on a worker thread with its own database connection and shows the outcome in
 * the dialog. runCheck starts one thread per run, the first time through a queued call from
 * showEvent. The worker fills result_ and resultNotes_ and posts progress to the bar, and
 * QThread::finished brings showResult onto the dialog's thread. The atomic cancel_ flag is
 * returned as false to the check on its next progress report; reject and the destructor set it,
 * and reject leaves the closing to showResult.
 */
#include "books/book_check_dialog.h"

#include "books/book_check_service.h"
#include "data/database.h"
#include "ui/app_context.h"
#include "ui/dialog_buttons.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <memory>

BookCheckDialog::BookCheckDialog(AppContext& ctx, QWidget* parent)
    : QDialog(parent ? parent : ctx.shellWidget()), ctx_(ctx)
{
    setObjectName(QStringLiteral("BookCheckDialog"));
    setWindowTitle(QStringLiteral("检查账簿"));
    auto* layout = new QVBoxLayout(this);
    auto* hint = new QLabel(QStringLiteral("核对每个账户的余额与资金流动日志、每条记录与其日志、已还/已收/收益金额与明细记录。"
                                           "只检查，不修改任何数据。"),
                            this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("ProgressCheck"));
    layout->addWidget(progress_);
    report_ = new QPlainTextEdit(this);
    report_->setObjectName(QStringLiteral("MemReport"));
    report_->setReadOnly(true);
    report_->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(report_, 1);
    const DialogButtons buttons = addDialogButtons(this, {QStringLiteral("重新检查"), "ButCheck", "ButExit"}, [this] { runCheck(); });
    again_ = buttons.action;
    layout->addLayout(buttons.row);
    resize(720, 460);
}

BookCheckDialog::~BookCheckDialog()
{
    // The worker's lambda captures this, so the thread is stopped and joined before the members it
    // writes are destroyed.
    cancel_ = true;
    if (worker_)
        worker_->wait();
}

void BookCheckDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!started_) {
        started_ = true;
        // Queued so the dialog is shown before the check starts; started_ keeps a later show from
        // starting another run.
        QMetaObject::invokeMethod(this, &BookCheckDialog::runCheck, Qt::QueuedConnection);
    }
}

void BookCheckDialog::reject()
{
    // Closing while the check runs stops it first.
    if (running_) {
        cancel_ = true;
        closeWhenDone_ = true;
        return;
    }
    QDialog::reject();
}

void BookCheckDialog::runCheck()
{
    if (running_ || !ctx_.db)
        return;
    running_ = true;
    started_ = true;
    cancel_ = false;
    again_->setEnabled(false);
    report_->setPlainText(QStringLiteral("正在检查……"));
    // A range of 0 to 0 shows a busy bar until the first progress report sets the real range.
    progress_->setRange(0, 0);

    // Its own connection on its own thread: the window stays responsive and
    // the program's connection is left alone.
    const QString path = ctx_.db->path();
    result_.clear();
    resultNotes_.clear();
    worker_.reset(QThread::create([this, path] {
        try {
            Database db(path);
            result_ = BookCheckService(db).check([this](int done, int total) {
                // Progress is reported on the worker thread, so the update is posted to the bar's
                // own thread.
                QMetaObject::invokeMethod(progress_, [this, done, total] {
                    progress_->setRange(0, total);
                    progress_->setValue(done);
                });
                // False asks the check to stop and report partial results.
                return !cancel_.load();
            }, &resultNotes_);
        } catch (const DbError& e) {
            result_ = {e.message()};
        }
    }));
    connect(worker_.get(), &QThread::finished, this, &BookCheckDialog::showResult);
    worker_->start();
}

void BookCheckDialog::showResult()
{
    // Waiting here ensures the worker's writes to result_ and resultNotes_ are complete before
    // they are read.
    worker_->wait();
    findings_ = result_;
    QString report = findings_.isEmpty()
                         ? QStringLiteral("检查完毕：账簿一致，未发现问题。")
                         : QStringLiteral("检查完毕：发现 %1 处问题。\n").arg(findings_.size()) + findings_.join(u'\n');
    if (!resultNotes_.isEmpty())
        report += QStringLiteral("\n\n说明（不是问题）：\n") + resultNotes_.join(u'\n');
    report_->setPlainText(report);
    progress_->setRange(0, 1);
    progress_->setValue(1);
    again_->setEnabled(true);
    running_ = false;
    if (closeWhenDone_)
        QDialog::reject();
}
