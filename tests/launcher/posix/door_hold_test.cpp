// The hold of the caller's screen after tolvy has ended, on a real terminal and on pipes.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>

#include "tests/launcher/posix/door_board.h"
#include "tests/support/drop_files.h"
#include "tests/support/tmux_screen.h"

namespace tolvy::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kHoldPrompt = "Press any key to return to the board";

TmuxScreen holdOnTerminal(const DoorBoard& board, const std::vector<std::string>& arguments) {
  std::vector<std::string> all = board.boardOptions();
  all.insert(all.end(), arguments.begin(), arguments.end());
  return TmuxScreen(TOLVY_DOOR_BINARY, board.ledger().path(),
                    {.arguments = all, .environment = board.environment()});
}

// A board whose node 1 has a caller with 20 calls and 10 messages.
struct BoardWithCaller : DoorBoard {
  BoardWithCaller() { writeDropFile("node1/DOOR.SYS", dropFileBytes(52, "Ann", "20", "10", "\n")); }
};

TEST(DoorHold, HoldsWithoutAKeyUntilThePauseEnds) {
  BoardWithCaller board;
  TmuxScreen screen = holdOnTerminal(board, {"--pause", "2", board.pathOf("node1/DOOR.SYS")});
  ASSERT_TRUE(screen.waitForText(kHoldPrompt));
  const Clock::time_point shown = Clock::now();
  EXPECT_FALSE(screen.waitForExit(1s)) << "ended before the pause";
  EXPECT_EQ(screen.rows()[17], " .5            2");
  EXPECT_EQ(screen.waitForExit(10s), 0);
  EXPECT_GE(Clock::now() - shown, 1900ms);
  ASSERT_EQ(board.logLines().size(), 1u);
}

TEST(DoorHold, OneKeyEndsIt) {
  BoardWithCaller board;
  TmuxScreen screen = holdOnTerminal(board, {board.pathOf("node1/DOOR.SYS")});
  ASSERT_TRUE(screen.waitForText(kHoldPrompt));
  EXPECT_FALSE(screen.waitForExit(300ms));
  screen.pressKey("Enter");
  EXPECT_EQ(screen.waitForExit(2s), 0);
}

// The board's hang-up at the prompt ends the wait at once; the run was logged before it.
TEST(DoorHold, AHangUpEndsIt) {
  BoardWithCaller board;
  TmuxScreen screen = holdOnTerminal(board, {board.pathOf("node1/DOOR.SYS")});
  ASSERT_TRUE(screen.waitForText(kHoldPrompt));
  ASSERT_EQ(board.logLines().size(), 1u);
  ASSERT_EQ(::kill(screen.programPid(), SIGHUP), 0);
  EXPECT_EQ(screen.waitForExit(2s), 0);
  EXPECT_TRUE(board.logLines()[0].ends_with(" report=\".5 2\"")) << board.logLines()[0];
  EXPECT_EQ(board.copiesLeft(), std::vector<std::string>{});
}

TEST(DoorHold, PauseZeroDoesNotWait) {
  BoardWithCaller board;
  TmuxScreen screen = holdOnTerminal(board, {"--pause", "0", board.pathOf("node1/DOOR.SYS")});
  EXPECT_EQ(screen.waitForExit(5s), 0);
  for (const std::string& row : screen.rows()) EXPECT_EQ(row.find(kHoldPrompt), std::string::npos);
}

// Nothing to read a key from: no prompt and no wait.
TEST(DoorHold, StandardInputFromTheNullDeviceDoesNotWait) {
  BoardWithCaller board;
  const Clock::time_point start = Clock::now();
  const RunResult result = board.run({board.pathOf("node1/DOOR.SYS")});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_LT(Clock::now() - start, 5s);
  EXPECT_EQ(result.standardOutput.find(kHoldPrompt), std::string::npos);
}

// A board that connects pipes (Mystic): the key comes through the pipe, its end ends the wait.
TEST(DoorHold, ReadsTheKeyFromAPipe) {
  struct Case {
    std::string what;
    std::string feed;  // what writes the launcher's standard input
  } cases[] = {
      // The log line is written just before the hold: keys from then on, a few in case the
      // first comes before the wait begins, which drops keys typed ahead.
      {"a key",
       "trap '' PIPE; until [ -s tolvy-door.log ]; do sleep 0.05; done; "
       "for key in 1 2 3 4 5; do sleep 0.2; printf x; done; sleep 4"},
      {"the end of input", "sleep 0.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BoardWithCaller board;
    // The launcher's own end is noted in a file: the shell waits for the feed as well.
    std::string command = "(" + c.feed + ") | { " + shellQuoted(TOLVY_DOOR_BINARY);
    for (const std::string& option : board.boardOptions()) command += " " + shellQuoted(option);
    command += " " + shellQuoted(board.pathOf("node1/DOOR.SYS"));
    command += "; echo $? > status; date +%s.%N > ended; }; date +%s.%N > fed";
    const RunResult result = runBinary("/bin/sh", board.ledger().path(),
                                       {.arguments = {"-c", command},
                                        .environment = board.environment(),
                                        .timeout = std::chrono::milliseconds(20000)});
    EXPECT_EQ(board.ledger().readFile("status"), "0\n");
    const double ended = std::stod(board.ledger().readFile("ended").value_or("0"));
    const double fed = std::stod(board.ledger().readFile("fed").value_or("0"));
    // Ended by the key or the end of input, not by the pause.
    EXPECT_LT(ended, fed + 0.1);
    if (c.what == "a key") {
      EXPECT_GT(fed - ended, 2.0);
    }
    EXPECT_TRUE(result.standardOutput.ends_with(std::string(kHoldPrompt) + "\r\n"))
        << result.standardOutput;
  }
}

}  // namespace
}  // namespace tolvy::testing
