/*
 * Plays sound files through a media player and audio output made on first play; each play stops
 * what was playing first, and stop clears the source so the file is let go.
 */
#include "ui/sound_player.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

MediaSoundPlayer::MediaSoundPlayer() = default;

MediaSoundPlayer::~MediaSoundPlayer()
{
    stop();
}

void MediaSoundPlayer::play(const QString& file)
{
    if (!player_) {
        output_ = std::make_unique<QAudioOutput>();
        player_ = std::make_unique<QMediaPlayer>();
        player_->setAudioOutput(output_.get());
    }
    player_->stop();
    player_->setSource(QUrl::fromLocalFile(file));
    player_->play();
}

void MediaSoundPlayer::stop()
{
    if (!player_)
        return;
    player_->stop();
    player_->setSource(QUrl());
}
