/*
 * Shows the reminder sound's path under the program folder and lets the user pick an MP3 into a
 * second field. Either file can be played through the shared sound player when it exists. On 替换
 * the chosen file is copied over the reminder sound. Playback stops when the dialog finishes and
 * before a replace.
 */
#include "alerts/sound_dialog.h"

#include "program/reminder_sound.h"
#include "ui/message_service.h"
#include "ui/sound_player.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString openSoundFileMessage() { return QStringLiteral("请打开声音文件！"); }

QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace

// Without a parent, the dialog is owned by the main window, so it opens over it.
TfrmSound::TfrmSound(AppContext& ctx, QWidget* parent) : QDialog(parent ? parent : ctx.shellWidget()), ctx_(ctx)
{
    setObjectName(QStringLiteral("TfrmSound"));
    setWindowTitle(QStringLiteral("计划提醒声音设置"));

    auto* now = new QGroupBox(QStringLiteral("当前声音"), this);
    now->setObjectName(QStringLiteral("GroupBox1"));
    // Read-only, because the current path changes only when the file at it is replaced.
    current_ = new QLineEdit(QDir::toNativeSeparators(reminderSoundPath(ctx_.folder)), now);
    current_->setObjectName(QStringLiteral("EditCurrent"));
    current_->setReadOnly(true);
    current_->setMinimumWidth(360);
    QPushButton* play = button(now, "ButPlay", QStringLiteral("播放"));
    auto* nowRow = new QHBoxLayout(now);
    nowRow->addWidget(new QLabel(QStringLiteral("声音路径："), now));
    nowRow->addWidget(current_, 1);
    nowRow->addWidget(play);

    auto* other = new QGroupBox(QStringLiteral("更换声音"), this);
    other->setObjectName(QStringLiteral("GroupBox2"));
    chosen_ = new QLineEdit(other);
    chosen_->setObjectName(QStringLiteral("EditNew"));
    open_ = button(other, "ButOpen", QStringLiteral("打开"));
    QPushButton* tryOut = button(other, "ButTry", QStringLiteral("试听"));
    auto* otherRow = new QHBoxLayout(other);
    otherRow->addWidget(new QLabel(QStringLiteral("声音路径："), other));
    otherRow->addWidget(chosen_, 1);
    otherRow->addWidget(open_);
    otherRow->addWidget(tryOut);

    QPushButton* replace = button(this, "ButReplace", QStringLiteral("替换"));
    QPushButton* exit = button(this, "ButExit", QStringLiteral("退出"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(replace);
    buttons->addWidget(exit);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(now);
    layout->addWidget(other);
    layout->addLayout(buttons);

    connect(play, &QPushButton::clicked, this, &TfrmSound::ButPlayClick);
    connect(open_, &QPushButton::clicked, this, &TfrmSound::ButOpenClick);
    connect(tryOut, &QPushButton::clicked, this, &TfrmSound::ButTryClick);
    connect(replace, &QPushButton::clicked, this, &TfrmSound::ButReplaceClick);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    // Closing the dialog ends what it played.
    connect(this, &QDialog::finished, this, [this] {
        // ctx_.sound may be null, so every use is checked; without a player, playing and stopping
        // do nothing.
        if (ctx_.sound)
            ctx_.sound->stop();
    });
}

void TfrmSound::playIfPresent(const QString& file)
{
    // An empty path points the user at 打开 instead of playing nothing.
    if (file.isEmpty()) {
        ctx_.messages->show(this, openSoundFileMessage());
        open_->setFocus();
        return;
    }
    // A path that leads nowhere would otherwise look like a silent sound.
    if (!QFileInfo(QDir::fromNativeSeparators(file)).isFile()) {
        ctx_.messages->show(this, QStringLiteral("声音文件不存在：") + file);
        return;
    }
    // The player gets a path with forward slashes, while the fields show native separators.
    if (ctx_.sound)
        ctx_.sound->play(QDir::fromNativeSeparators(file));
}

void TfrmSound::ButPlayClick() { playIfPresent(current_->text()); }
void TfrmSound::ButTryClick() { playIfPresent(chosen_->text()); }

void TfrmSound::ButOpenClick()
{
    const QString file = ctx_.messages->openFile(this, QStringLiteral("打开"), QStringLiteral("mp3文件|*.mp3"), chosen_->text());
    // A cancelled file dialog returns an empty name, which keeps the earlier choice.
    if (!file.isEmpty())
        chosen_->setText(QDir::toNativeSeparators(file));
}

void TfrmSound::ButReplaceClick()
{
    // The reminder file must not be in use while it is replaced.
    if (ctx_.sound)
        ctx_.sound->stop();
    // Playback is stopped before the empty check, so a 试听 in progress ends on any 替换 click.
    if (chosen_->text().isEmpty()) {
        ctx_.messages->show(this, openSoundFileMessage());
        open_->setFocus();
        return;
    }
    // Both paths go to replaceReminderSound in internal form. current_ needs no update because the
    // target path stays the same.
    if (!replaceReminderSound(QDir::fromNativeSeparators(chosen_->text()), reminderSoundPath(ctx_.folder))) {
        ctx_.messages->show(this, QStringLiteral("替换失败！"));
        return;
    }
    ctx_.messages->show(this, QStringLiteral("替换成功！"));
    // Clearing the field marks the choice as used; 播放 now plays the replaced sound.
    chosen_->clear();
}
