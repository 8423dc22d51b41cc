#pragma once
// What the program asks of the desktop: open a web page or document in its
// default program, start another program, the printer set-up dialog.  Window
// tests use the recording implementation (tests/support/recording_services.h).

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

class QPrinter;
class QWidget;

class DesktopService {
public:
    virtual ~DesktopService() = default;
    virtual bool openUrl(const QUrl& url) = 0;
    // Whether the desktop names a program that opens the file (by its type).
    virtual bool canOpen(const QString& file) = 0;
    // Starts a program detached from this one; false when it could not start.
    virtual bool startProgram(const QString& program, const QStringList& arguments = {}) = 0;
    // Full path of an installed program found on the search path, empty when none.
    virtual QString findProgram(const QString& name) = 0;
    virtual void printerSetup(QWidget* parent) = 0;
};

class QtDesktopService : public DesktopService {
public:
    bool openUrl(const QUrl& url) override;
    bool canOpen(const QString& file) override;
    bool startProgram(const QString& program, const QStringList& arguments = {}) override;
    QString findProgram(const QString& name) override;
    void printerSetup(QWidget* parent) override;
};

// The printer every print of the program uses; the printer set-up dialog
// changes its settings.
QPrinter& programPrinter();

