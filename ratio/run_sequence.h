#pragma once

#include <string_view>

#include "runtime/run_state.h"

namespace tolvy::ratio {

/// The 17 banner lines, each printed as a whole line.
void showBanner(Console& console);

/// The whole run, from the screen clear to the normal end.
void runRatioUpdate(RunState& run, std::string_view commandTail);

}  // namespace tolvy::ratio
