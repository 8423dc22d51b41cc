#include "ui/action_guard.h"

#include "data/database.h"
#include "ui/message_service.h"

#include <QRandomGenerator>
#include <QThread>

bool guardAction(MessageService& messages, QWidget* parent, const std::function<void()>& action, const QString& caption)
{
    // Another program that held the data file past the wait gets one more
    // chance: the action rolled back whole, so it runs again from the start.
    for (int attempt = 1;; ++attempt) {
        try {
            action();
            return true;
        } catch (const DbError& e) {
            if (e.busy() && attempt == 1)
                continue;
            // On a server, another program's action collided with this one:
            // nothing of it was written, so it runs again a few times, each
            // time after a longer random pause so the two do not meet again.
            if (e.conflict() && attempt < Database::kActionAttempts) {
                QThread::msleep(QRandomGenerator::global()->bounded(5, 20) * attempt);
                continue;
            }
            messages.error(parent, caption, e.busy() ? dataFileBusyMessage()
                                              : e.conflict() ? serverConflictMessage() : e.message());
        } catch (const std::exception& e) {
            messages.error(parent, caption, QString::fromLocal8Bit(e.what()));
        }
        return false;
    }
}
