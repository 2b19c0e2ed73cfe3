#pragma once

// What keeps a ledger update whole: the directory's lock, from opening the ledger to the end
// of the swap, so that the next run in the directory reads the ledger this one leaves; and
// every signal that would end the run held for the swap's two commands, so that none leaves
// the board without a ledger. Both are given back by the end steps, through the run's guard
// slot, right after the outcome is handed over: never while a failure unwinds, since no other
// run may see a half-written work file before the channel slot has closed it, and a launcher
// must have the outcome of a run that a held signal then ends.

#include <chrono>

#include "runtime/failures/run_time_error.h"
#include "runtime/run_state.h"

namespace tolvy::ratio {

/// How long a run waits for the directory's lock: long enough for the runs of every other
/// node to finish, even on a slow disk; short enough that no caller waits long on whoever
/// keeps the lock instead. tolvy-ledger waits as long.
inline constexpr std::chrono::seconds kLedgerLockWait{30};

/// Takes the directory's lock, waiting at most 30 seconds for it: a lock another keeps longer
/// ends the run with "Permission denied" (a lock violation) at `at`; where the file system
/// refuses the lock, the run goes on without it.
void lockLedgerUpdates(RunState& run, FailurePlace at);

/// Holds every signal that would end the run until the end steps.
void holdEndSignals(RunState& run);

}  // namespace tolvy::ratio
