// Account: the program entry.  One program per data file, then the main window's
// start-up, then the event loop.

#include "app/main_window.h"
#include "app/program_folder.h"
#include "app/single_instance.h"
#include "data/database.h"
#include "ui/desktop_service.h"
#include "ui/message_service.h"
#include "ui/sound_player.h"

#include <QApplication>

namespace {

// An engine error that escapes a window's own handling ends in the error box;
// the program keeps running.
class AccountApplication : public QApplication {
public:
    AccountApplication(int& argc, char** argv, MessageService& messages)
        : QApplication(argc, argv), messages_(messages)
    {
    }

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const DbError& e) {
            messages_.error(activeWindow(), QString(), e.message());
        } catch (const std::exception& e) {
            messages_.error(activeWindow(), QString(), QString::fromLocal8Bit(e.what()));
        }
        return false;
    }

private:
    MessageService& messages_;
};

} // namespace

int main(int argc, char** argv)
{
    QtMessageService messages;
    AccountApplication app(argc, argv, messages);
    QApplication::setApplicationName(QStringLiteral("Account"));

    SingleInstance instance(SingleInstance::lockPathFor(ProgramFiles{programFolder()}.database()));
    if (!TfrmMain::claimSingleInstance(instance, messages))
        return 1;

    QtDesktopService desktop;
    MediaSoundPlayer sound;
    TfrmMain main(programFolder(), {&messages, &desktop, &sound});
    if (!main.FormCreate())
        return 1;
    main.show();
    return app.exec();
}
