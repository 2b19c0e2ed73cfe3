#pragma once

#include <string_view>

#include "runtime/run_state.h"

namespace tolvy::ratio {

/// Copies the ledger "tolvy.dat" to the work file "tolvy.tmp", the user's record in place
/// of the user's own lines, or added at the end when there were none. A swap that an earlier
/// run left half done (no ledger, a work file) is finished first.
void updateRatioLedger(RunState& run, std::string_view userName, std::string_view record);

/// What the swap left, as the directory shows it afterwards.
enum class LedgerSwap {
  replaced,   // the work file is gone and the ledger is there: the update is saved
  unchanged,  // the ledger is still there and the work file too: the update waits in it
  missing,    // there is no ledger: the update waits in the work file, for the next run
};

/// Makes the work file the ledger: "del tolvy.dat", then "ren tolvy.tmp tolvy.dat"; then
/// looks at what the commands left, whichever interpreter ran them, so that a swap the host
/// refused is never taken for a saved update. The lock and the held signals stay with the
/// run until its end steps have handed the outcome over.
LedgerSwap swapRatioLedger(RunState& run);

}  // namespace tolvy::ratio
