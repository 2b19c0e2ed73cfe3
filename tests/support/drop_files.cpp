/*
 * Builds drop files for the tests and strips the checked banner from a program's output.
 */
#include "tests/support/drop_files.h"

#include <gtest/gtest.h>

namespace tolvy::testing {

std::string dropFileBytes(int lineCount, std::string_view name, std::string_view calls,
                          std::string_view messages, std::string_view lineEnd) {
  std::string bytes;
  for (int line = 1; line <= lineCount; ++line) {
    switch (line) {
      case 1:
        bytes += "COM1:";
        break;
      case 10:
        bytes += name;
        break;
      case 16:
        bytes += calls;
        break;
      case 52:
        bytes += messages;
        break;
      default:
        // Filler lines hold their own number, so a value read from the wrong line shows which one
        // it was.
        bytes += std::to_string(line);
        break;
    }
    bytes += lineEnd;
  }
  return bytes;
}

std::string afterBanner(std::string_view output) {
  std::size_t at = 0;
  for (int line = 1; line <= 17; ++line) {
    const std::size_t end = output.find("\r\n", at);
    // A short banner fails the test and gives an empty text.
    if (end == std::string_view::npos) {
      ADD_FAILURE() << "the banner ends after " << line - 1 << " lines";
      return {};
    }
    // A mismatch here is recorded, but the rest is still returned.
    if (line == 2) {
      EXPECT_EQ(output.substr(at, end - at), "Tolvy v1.0  (Tolvy10)");
    }
    at = end + 2;
  }
  return std::string(output.substr(at));
}

}  // namespace tolvy::testing
