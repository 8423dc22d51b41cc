#include "ui/action_guard.h"

#include "data/action_retry.h"
#include "data/database.h"
#include "ui/message_service.h"

bool guardAction(MessageService& messages, QWidget* parent, const std::function<void()>& action, const QString& caption)
{
    // Another program that held the data file past the wait gets one more
    // chance: the action rolled back whole, so it runs again from the start.
    // A collision on a server is run again by retryOnConflict.
    for (int attempt = 1;; ++attempt) {
        try {
            retryOnConflict(action);
            return true;
        } catch (const DbError& e) {
            if (e.busy() && attempt == 1)
                continue;
            messages.error(parent, caption, e.busy() ? dataFileBusyMessage()
                                              : e.conflict() ? serverConflictMessage() : e.message());
        } catch (const std::exception& e) {
            messages.error(parent, caption, QString::fromLocal8Bit(e.what()));
        }
        return false;
    }
}
