#pragma once

// How tolvy hands a launcher the line that says how its run ended: the launcher names, in
// one environment variable, the descriptor (POSIX) or inherited handle (Windows) it reads,
// and tolvy writes the line there, ended by a line feed.

#include <optional>
#include <string>
#include <string_view>

namespace tolvy::host {

/// The variable's name, without its "=".
inline constexpr std::string_view kOutcomeVariable = "TOLVY_OUTCOME_FD";

/// The environment entry that names the descriptor or handle: "TOLVY_OUTCOME_FD=3".
inline std::string outcomeVariableEntry(std::string_view number) {
  std::string entry(kOutcomeVariable);
  entry += '=';
  entry += number;
  return entry;
}

/// True for an environment entry that sets the variable.
inline bool isOutcomeVariableEntry(std::string_view entry) {
  return entry.size() > kOutcomeVariable.size() && entry.starts_with(kOutcomeVariable) &&
         entry[kOutcomeVariable.size()] == '=';
}

/// The last whole line of what tolvy handed over, without its line feed; nothing when the
/// last line was cut short, which says nothing.
inline std::optional<std::string> lastOutcomeLine(std::string_view bytes) {
  if (!bytes.ends_with('\n')) return std::nullopt;
  bytes.remove_suffix(1);
  const std::size_t start = bytes.rfind('\n');
  return std::string(start == std::string_view::npos ? bytes : bytes.substr(start + 1));
}

}  // namespace tolvy::host
