#pragma once
// The desktop and the sound player as window tests see them: nothing is
// opened, started or played, every request is recorded.

#include "ui/desktop_service.h"
#include "ui/sound_player.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

class RecordingDesktopService : public DesktopService {
public:
    QList<QUrl> openedUrls;
    QStringList startedPrograms;
    QSet<QString> installedPrograms;   // names findProgram reports as installed
    bool startSucceeds = true;
    bool openSucceeds = true;          // false: as if no program opened the file
    bool opensSpreadsheets = true;     // false: as if the desktop named no program for a file
    int printerSetups = 0;

    bool openUrl(const QUrl& url) override { openedUrls << url; return openSucceeds; }
    bool canOpen(const QString&) override { return opensSpreadsheets; }
    bool startProgram(const QString& program, const QStringList&) override
    {
        startedPrograms << program;
        return startSucceeds;
    }
    QString findProgram(const QString& name) override
    {
        return installedPrograms.contains(name) ? QStringLiteral("/usr/bin/") + name : QString();
    }
    void printerSetup(QWidget*) override { ++printerSetups; }
};

class RecordingSoundPlayer : public SoundPlayer {
public:
    QStringList played;
    int stops = 0;
    void play(const QString& file) override { played << file; }
    void stop() override { ++stops; }
};
