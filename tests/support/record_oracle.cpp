/*
 * Decides whether a line is a user's record by peeling it from the left: the name first, then four
 * figures, each checked against the two number forms, until nothing may be left over.
 */
#include "tests/support/record_oracle.h"

#include <algorithm>

#include "text/ascii_case.h"

namespace tolvy::testing {
namespace {

bool allDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isFixedForm(std::string_view text) {
  const std::size_t point = text.find('.');
  if (point == std::string_view::npos) return allDigits(text);
  // Digits are required after a point but not before it: .05 passes, 5. does not.
  return (point == 0 || allDigits(text.substr(0, point))) && allDigits(text.substr(point + 1));
}

bool isExponentForm(std::string_view text) {
  const std::size_t e = text.find_first_of("Ee");
  if (e == std::string_view::npos) return false;
  const std::string_view mantissa = text.substr(0, e);
  const std::string_view exponent = text.substr(e + 1);
  // An empty mantissa fails this first test, so mantissa[1] is read only when a second character
  // exists.
  return allDigits(mantissa.substr(0, 1)) &&
         (mantissa.size() == 1 || (mantissa[1] == '.' && allDigits(mantissa.substr(2)))) &&
         exponent.size() == 3 && (exponent[0] == '+' || exponent[0] == '-') &&
         allDigits(exponent.substr(1));
}

}  // namespace

bool isUsersRecordByParts(std::string_view line, std::string_view name) {
  if (line.size() < name.size() ||
      text::lowerAscii(line.substr(0, name.size())) != text::lowerAscii(name)) {
    return false;
  }
  std::string_view rest = line.substr(name.size());
  for (int figure = 0; figure < 4; ++figure) {
    if (rest.size() < 2 || rest[0] != ' ' || (rest[1] != ' ' && rest[1] != '-')) return false;
    rest.remove_prefix(2);
    // The last figure finds no blank and takes the rest of the line; a trailing blank would stay
    // in rest and fail the final test.
    const std::string_view magnitude = rest.substr(0, rest.find(' '));
    if (!isFixedForm(magnitude) && !isExponentForm(magnitude)) return false;
    rest.remove_prefix(magnitude.size());
  }
  return rest.empty();
}

}  // namespace tolvy::testing
