#pragma once

#include <cstdint>
#include <string>

#include "runtime/run_state.h"

namespace tolvy {

/// The run-time error report, byte for byte: a line end, the message, the module and the
/// failure place (not for group 98h), a line end.
std::string runTimeErrorReport(ErrorNumber errorNumber, FailurePlace place);

/// Writes the report through DOS.
void showRunTimeErrorReport(RunState& run, ErrorNumber errorNumber, FailurePlace place);

/// "Hit any key to return to system" and one key, when a failure ended the run on a console
/// whose input and output are both the terminal.
void closingPrompt(RunState& run);

}  // namespace tolvy
