#pragma once

// The ledger copy: copyLinesOneByOne made fast for a ledger, whose lines are nearly all
// printable bytes and CR LF, carried over as they stand.

#include <cstddef>

#include "runtime/files/text_files.h"

namespace tolvy {

/// The same as copyLinesOneByOne: the same bytes written, the same transfers in the same
/// order, every failure at the same place, the same count of lines replaced. The lines of one
/// record that are carried over with their CR LF as it stands are found from one map of the
/// record's control bytes and written together, and only the lines that pass the cheap
/// test are put to the exact rule.
std::size_t copyLines(TextFiles& files, int from, int to, const LineReplacement& replacement,
                      const LineCopyPlaces& at);

}  // namespace tolvy
