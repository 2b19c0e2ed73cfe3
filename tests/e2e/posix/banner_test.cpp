/*
 * Checks the opening text and the report line below it, both as redirected bytes and as the rows a
 * terminal shows. kBanner is the single source for both: bannerAndReport joins it with CR LF, and
 * bannerRows folds it to a screen width. The terminal tests wait for the program to exit before
 * they read rows or cursor, so they see the final screen.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/binary_run.h"
#include "tests/support/board_on_terminal.h"
#include "tests/support/drop_files.h"
#include "tests/support/tmux_screen.h"

namespace tolvy {
namespace {

using testing::BoardFile;
using testing::BoardOnTerminal;
using testing::RunOptions;
using testing::TempDirectory;
using testing::TerminalCursor;
using testing::TmuxScreen;

// The empty strings count: each one is a printed line and takes a row, so adding or removing one
// moves the cursor rows expected below.
const std::vector<std::string> kBanner{
    "",
    "Tolvy v1.0  (Tolvy10)",
    "Copyright (C) 2026 The Tolvy developers.",
    "Free for every bulletin-board system and its callers.",
    "",
    "One of the Tolvy utilities for sysops.",
    "",
    "Support board: The Tolvy Exchange, node 1",
    "Where every figure adds up.",
    "",
    "If Tolvy serves your board well, please tell other",
    "sysops about it and send us your ideas.",
    "",
    "The Tolvy developers",
    "Post Office Box 1010",
    "Tolvy Harbour",
    "",
};

constexpr const char* kLeftByTheShell = "left on the screen by the shell\r\n$ ";
constexpr const char* kReportLine = " 1             1 ";

// A board directory with a caller of 20 calls and 20 messages and an empty ledger.
std::vector<BoardFile> boardFiles() {
  return {{"Door.SYS", testing::dropFileBytes(52, "Ann", "20", "20")}, {"tolvy.dat", ""}};
}

std::string bannerAndReport() {
  std::string expected;
  for (const std::string& line : kBanner) expected += line + "\r\n";
  return expected + kReportLine + "\r\n";
}

// The rows the banner takes on a screen of that width: a line wraps after the last column,
// and a line of exactly the width takes one row.
std::vector<std::string> bannerRows(std::size_t width, std::size_t rows) {
  // At width 40 the 53-byte "Free for every" line gives two rows, from 0 and from 40; the next
  // start, 80, ends the loop. The test comes last so that an empty line still gets its row.
  std::vector<std::string> screen;
  for (const std::string& line : kBanner) {
    std::size_t start = 0;
    do {
      std::string row = line.substr(start, width);
      // For a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, which erases the
      // whole row.
      row.erase(row.find_last_not_of(' ') + 1);  // as the screen is read
      screen.push_back(row);
      start += width;
    } while (start < line.size());
  }
  // The report is 17 bytes long; 16 leaves out its trailing blank.
  screen.push_back(std::string(kReportLine).substr(0, 16));
  // Fills the rows below the report with empty ones, up to the height of the screen.
  screen.resize(rows);
  return screen;
}

TEST(Banner, RedirectedOutputHoldsTheSeventeenLinesEachEndingInCrLf) {
  TempDirectory directory;
  testing::writeBoardFiles(directory, boardFiles());
  const testing::RunResult result =
      testing::runBinary(TOLVY_BINARY, directory.path(), RunOptions{});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.standardOutput, bannerAndReport());
  EXPECT_EQ(result.standardError, "");
}

TEST(Banner, OnTheTerminalClearsTheScreenFirst) {
  BoardOnTerminal run(TOLVY_BINARY, boardFiles(), {.shownBefore = kLeftByTheShell});
  TmuxScreen& screen = run.screen();
  ASSERT_EQ(screen.waitForExit(), 0);
  const std::vector<std::string> rows = screen.rows();
  // Text left by the shell would push these rows down or show among them if the screen were not
  // cleared.
  EXPECT_EQ(rows, bannerRows(80, 25));
  EXPECT_EQ(rows[1], "Tolvy v1.0  (Tolvy10)");
}

TEST(Banner, OnTheTerminalLeavesTheCursorShownBelowTheReport) {
  BoardOnTerminal run(TOLVY_BINARY, boardFiles(), {.shownBefore = kLeftByTheShell});
  TmuxScreen& screen = run.screen();
  ASSERT_EQ(screen.waitForExit(), 0);
  // 17 banner rows and the report on row 18 put the cursor on row 19.
  EXPECT_EQ(screen.cursor(), (TerminalCursor{19, 1, true}));
}

TEST(Banner, RedirectedOutputStillClearsTheTerminal) {
  BoardOnTerminal run(TOLVY_BINARY, boardFiles(),
                      {.outputToFile = true, .shownBefore = kLeftByTheShell});
  TmuxScreen& screen = run.screen();
  ASSERT_EQ(screen.waitForExit(), 0);
  // The text goes to the file, so the terminal must end up blank with its cursor at the top.
  EXPECT_EQ(screen.rows(), std::vector<std::string>(25));
  EXPECT_EQ(screen.cursor(), (TerminalCursor{1, 1, true}));
  EXPECT_EQ(screen.standardOutput(), bannerAndReport());
}

TEST(Banner, FortyColumnTerminalWrapsTheLongerLines) {
  BoardOnTerminal run(TOLVY_BINARY, boardFiles(), {.columns = 40});
  TmuxScreen& screen = run.screen();
  ASSERT_EQ(screen.waitForExit(), 0);
  const std::vector<std::string> expected = bannerRows(40, 25);
  EXPECT_EQ(screen.rows(), expected);
  EXPECT_EQ(expected[4], " its callers.");  // the rest of a line that starts at column 1
  // Three banner lines are longer than 40 bytes and take two rows each: 20 rows, the report on row
  // 21, the cursor on row 22.
  EXPECT_EQ(screen.cursor(), (TerminalCursor{22, 1, true}));
}

}  // namespace
}  // namespace tolvy
