#pragma once

// The door host of the platform the launcher is built for, as its entry point sees it. The
// build chooses its implementation: host/posix/door/ or host/win32/door/.

#include <memory>
#include <string>
#include <vector>

#include "host/door_host.h"

namespace tolvy::host {

/// The real door host, made once by the entry point; it holds the ending signals from now on.
std::unique_ptr<DoorHost> makeNativeDoorHost();

/// The arguments after the program's name, as bytes.
std::vector<std::string> nativeDoorArguments(int argc, const char* const* argv);

}  // namespace tolvy::host
