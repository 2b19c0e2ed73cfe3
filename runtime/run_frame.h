#pragma once

#include <functional>

#include "host/host.h"
#include "runtime/run_state.h"

namespace tolvy {

using Program = std::function<void(RunState& run)>;

/// One whole run: the start steps, the program, the end steps. Gives the exit code, 0
/// after a normal end and after a failure alike.
int runInFrame(const host::Host& host, const Program& program);

/// The program's last step: the end steps without a failure.
void normalEnd(RunState& run);

}  // namespace tolvy
