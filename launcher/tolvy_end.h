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
  // "warning", "report", "failure", "signal"
  std::vector<std::pair<std::string, std::string>> fields;
};

/// Reads the outcome line tolvy handed over (text/outcome_line.h: "report 4.854369E-03 206
/// ledger=replaced", "error 11 Division by zero in module ..."): only a report whose ledger was
/// replaced, and brought to the disk, is a normal end. A report of a run without the lock has
/// a warning that nodes running at once may lose updates. signalName names the signal that
/// ended tolvy, if one did.
EndMeaning describeEnd(const host::TolvyEnd& end, const std::string& signalName);

}  // namespace tolvy::launcher
