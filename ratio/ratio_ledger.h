#pragma once

#include <string_view>

#include "runtime/run_state.h"
#include "text/outcome_line.h"

namespace tolvy::ratio {

/// Copies the ledger "tolvy.dat" to the work file "tolvy.tmp", the user's record in place
/// of the user's own lines, or added at the end when there were none, under the directory's
/// lock; the ledger is opened only once the lock is taken. A swap that an earlier run left
/// half done (no ledger, a work file) is finished first. Says whether the lock is held: none
/// only where the file system cannot lock at all.
text::LedgerLock updateRatioLedger(RunState& run, std::string_view userName,
                                   std::string_view record);

using text::LedgerSwap;

/// Makes the work file the ledger: "del tolvy.dat", then "ren tolvy.tmp tolvy.dat"; then
/// looks at what the commands left, whichever interpreter ran them, so that a swap the host
/// refused is never taken for a saved update, nor a look that failed for either answer, nor a
/// rename the built-in interpreter could not bring to the disk for a lasting one. The lock and the
/// held signals stay with the run until its end steps have handed the outcome over.
LedgerSwap swapRatioLedger(RunState& run);

}  // namespace tolvy::ratio
