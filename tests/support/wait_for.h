#pragma once

#include <functional>

// Runs the event loop until `done` answers true; false when `timeoutMs`
// ran out first.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 3000);
