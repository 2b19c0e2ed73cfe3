/*
 * Checks how a drop file's bytes get DOS line ends and how three of its lines are picked out as
 * name, calls and messages. Both tests work on strings in memory, so neither needs a board, a
 * launcher run or a file on disk.
 */
#include "launcher/drop_lines.h"

#include <gtest/gtest.h>

namespace tolvy::launcher {
namespace {

// The last case gives its lengths, 4 bytes in and 5 out, because a view built from the bare
// literal would stop at the zero byte.
TEST(WithDosLineEnds, GivesEveryLineFeedItsCarriageReturnAndKeepsEveryOtherByte) {
  struct Case {
    std::string_view bytes;
    std::string_view expected;
  } cases[] = {
      {"", ""},
      {"a\nb\n", "a\r\nb\r\n"},
      {"a\r\nb\r\n", "a\r\nb\r\n"},
      {"a\nb\r\nc\n", "a\r\nb\r\nc\r\n"},
      {"\n\n", "\r\n\r\n"},
      {"a\rb\r\r\n", "a\rb\r\r\n"},  // a carriage return alone already ends a line
      {"last", "last"},
      {std::string_view("\x82\0\x1A\n", 4), std::string_view("\x82\0\x1A\r\n", 5)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(withDosLineEnds(c.bytes), c.expected) << ::testing::PrintToString(c.bytes);
  }
}

TEST(CallerLines, TakesLinesTenSixteenAndFiftyTwoAsTheLineRulesReadThem) {
  std::string file;
  for (int line = 1; line <= 52; ++line) file += "line " + std::to_string(line) + "\r\n";
  CallerLines lines = callerLines(file);
  EXPECT_EQ(lines.name, "line 10");
  EXPECT_EQ(lines.calls, "line 16");
  EXPECT_EQ(lines.messages, "line 52");

  // A last line without its line end counts; the end-of-file mark ends the file.
  file.resize(file.size() - 2);
  // Cutting two bytes removes just the final CR LF.
  EXPECT_EQ(callerLines(file).messages, "line 52");
  EXPECT_EQ(callerLines(file.substr(0, file.find("line 16")) + "\x1A"
                                                               "line 16\r\n")
                .calls,
            "");
  EXPECT_EQ(callerLines("short\r\n").name, "");
}

}  // namespace
}  // namespace tolvy::launcher
