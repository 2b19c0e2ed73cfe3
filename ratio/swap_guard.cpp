#include "ratio/swap_guard.h"

#include "runtime/files/dos_failures.h"

namespace tolvy::ratio {
namespace {

// The guard slot. Giving back what was never taken is harmless, so it needs no record of its
// own of what is held.
void releaseSwapGuard(const host::Host& host) {
  host.system.holdEndSignals(false);
  host.directory.unlockDirectory();
}

}  // namespace

// A lock that could not be taken for any reason but "not supported" fails as opening the
// lock file would: a critical error by its number, no memory as out of memory, the rest
// (a refused or planted entry among them) as a path or file access error.
ErrorNumber lockFailureNumber(host::DosError error) {
  if (error == host::DosError::notEnoughMemory) return ErrorNumber::outOfMemory;
  return transferFailureNumber(error, false);
}

text::LedgerLock lockLedgerUpdates(RunState& run, std::string_view ledgerName, FailurePlace heldAt,
                                   FailurePlace refusedAt) {
  run.guardSlot = &releaseSwapGuard;
  const host::DosError taken =
      run.host.directory.lockDirectory(kLockFileName, ledgerName, kLedgerLockWait);
  switch (taken) {
    case host::DosError::none:
      return text::LedgerLock::held;
    case host::DosError::invalidFunction:
      return text::LedgerLock::none;
    case host::DosError::lockViolation:
      raiseRunTimeError(criticalErrorNumber(taken, false), heldAt);
    default:
      raiseRunTimeError(lockFailureNumber(taken), refusedAt);
  }
}

void holdEndSignals(RunState& run) {
  run.guardSlot = &releaseSwapGuard;
  run.host.system.holdEndSignals(true);
}

}  // namespace tolvy::ratio
