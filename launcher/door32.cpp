#include "launcher/door32.h"

#include <limits>

#include "launcher/drop_lines.h"
#include "launcher/whole_number.h"

namespace tolvy::launcher {
namespace {

std::string_view withoutBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::variant<Door32, std::string> readDoor32(std::string_view dosBytes) {
  const std::string commType = dropLine(dosBytes, 1);
  const std::optional<long long> type = wholeNumber(withoutBlanks(commType));
  if (!type || *type > 2) return std::string("line 1 is no comm type (0, 1 or 2)");
  if (*type == 1) {
    return std::string(
        "comm type 1 (serial) is not supported, only 2 (socket) and 0 (standard handles)");
  }
  Door32 door32;
  // Read and converted in one statement, because the trimmed view may point into a temporary
  // string. An unreadable emulation is no error and leaves asciiOnly false.
  const std::optional<long long> emulation = wholeNumber(withoutBlanks(dropLine(dosBytes, 10)));
  door32.asciiOnly = emulation && *emulation == 0;
  if (*type == 0) return door32;
  const std::optional<long long> handle = wholeNumber(withoutBlanks(dropLine(dosBytes, 2)));
  // Checked before the cast, which could otherwise turn a large number into another handle.
  if (!handle || *handle > std::numeric_limits<host::Connection>::max()) {
    return std::string("line 2 is no socket handle");
  }
  door32.socket = static_cast<host::Connection>(*handle);
  return door32;
}

}  // namespace tolvy::launcher
