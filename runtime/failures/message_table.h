#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace tolvy {

struct MessageEntry {
  std::uint16_t number;
  std::string_view text;
};

/// Every message of the run time, in ascending order of number.
std::span<const MessageEntry> messageTable();

/// The text of a message number, or "Unprintable error" for one the table lacks.
std::string_view messageText(std::uint16_t number);

}  // namespace tolvy
