#include "ui/action_guard.h"

#include "data/database.h"
#include "ui/message_service.h"

bool guardAction(MessageService& messages, QWidget* parent, const std::function<void()>& action)
{
    try {
        action();
        return true;
    } catch (const DbError& e) {
        messages.error(parent, QString(), e.message());
    } catch (const std::exception& e) {
        messages.error(parent, QString(), QString::fromLocal8Bit(e.what()));
    }
    return false;
}
