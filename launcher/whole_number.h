#pragma once

// The whole numbers of the launcher's own inputs: an option's value, a drop file's socket
// handle or user number.

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

namespace tolvy::launcher {

/// A whole decimal number without sign or blanks around it ("12"), nothing otherwise.
inline std::optional<long long> wholeNumber(std::string_view text) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace tolvy::launcher
