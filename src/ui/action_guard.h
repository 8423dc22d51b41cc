#pragma once
// Runs one user action and turns an engine error into the error box, so the
// program keeps running (the action's transaction has rolled back by then).
// An action that found the data file busy runs once more before it is refused;
// one that collided with another program's on a server runs again a few times.

#include <functional>

#include <QString>

class MessageService;
class QWidget;

// True when the action ran to its end.  `caption` titles the error box.
bool guardAction(MessageService& messages, QWidget* parent, const std::function<void()>& action,
                 const QString& caption = QString());
