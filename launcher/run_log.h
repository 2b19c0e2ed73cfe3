#pragma once

// The launcher's log line and its messages: what a sysop reads afterwards and what a caller
// may see on the screen meanwhile.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/door_host.h"
#include "launcher/drop_lines.h"

namespace tolvy::launcher {

/// The longest value a log field holds, in bytes before escaping; a longer one is cut there.
inline constexpr std::size_t kLongestLogValue = 256;
/// The longest message the launcher writes on standard error (after "tolvy-door: ").
inline constexpr std::size_t kLongestMessage = 160;

/// What one log line says about a run.
struct LogEntry {
  std::string time;      // local time in ISO 8601
  std::string dropFile;  // as given, made absolute
  CallerLines caller;
  /// Then, in order: "warning", "report", "failure", "error" or "signal" with its text.
  std::vector<std::pair<std::string, std::string>> fields;
};

/// One line, the time first, then NAME="value" fields; a value's '"', '\' and control bytes
/// are escaped, bytes 80h to FFh kept as the drop file has them; a value cut at
/// kLongestLogValue bytes has "..." after its closing quote:
/// 2026-01-05T14:03:22+01:00 drop="/sbbs/node1/DOOR.SYS" user="CORPORAL CLEGG"
/// calls="2060" messages="10" report="4.854369E-03 206"
std::string logLine(const LogEntry& entry);

/// The text as one line fit for a caller's screen and the log alike: 7-bit printable bytes
/// only (others shown as '?'), at most kLongestMessage bytes, its middle left out ("...")
/// when it would be longer.
std::string screenMessage(std::string_view text);

/// A message of the launcher's own, as screenMessage makes it: "WHAT PATH: REASON".
std::string launchMessage(std::string_view what, std::string_view path, std::string_view reason);
/// The same for a failure of the host, its refusal in words.
std::string launchMessage(std::string_view what, const host::DoorFailure& failure);

}  // namespace tolvy::launcher
