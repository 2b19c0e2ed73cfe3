#pragma once

#include <string>

#include "runtime/run_state.h"

namespace tolvy {

/// The line a launcher is handed at the end of the run: "report" and the report's figures
/// in number text ("report 4.854369E-03 206"), or "error", the error number and the
/// report's text ("error 11 Division by zero in module TOLVY10  at address 0006:0001").
std::string runOutcome(const RunState& run);

}  // namespace tolvy
