#pragma once

#include <string>
#include <string_view>

#include "runtime/failures/run_time_error.h"

namespace tolvy {

/// The line a launcher is handed after a failure (text/outcome_line.h): "error", the error
/// number and the report's text ("error 11 Division by zero in module TOLVY10  at address
/// 0006:0001").
std::string failureOutcome(ErrorNumber number, FailurePlace place);

/// A number text as an outcome carries it: without its leading blank (" .5" is ".5").
std::string_view outcomeFigure(std::string_view numberText);

}  // namespace tolvy
