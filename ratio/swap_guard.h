#pragma once

// What keeps a ledger update whole: the directory's lock, from opening the ledger to the end
// of the swap, so that the next run in the directory reads the ledger this one leaves; and
// every signal that would end the run held for the swap's two commands, so that none leaves
// the board without a ledger. Both are given back by the end steps, through the run's guard
// slot, right after the outcome is handed over: never while a failure unwinds, since no other
// run may see a half-written work file before the channel slot has closed it, and a launcher
// must have the outcome of a run that a held signal then ends.

#include <chrono>
#include <string_view>

#include "runtime/failures/run_time_error.h"
#include "runtime/run_state.h"
#include "text/outcome_line.h"

namespace tolvy::ratio {

/// How long a run waits for the directory's lock: long enough for the runs of every other
/// node to finish, even on a slow disk; short enough that no caller waits long on whoever
/// keeps the lock instead. tolvy-ledger waits as long.
inline constexpr std::chrono::seconds kLedgerLockWait{30};

/// The lock file of the directory, made with the ledger's mode when missing, never removed.
inline constexpr std::string_view kLockFileName = "tolvy.lck";

/// Takes the directory's lock on its lock file, waiting at most 30 seconds for it: a lock
/// another keeps longer ends the run with "Permission denied" (a lock violation) at `heldAt`;
/// where the file system cannot lock at all, the run goes on without it (none); any other
/// failure (the lock file refused, no memory, an I/O error) ends the run at `refusedAt`,
/// before anything is touched.
text::LedgerLock lockLedgerUpdates(RunState& run, std::string_view ledgerName, FailurePlace heldAt,
                                   FailurePlace refusedAt);

/// The run-time error of a lock that could not be taken for any reason but another holding
/// it or the file system not locking at all.
ErrorNumber lockFailureNumber(host::DosError error);

/// Holds every signal that would end the run until the end steps.
void holdEndSignals(RunState& run);

}  // namespace tolvy::ratio
