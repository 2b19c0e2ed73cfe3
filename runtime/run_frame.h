#pragma once

#include <functional>
#include <string_view>

#include "host/host.h"
#include "runtime/run_state.h"

namespace tolvy {

using Program = std::function<void(RunState& run)>;

/// One whole run: the start steps, the program, the end steps. Gives the exit code, 0
/// after a normal end and after a failure alike.
int runInFrame(const host::Host& host, const Program& program);

/// The program's last step: the end steps without a failure. The outcome is the line that
/// says how the program's run went, handed to a launcher before anything the run still holds
/// (the ledger lock, held signals) is given back.
void normalEnd(RunState& run, std::string_view outcome);

}  // namespace tolvy
