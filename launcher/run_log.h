#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "launcher/drop_copy.h"

namespace tolvy::launcher {

/// What one log line says about a run.
struct LogEntry {
  std::time_t start = 0;
  std::string dropFile;  // as given, made absolute
  CallerLines caller;
  /// How it ended, in order: "report", "failure", "signal" or "error" with its text.
  std::vector<std::pair<std::string, std::string>> outcome;
};

/// One line, local time in ISO 8601 first, then NAME="value" fields; a value's '"', '\'
/// and control bytes are escaped, bytes 80h to FFh kept as the drop file has them:
/// 2026-01-05T14:03:22+01:00 drop="/sbbs/node1/DOOR.SYS" user="CORPORAL CLEGG"
/// calls="2060" messages="10" report="4.854369E-03 206"
std::string logLine(const LogEntry& entry);

/// The log file named by --log, opened for appending when the run starts. A log that
/// cannot be opened or written is a warning on standard error, never a reason not to run.
class RunLog {
 public:
  explicit RunLog(const std::optional<std::string>& path);
  ~RunLog();
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;

  /// Appends the entry's line in one write, so lines of nodes that end at once never mix.
  void append(const LogEntry& entry);

 private:
  std::string path_;
  int fd_ = -1;
};

/// "tolvy-door: warning: TEXT" on standard error.
void warn(const std::string& text);

}  // namespace tolvy::launcher
