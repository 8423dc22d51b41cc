#pragma once
// Long work off the window's thread while the window stays alive.

#include <functional>

// Runs `work` on a thread of its own; the window's thread keeps serving
// events meanwhile and calls `tick` ten times a second until the work is done.
void runOffThread(const std::function<void()>& work, const std::function<void()>& tick);
