/*
 * Turns a message into a LaunchError, which DoorRun::run catches.
 */
#include "launcher/launch_error.h"

namespace tolvy::launcher {

void raiseLaunchError(const std::string& message) {
  throw LaunchError(message);
}

}  // namespace tolvy::launcher
