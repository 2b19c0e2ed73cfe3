#pragma once

#include <chrono>
#include <string_view>

#include "host/door_host.h"
#include "host/posix/door/end_signals.h"

namespace tolvy::host {

/// Waits at most `pause` for a key on the descriptor, as DoorHost::waitForKey says.
KeyWaitEnd waitForKeyOn(int fd, std::chrono::milliseconds pause, ConnectionRules& rules,
                        EndSignals& signals);

/// Sends the bytes, waiting for a slow reader at most a few seconds.
DoorStatus sendAll(int fd, std::string_view bytes);

}  // namespace tolvy::host
