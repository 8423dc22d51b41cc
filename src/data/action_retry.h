#pragma once
// Runs one whole action (its own Transaction inside `action`).  On a server,
// an action that collided with another program's (DbError::conflict():
// nothing of it was kept) is run again a few times (Database::kActionAttempts
// in all), each time after a longer random pause so that the two do not meet
// again; then it is refused (DbError with serverConflictMessage()).  Windows
// (guardAction), imports and the tool (Database::runAction) all go through it.

#include <functional>

void retryOnConflict(const std::function<void()>& action);
