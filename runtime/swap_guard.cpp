/*
 * Each hold is taken once and remembered in a flag, so that a repeated call changes nothing and
 * release undoes just what was taken.
 */
#include "runtime/swap_guard.h"

#include "runtime/files/dos_failures.h"

namespace tolvy {

void SwapGuard::lockLedgerUpdates(std::chrono::milliseconds wait, FailurePlace at) {
  if (locked_) return;
  const host::DosError taken = directory_.lockDirectory(wait);
  if (taken == host::DosError::lockViolation) {
    raiseRunTimeError(criticalErrorNumber(taken, false), at);
  }
  // Any other error leaves the flag false, so release will not unlock.
  locked_ = taken == host::DosError::none;
}

void SwapGuard::holdEndSignals() {
  if (signalsHeld_) return;
  system_.holdEndSignals(true);
  signalsHeld_ = true;
}

void SwapGuard::release() {
  if (signalsHeld_) system_.holdEndSignals(false);
  signalsHeld_ = false;
  if (locked_) directory_.unlockDirectory();
  locked_ = false;
}

}  // namespace tolvy
