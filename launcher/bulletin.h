#pragma once

// tolvy-door --bulletin: after a call that replaced the ledger, the bulletins are written by
// tolvy-ledger, under the door's lock, so that they are current with no nightly event.

#include <chrono>
#include <string>
#include <vector>

#include "host/door_host.h"

namespace tolvy::launcher {

/// How long tolvy-ledger may take: the door's lock is waited for at most 30 seconds, and the
/// rest is time to write.
inline constexpr std::chrono::seconds kBulletinTime{40};

/// Writes the files as `tolvy-ledger --dir DIRECTORY bulletin FILE...` does, in one run of the
/// tolvy-ledger beside the launcher; `paths` are the files as given, a relative one already
/// taken in the directory. The warnings for the log, each naming what was not written and
/// why; none when all were.
std::vector<std::string> writeBulletins(host::TolvyProcess& process, host::EndingSignals& signals,
                                        const std::string& directory,
                                        const std::vector<std::string>& paths);

}  // namespace tolvy::launcher
