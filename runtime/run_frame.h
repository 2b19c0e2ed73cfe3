#pragma once

#include <functional>

#include "host/host.h"
#include "runtime/run_time.h"

namespace tolvy {

using Program = std::function<void(RunTime& run)>;

/// One whole run: the start steps, the program, the end steps. Gives the exit code, 0
/// after a normal end and after a failure alike.
int runProgram(const host::Host& host, const Program& program);

/// Gives up the directory lock and lets hang-ups through again, where the run holds them.
void releaseSwapHold(RunTime& run);

/// The program's last step: the end steps without a failure.
void normalEnd(RunTime& run);

}  // namespace tolvy
