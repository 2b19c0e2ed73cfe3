#pragma once

#include <stdexcept>
#include <string>

namespace tolvy::launcher {

/// Whatever keeps the launcher from running tolvy: the message names what and where.
class LaunchError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// "WHAT PATH: the system's reason for errno".
[[noreturn]] void raiseLaunchError(const std::string& what, const std::string& path, int error);

}  // namespace tolvy::launcher
