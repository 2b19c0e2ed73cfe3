#include "launcher/launch_error.h"

#include <cstring>

namespace tolvy::launcher {

void raiseLaunchError(const std::string& what, const std::string& path, int error) {
  throw LaunchError(what + " " + path + ": " + std::strerror(error));
}

}  // namespace tolvy::launcher
