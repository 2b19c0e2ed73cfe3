#pragma once

// Waiting on another process: the condition is asked again until it holds or the time is up,
// so a test waits no longer than it must and a slow machine does not fail it.

#include <chrono>
#include <thread>

namespace tolvy::testing {

/// Asks the condition, then again every pollInterval, until it holds; false when the timeout
/// passed first.
template <class Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds timeout,
               std::chrono::milliseconds pollInterval = std::chrono::milliseconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(pollInterval);
  }
}

}  // namespace tolvy::testing
