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
/// The longest line the launcher writes on standard error, its line end not counted.
inline constexpr std::size_t kLongestLine = 160;
/// What starts each of those lines, and a warning's after it.
inline constexpr std::string_view kLineStart = "tolvy-door: ";
inline constexpr std::string_view kWarningStart = "warning: ";
/// The longest message, which the log holds as it is: a line without its start.
inline constexpr std::size_t kLongestMessage = kLongestLine - kLineStart.size();
inline constexpr std::size_t kLongestWarning = kLongestMessage - kWarningStart.size();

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

/// One line fit for a caller's screen and the log alike: `before`, `middle` and `after`, in
/// 7-bit printable bytes only (others shown as '?'), at most `room` bytes; when longer, the
/// middle of `middle` is left out ("..."), never a byte of the other two.
std::string fittedMessage(std::string_view before, std::string_view middle, std::string_view after,
                          std::size_t room = kLongestMessage);

/// The text as fittedMessage makes it, the whole text the part that may be cut.
std::string screenMessage(std::string_view text);

/// A message of the launcher's own: "WHAT PATH: REASON", only the path cut to fit `room`.
std::string launchMessage(std::string_view what, std::string_view path, std::string_view reason,
                          std::size_t room = kLongestMessage);
/// The reason of a failure of the host: its refusal in words, or the system's.
std::string failureReason(const host::DoorFailure& failure);
/// A launch message for a failure of the host, its reason as failureReason gives it.
std::string launchMessage(std::string_view what, const host::DoorFailure& failure,
                          std::size_t room = kLongestMessage);

}  // namespace tolvy::launcher
