#pragma once
// Playing a sound file once, in the background (the plan reminder).  Tests use
// the recording player (tests/support/recording_services.h), so no audio
// device is needed.

#include <QString>
#include <QStringList>
#include <memory>

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Starts playing the file and returns at once.
    virtual void play(const QString& file) = 0;
    // Stops playing and releases the file.
    virtual void stop() = 0;
};

class QMediaPlayer;
class QAudioOutput;

class MediaSoundPlayer : public SoundPlayer {
public:
    MediaSoundPlayer();
    ~MediaSoundPlayer() override;
    void play(const QString& file) override;
    void stop() override;

private:
    // Made on first use: the media back end is slow to start.
    std::unique_ptr<QAudioOutput> output_;
    std::unique_ptr<QMediaPlayer> player_;
};

