#pragma once

#include <stdexcept>
#include <string>

namespace tolvy::launcher {

/// Whatever keeps the launcher from running tolvy: the message names what and where, one
/// line fit for a caller's screen (launchMessage).
class LaunchError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Ends the run before tolvy starts, with the message on standard error and in the log.
[[noreturn]] void raiseLaunchError(const std::string& message);

}  // namespace tolvy::launcher
