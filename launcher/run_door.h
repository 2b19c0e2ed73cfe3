#pragma once

// The steps of one run of tolvy-door, in order, on whatever door host it is given.

#include <span>
#include <string>

#include "host/door_host.h"
#include "launcher/door_options.h"

namespace tolvy::launcher {

/// One run for one caller: the drop file read and copied, tolvy run in the ledger
/// directory, its end logged, the private copy removed, the caller's screen held. The exit
/// status: 0 after a normal run, 1 after a failure report, 2 when tolvy could not be run.
/// Ends the launcher by the signal that ended tolvy, once the copy is gone and the log
/// written. No exception leaves it.
int runDoor(const DoorOptions& options, host::DoorHost& host);

/// The whole command line's request: a run, --help or --version; a usage error is exit
/// status 2 with a message on standard error.
int runDoorCommand(std::span<const std::string> arguments, host::DoorHost& host);

}  // namespace tolvy::launcher
