#pragma once

// What a caller on a connection is sent before tolvy's own bytes.

#include <string_view>

#include "host/door_host.h"

namespace tolvy::launcher {

/// The screen cleared and the cursor at home, as tolvy clears a terminal at its start.
inline constexpr std::string_view kClearScreen = "\x1b[2J\x1b[H";

/// The bytes that start the caller's screen: on a terminal of the host's own tolvy clears it
/// itself; its redirected lines on a pipe clear nothing, so the launcher does, unless the
/// caller asked for plain text (DOOR32.SYS emulation 0), whose terminal takes no sequence.
std::string_view callerScreenStart(host::ConnectionRoute route, bool asciiOnly);

}  // namespace tolvy::launcher
