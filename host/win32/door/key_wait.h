#pragma once

#include <chrono>

#include "host/door_host.h"
#include "host/win32/door/caller_link.h"
#include "host/win32/door/end_events.h"

namespace tolvy::host {

/// Waits at most `pause` for a key on the console, read raw and given its mode back
/// afterwards; every key from the wait's start counts.
KeyWaitEnd waitForKeyOnConsole(HANDLE input, std::chrono::milliseconds pause, EndEvents& events);

/// Waits at most `pause` for a key from the caller's connection, or from a pipe; every key
/// from the wait's start counts.
KeyWaitEnd waitForKeyOnLink(CallerLink& link, std::chrono::milliseconds pause,
                            ConnectionRules& rules, EndEvents& events);

}  // namespace tolvy::host
