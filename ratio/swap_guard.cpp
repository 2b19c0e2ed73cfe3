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

void lockLedgerUpdates(RunState& run, FailurePlace at) {
  run.guardSlot = &releaseSwapGuard;
  const host::DosError taken = run.host.directory.lockDirectory(kLedgerLockWait);
  if (taken == host::DosError::lockViolation) {
    raiseRunTimeError(criticalErrorNumber(taken, false), at);
  }
}

void holdEndSignals(RunState& run) {
  run.guardSlot = &releaseSwapGuard;
  run.host.system.holdEndSignals(true);
}

}  // namespace tolvy::ratio
