#pragma once

#include <string_view>

#include "runtime/run_state.h"

namespace tolvy::ratio {

/// Copies the ledger "tolvy.dat" to the work file "tolvy.tmp", the user's record in place
/// of the user's own lines, or added at the end when there were none. A swap that an earlier
/// run left half done (no ledger, a work file) is finished first.
void updateRatioLedger(RunState& run, std::string_view userName, std::string_view record);

/// Makes the work file the ledger: "del tolvy.dat", then "ren tolvy.tmp tolvy.dat".
void swapRatioLedger(RunState& run);

}  // namespace tolvy::ratio
