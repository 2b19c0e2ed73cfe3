#pragma once

// A sysop's program the launcher runs after tolvy (tolvy-ledger, writing the bulletins): in a
// process group of its own, so that the terminal's Ctrl-C does not reach it, with each ending
// signal passed on to it by the launcher instead.

#include <string_view>

#include "host/door_host.h"
#include "host/posix/door/end_signals.h"

namespace tolvy::host {

/// The program of that name in the launcher's own directory, else the name for a search of
/// PATH.
std::string programBesideLauncher(std::string_view name);

DoorResult<ToolEnd> runToolProcess(const ToolStart& start, EndSignals& signals);

}  // namespace tolvy::host
