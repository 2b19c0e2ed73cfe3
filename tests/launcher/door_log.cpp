/*
 * Strips the time from the start of a log line, matching it character by character against a form,
 * so that tests can compare the rest.
 */
#include "tests/launcher/door_log.h"

#include <gtest/gtest.h>

namespace tolvy::testing {

std::string withoutTime(const std::string& line) {
  // 2026-01-05T14:03:22+01:00, then a blank: 'd' a digit, 's' the offset's sign.
  constexpr std::string_view kForm = "dddd-dd-ddTdd:dd:ddsdd:dd ";
  // A line with nothing after its time fails too. Only the shape is checked, so 99 would pass as a
  // month.
  bool matches = line.size() > kForm.size();
  for (std::size_t i = 0; matches && i < kForm.size(); ++i) {
    const char c = line[i];
    switch (kForm[i]) {
      case 'd':
        matches = c >= '0' && c <= '9';
        break;
      case 's':
        matches = c == '+' || c == '-';
        break;
      default:
        matches = c == kForm[i];
        break;
    }
  }
  // A bad line fails the test but comes back whole, so the caller can go on.
  if (!matches) {
    ADD_FAILURE() << "no local ISO 8601 time at the start of: " << line;
    return line;
  }
  return line.substr(kForm.size());
}

}  // namespace tolvy::testing
