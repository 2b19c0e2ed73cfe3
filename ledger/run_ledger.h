#pragma once

// tolvy-ledger's commands, in order: the command line, the ledger directory, then one command
// under the door's lock.

#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "host/host.h"
#include "host/ledger_host.h"
#include "ledger/ledger_options.h"

namespace tolvy::ledger {

/// Exit statuses.
inline constexpr int kSound = 0;
inline constexpr int kFound = 1;   // check: problems found; remove: no such line
inline constexpr int kFailed = 2;  // the ledger could not be read or written, a bad command line
inline constexpr int kLockFailed = 125;  // lock: no lock, so the command was not run
inline constexpr int kNoCommand = 127;   // lock: the command could not be started

/// What a command is given.
struct LedgerServices {
  host::Host host;
  host::LedgerHost& system;
  std::ostream& out;
  std::ostream& err;
};

/// The command line read; usage, help and version answered here with the exit status.
std::variant<LedgerOptions, int> startLedger(const std::vector<std::string>& args,
                                             std::ostream& out, std::ostream& err);

/// Makes the ledger directory the current one, the bulletins' paths made absolute first;
/// false, said on err, when it cannot.
bool enterLedgerDirectory(LedgerOptions& options, std::ostream& err);

/// Runs the command in the current directory; its exit status.
int runLedger(const LedgerOptions& options, LedgerServices& services);

}  // namespace tolvy::ledger
