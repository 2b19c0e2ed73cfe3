#pragma once

// What tolvy's end means for the board: the launcher's exit status and the log's fields.

#include <string>
#include <utility>
#include <vector>

#include "host/door_host.h"

namespace tolvy::launcher {

inline constexpr int kNormalEnd = 0;
inline constexpr int kFailureReport = 1;
inline constexpr int kNotRun = 2;

struct EndMeaning {
  int status = kFailureReport;
  bool failureReport = false;  // tolvy ended with its run-time error report
  std::vector<std::pair<std::string, std::string>> fields;  // "report", "failure", "signal"
};

/// Reads the outcome line tolvy handed over ("report 4.854369E-03 206 ledger=replaced",
/// "error 11 Division by zero in module ..."): only a report whose ledger was replaced is a
/// normal end. signalName names the signal that ended tolvy, if one did.
EndMeaning describeEnd(const host::TolvyEnd& end, const std::string& signalName);

}  // namespace tolvy::launcher
