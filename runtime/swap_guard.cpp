#include "runtime/swap_guard.h"

namespace tolvy {

void SwapGuard::lockLedgerUpdates() {
  if (!locked_) locked_ = directory_.lockLedgerUpdates();
}

void SwapGuard::holdEndSignals() {
  if (signalsHeld_) return;
  system_.holdEndSignals(true);
  signalsHeld_ = true;
}

void SwapGuard::release() {
  if (signalsHeld_) system_.holdEndSignals(false);
  signalsHeld_ = false;
  if (locked_) directory_.unlockLedgerUpdates();
  locked_ = false;
}

}  // namespace tolvy
