#pragma once

// remove: every line the door would replace for a name taken out of the ledger, written as
// the door writes it.

#include <string_view>

#include "ledger/run_ledger.h"

namespace tolvy::ledger {

/// Under the door's lock (taken already): copies the ledger to the work file without the
/// name's lines, then swaps as the door does, the ledger's mode and owner kept. kSound with
/// the count said, kFound with the ledger untouched when there is no such line, kFailed when
/// the ledger cannot be read or replaced.
int removeUser(std::string_view name, LedgerServices& services);

}  // namespace tolvy::ledger
