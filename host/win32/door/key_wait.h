#pragma once

#include <chrono>

#include "host/door_host.h"
#include "host/win32/door/caller_link.h"
#include "host/win32/door/end_events.h"

namespace tolvy::host {

/// Waits at most `pause` for a key on standard input, as DoorHost::waitForKey says: a
/// console read raw, a pipe as it comes.
KeyWaitEnd waitForKeyOnStandardInput(std::chrono::milliseconds pause, ConnectionRules& rules,
                                     EndEvents& events);

/// Drops what standard input holds, as DoorHost::dropTypedKeys says.
void dropTypedKeysOnStandardInput();

/// Waits at most `pause` for a key from the caller's connection; every byte from now counts.
KeyWaitEnd waitForKeyOnLink(CallerLink& link, std::chrono::milliseconds pause,
                            ConnectionRules& rules, EndEvents& events);

}  // namespace tolvy::host
