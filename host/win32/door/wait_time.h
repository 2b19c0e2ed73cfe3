#pragma once

#include <windows.h>

#include <algorithm>
#include <chrono>

namespace tolvy::host {

/// What is left of the time until the deadline, as Windows' waits take it: 0 once it has
/// passed, and never INFINITE.
inline DWORD millisecondsUntil(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
  return left <= 0 ? 0 : static_cast<DWORD>(std::min<long long>(left, INFINITE - 1));
}

}  // namespace tolvy::host
