#pragma once

#include <string_view>

#include "runtime/run_state.h"

namespace tolvy {

/// The interpreter used when the environment names none: "del NAME" and "ren OLD NEW",
/// names taken by the DOS name rules. A command that fails shows the interpreter's own
/// message through DOS; nothing here ends the run.
void runBuiltinCommand(RunState& run, std::string_view commandLine);

}  // namespace tolvy
