/*
 * Builds the backup and restore dialogs on a shared frame: hint labels, a path row with a pick
 * button, and a bottom row whose action button calls act. TfrmBackup writes a backup file to the
 * chosen path and, on every close, saves the automatic-backup checkbox. TfrmRecover runs
 * BackupService::prepareRestore on a worker thread behind a progress window, then finishes the
 * restore on the calling thread. On success it closes the open book and opens one of two windows,
 * depending on whether any book remains.
 */
#include "books/backup_dialog.h"

#include "data/data_services.h"
#include "data/database.h"
#include "data/program_state.h"
#include "ui/app_context.h"
#include "ui/form_fields.h"
#include "ui/action_guard.h"
#include "ui/dialog_buttons.h"
#include "ui/message_service.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>

#include <atomic>
#include <memory>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// With no parent given, the shell widget becomes the parent.
BackupDialogFrame::BackupDialogFrame(AppContext& ctx, const Texts& texts, QWidget* parent)
    : QDialog(parent ? parent : ctx.shellWidget()), ctx_(ctx), backups_(*ctx.dm, ctx.folder)
{
    setObjectName(QLatin1String(texts.objectName));
    setWindowTitle(texts.caption);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    int n = 0;
    for (const QString& hint : texts.hints) {
        auto* label = new QLabel(hint, this);
        // Hint labels are numbered from 1; TfrmRecover finds the first one by this name.
        label->setObjectName(QStringLiteral("LabHint%1").arg(++n));
        layout->addWidget(label);
    }
    layout->addStretch();

    auto* pathRow = new QHBoxLayout;
    auto* pathLabel = new QLabel(texts.pathLabel, this);
    pathRow->addWidget(pathLabel);
    path_ = new QLineEdit(this);
    linkLabel(pathLabel, path_);
    path_->setObjectName(QStringLiteral("EdtPath"));
    pathRow->addWidget(path_, 1);
    auto* pick = new QPushButton(QStringLiteral("选择路径"), this);
    pick->setObjectName(QStringLiteral("ButPath"));
    pick->setAutoDefault(false);
    pathRow->addWidget(pick);
    layout->addLayout(pathRow);
    layout->addStretch();

    const DialogButtons buttons = addDialogButtons(this, {texts.action, texts.actionName, "ButExit"}, [this] { act(); });
    // The row is kept so subclasses can insert widgets into it, as TfrmBackup does with its
    // checkbox.
    bottomRow_ = buttons.row;
    action_ = buttons.action;
    layout->addLayout(bottomRow_);

    // pickPath is looked up when the button is clicked, not when the frame is built.
    connect(pick, &QPushButton::clicked, this, [this] { pickPath(); });
    setFixedSize(530, 210);
}

// ---------------------------------------------------------------- backup

TfrmBackup::TfrmBackup(AppContext& ctx, QWidget* parent)
    : BackupDialogFrame(ctx,
                        {"TfrmBackup", QStringLiteral("数据备份"),
                         {QStringLiteral("单击[选择路径]按钮选择正确备份路径，再单击[备份]按钮即可。")},
                         QStringLiteral("选择备份路径："), QStringLiteral("备份"), "ButBackup"},
                        parent)
{
    automatic_ = new QCheckBox(QStringLiteral("退出软件自动备份"), this);
    automatic_->setObjectName(QStringLiteral("ChkAuto"));
    automatic_->setChecked(backups_.automaticBackup());
    bottomRow_->insertWidget(0, automatic_);
}

void TfrmBackup::pickPath()
{
    // Picking a path by hand unchecks the automatic backup.
    automatic_->setChecked(false);
    const QString folder = ctx_.messages->pickFolder(this, QStringLiteral("选择备份路径："));
    // A cancelled pick returns an empty folder and clears the path. Otherwise the service's backup
    // file name is joined onto the folder.
    path_->setText(folder.isEmpty() ? QString()
                                    : QDir::toNativeSeparators(QDir(folder).filePath(backups_.backupFileName())));
}

void TfrmBackup::act()
{
    const QString target = path_->text();
    if (target.isEmpty()) {
        ctx_.messages->show(this, QStringLiteral("路径不能为空！"));
        path_->setFocus();
        return;
    }
    const bool written = backups_.backup(QDir::fromNativeSeparators(target));
    ctx_.messages->show(this, written ? QStringLiteral("数据备份成功！") : QStringLiteral("数据备份失败！"));
    // The dialog closes after the result message, whether the backup succeeded or failed.
    accept();
}

void TfrmBackup::done(int result)
{
    // done runs for accept and reject alike, so the checkbox state is saved however the dialog
    // closes.
    guardAction(*ctx_.messages, this, [this] { backups_.setAutomaticBackup(automatic_->isChecked()); });
    BackupDialogFrame::done(result);
}

// ---------------------------------------------------------------- restore

TfrmRecover::TfrmRecover(AppContext& ctx, QWidget* parent)
    : BackupDialogFrame(ctx,
                        {"TfrmRecover", QStringLiteral("数据恢复"),
                         {QStringLiteral("注意：数据恢复容易造成数据丢失。"),
                          QStringLiteral("选择备份文件，单击 恢复 按钮，即可完成数据恢复操作。")},
                         QStringLiteral("选择备份文件："), QStringLiteral("恢复"), "ButRestore"},
                        parent)
{
    path_->setReadOnly(true);
    // Relies on the frame naming the first hint "LabHint1"; if that name changes, findChild
    // returns null here.
    findChild<QLabel*>(QStringLiteral("LabHint1"))->setStyleSheet(QStringLiteral("color: red;"));
}

void TfrmRecover::preset(const QString& file)
{
    path_->setText(QDir::toNativeSeparators(file));
}

void TfrmRecover::pickPath()
{
    const QString file = ctx_.messages->openFile(this, QStringLiteral("打开数据备份文件"), QStringLiteral("数据文件|*.hlx"));
    path_->setText(QDir::toNativeSeparators(file));
}

void TfrmRecover::act()
{
    const QString file = path_->text();
    if (file.isEmpty()) {
        ctx_.messages->show(this, QStringLiteral("请选择备份文件"));
        return;
    }
    if (!ctx_.messages->question(this, QStringLiteral("恢复数据"), QStringLiteral("确认要恢复数据吗?"), false))
        return;
    // The copy and its checks take seconds on a large file: they run on a
    // thread of their own while a progress window shows that work goes on.
    std::atomic_bool cancelled = false;
    BackupService::PreparedRestore prepared;
    const QString live = ctx_.dm->db().path();
    const QString chosen = QDir::fromNativeSeparators(file);
    const QString folder = ctx_.folder;
    QProgressDialog progress(QStringLiteral("正在检查备份文件，请稍候……"), QStringLiteral("取消"), 0, 0, this);
    progress.setObjectName(QStringLiteral("RestoreProgress"));
    progress.setWindowTitle(QStringLiteral("数据恢复"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    // Cancel only sets the flag. prepareRestore checks the callback and stops when it returns
    // false.
    connect(&progress, &QProgressDialog::canceled, this, [&cancelled] { cancelled = true; });
    // The thread captures these locals by reference. They stay alive because wait() below joins
    // the thread before this function returns.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        prepared = BackupService::prepareRestore(chosen, live, folder, [&cancelled] { return !cancelled.load(); });
    }));
    // A local event loop keeps the window and the progress dialog responsive until the thread
    // finishes.
    QEventLoop wait;
    connect(worker.get(), &QThread::finished, &wait, &QEventLoop::quit);
    worker->start();
    wait.exec();
    // Makes sure the thread has fully ended before prepared is read.
    worker->wait();
    progress.reset();

    bool restored = false;
    // finishRestore runs on this thread. If guardAction does not complete it, restored stays false
    // and the failure branch runs.
    guardAction(*ctx_.messages, this, [&] { restored = backups_.finishRestore(prepared); });
    if (!restored) {
        // The reason matters to the user: other programs still on a server
        // book, a file that is no data file, or one far larger than its data.
        const QStringList why = backups_.lastProblems();
        ctx_.messages->show(this, !why.isEmpty()
                                      ? QStringLiteral("数据恢复失败！\n\n") + why.join(u'\n')
                                      : QStringLiteral("数据恢复失败！"));
        return;
    }
    ctx_.messages->show(this, QStringLiteral("数据恢复成功！"));
    accept();
    // The restored file is a new start: no book is open until the user logs in.
    if (!ctx_.shell)
        return;
    ctx_.shell->closeBook();
    // If the restored file contains no books, the new-book window opens instead of the open-book
    // window.
    const bool books = !ctx_.dm->pickList(PickList::Books).isEmpty();
    ctx_.shell->openWindow(books ? QStringLiteral("TfrmOpenBook") : QStringLiteral("TfrmNewBook"));
}
