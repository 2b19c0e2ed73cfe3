#pragma once

#include <chrono>

#include "host/host.h"
#include "runtime/failures/run_time_error.h"

namespace tolvy {

/// What keeps a ledger update whole: the lock that makes other runs in the directory wait,
/// from opening the ledger to the end of the swap, and the ending signals held for the
/// swap's two commands. Given back at the end of the swap, or by the end steps after a
/// failure once the channels are closed, so that no other run sees a half-written work file.
class SwapGuard {
 public:
  SwapGuard(host::Directory& directory, host::System& system)
      : directory_(directory), system_(system) {}
  SwapGuard(const SwapGuard&) = delete;
  SwapGuard& operator=(const SwapGuard&) = delete;

  /// Takes the directory's lock, waiting at most `wait`: a lock another keeps longer ends the
  /// run with "Permission denied" (a lock violation) at `at`; where the file system refuses
  /// it the run goes on without.
  void lockLedgerUpdates(std::chrono::milliseconds wait, FailurePlace at);
  /// Holds every signal that would end the run until release.
  void holdEndSignals();
  /// Gives back whatever is held; harmless when nothing is.
  void release();

 private:
  host::Directory& directory_;
  host::System& system_;
  bool locked_ = false;
  bool signalsHeld_ = false;
};

}  // namespace tolvy
