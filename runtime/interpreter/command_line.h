#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/run_state.h"

namespace tolvy {

/// Runs one command line through the command interpreter and waits for it. What the
/// command achieved is never looked at; only an interpreter that cannot be started fails.
void runCommandLine(RunState& run, std::string_view command, FailurePlace at);

/// The interpreter named by the first environment entry that begins with "COMSPEC=",
/// compared byte for byte; nothing when there is none.
std::optional<std::string> interpreterPath(const std::vector<std::string>& environment);

/// What the interpreter is given: "/C" and the command, or nothing for an empty command.
std::vector<std::string> interpreterArguments(std::string_view command);

}  // namespace tolvy
