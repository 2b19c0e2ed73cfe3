// The hold of the caller's screen after tolvy has ended, on a real terminal and on pipes.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "launcher/hold.h"
#include "tests/launcher/posix/door_board.h"
#include "tests/support/drop_files.h"
#include "tests/support/socket_board.h"
#include "tests/support/tmux_screen.h"
#include "tests/support/wait_until.h"

namespace tolvy::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using launcher::kCannotRunLine;
using launcher::kHoldPrompt;
// The line's words, as a screen shows them, without the line ends around them.
constexpr std::string_view kCannotRun = kCannotRunLine.substr(2, kCannotRunLine.size() - 4);
constexpr std::string_view kDivisionByZero =
    "Division by zero in module TOLVY10  at address 0006:0001";

bool showsText(TmuxScreen& screen, std::string_view text) {
  for (const std::string& row : screen.rows()) {
    if (row.find(text) != std::string::npos) return true;
  }
  return false;
}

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
      // Typed before tolvy even ran: no answer to the prompt, so the end of input ends it.
      {"a key typed ahead", "trap '' PIPE; printf x; sleep 3"},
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
    if (c.what == "a key typed ahead") {
      EXPECT_LT(fed - ended, 1.0);
    }
    EXPECT_TRUE(result.standardOutput.ends_with(std::string(kHoldPrompt) + "\r\n"))
        << result.standardOutput;
  }
}

// No key at all: a failure report on a board's terminal is held for the pause and no longer,
// since tolvy itself waits for no key under the launcher.
TEST(DoorHold, AFailureReportWithNoKeyEndsByItselfAtThePause) {
  DoorBoard board;
  board.writeDropFile("node1/DOOR.SYS", fixture("crlf-52-no-messages.sys"));
  TmuxScreen screen = holdOnTerminal(board, {"--pause", "2", board.pathOf("node1/DOOR.SYS")});
  ASSERT_TRUE(screen.waitForText(kHoldPrompt));
  const Clock::time_point shown = Clock::now();
  EXPECT_EQ(screen.rows()[18], kDivisionByZero);
  EXPECT_FALSE(showsText(screen, "Hit any key"));
  EXPECT_FALSE(screen.waitForExit(1s)) << "ended before the pause";
  EXPECT_EQ(screen.waitForExit(10s), 1);
  EXPECT_GE(Clock::now() - shown, 1900ms);
}

// A caller's key that comes a while after the prompt, as over a slow line, is the answer.
TEST(DoorHold, AKeyThatComesAfterThePromptEndsIt) {
  BoardWithCaller board;
  TmuxScreen screen = holdOnTerminal(board, {board.pathOf("node1/DOOR.SYS")});
  ASSERT_TRUE(screen.waitForText(kHoldPrompt));
  std::this_thread::sleep_for(300ms);  // the line's delay, not a wait for anything
  screen.pressKey("x");
  EXPECT_EQ(screen.waitForExit(5s), 0);

  BoardWithCaller socketBoard;
  std::vector<std::string> arguments = socketBoard.boardOptions();
  arguments.insert(arguments.end(), {"--socket", std::to_string(SocketCaller::kDoorDescriptor),
                                     "--telnet", socketBoard.pathOf("node1/DOOR.SYS")});
  SocketCaller caller;
  DoorProcess door(TOLVY_DOOR_BINARY, socketBoard.pathOf(""), arguments, socketBoard.environment(),
                   caller.boardEnd());
  caller.closeBoardEnd();
  ASSERT_TRUE(caller.receiveUntil(kHoldPrompt).ends_with(kHoldPrompt));
  std::this_thread::sleep_for(300ms);
  caller.send("x");
  EXPECT_EQ(door.waitForExit(5s), 0);
}

// Keys the caller types while tolvy runs (here while its interpreter swaps the ledger) are
// neither shown on the report nor the answer to the prompt that comes after them.
TEST(DoorHold, KeysTypedDuringTheRunAreNoAnswer) {
  BoardWithCaller board;
  board.ledger().writeFile("shell.sh",
                           "#!/bin/sh\n"
                           "case \"$2\" in\n"
                           "  'del tolvy.dat') rm tolvy.dat; touch deleted;\n"
                           "    while [ ! -e go ]; do sleep 0.05; done ;;\n"
                           "  'ren tolvy.tmp tolvy.dat') mv tolvy.tmp tolvy.dat ;;\n"
                           "esac\n");
  ASSERT_EQ(::chmod(board.ledger().pathOf("shell.sh").c_str(), 0755), 0);
  board.ledger().writeFile("tolvy.dat", "Bob  1  1  2  2\r\n");
  TmuxScreen screen =
      holdOnTerminal(board, {"--comspec", "./shell.sh", board.pathOf("node1/DOOR.SYS")});
  ASSERT_TRUE(waitUntil([&] { return board.ledger().exists("deleted"); }, 10s));
  screen.typeText("qwerty");
  screen.pressKey("Enter");
  board.ledger().writeFile("go", "");
  ASSERT_TRUE(screen.waitForText(kHoldPrompt));
  EXPECT_FALSE(screen.waitForExit(1s)) << "a key typed before the prompt ended the hold";
  EXPECT_FALSE(showsText(screen, "qwerty"));
  screen.pressKey("x");
  EXPECT_EQ(screen.waitForExit(5s), 0);
  EXPECT_EQ(board.ledger().readFile("tolvy.dat"), "Bob  1  1  2  2\r\nAnn  .5  2  10  20\r\n");
}

// Ctrl-C from outside ends no step of the run, the hold among them; a hang-up still does.
TEST(DoorHold, AnInterruptDoesNotEndIt) {
  BoardWithCaller board;
  TmuxScreen screen = holdOnTerminal(board, {board.pathOf("node1/DOOR.SYS")});
  ASSERT_TRUE(screen.waitForText(kHoldPrompt));
  ASSERT_EQ(::kill(screen.programPid(), SIGINT), 0);
  EXPECT_FALSE(screen.waitForExit(1s)) << "ended by SIGINT";
  ASSERT_EQ(::kill(screen.programPid(), SIGTERM), 0);
  EXPECT_EQ(screen.waitForExit(5s), 0);
}

// A run that cannot start tolvy shows the caller one line, held as a report is; the reason
// goes to the sysop, on standard error and in the log.
TEST(DoorHold, ALaunchErrorShowsTheCallerALineAndHoldsIt) {
  BoardWithCaller board;
  const std::string missing = board.ledger().pathOf("missing");
  const std::string reason =
      "cannot use the ledger directory " + missing + ": No such file or directory";
  TmuxScreen screen =
      holdOnTerminal(board, {"--pause", "2", "--dir", missing, board.pathOf("node1/DOOR.SYS")});
  ASSERT_TRUE(screen.waitForText(kHoldPrompt));
  EXPECT_TRUE(showsText(screen, kCannotRun));
  EXPECT_TRUE(showsText(screen, reason.substr(0, 40)));  // standard error, where it goes
  EXPECT_FALSE(screen.waitForExit(1s)) << "ended before the pause";
  EXPECT_EQ(screen.waitForExit(10s), 2);

  SocketCaller caller;
  std::vector<std::string> arguments = board.boardOptions();
  arguments.insert(arguments.end(),
                   {"--dir", missing, "--socket", std::to_string(SocketCaller::kDoorDescriptor),
                    "--telnet", board.pathOf("node1/DOOR.SYS")});
  DoorProcess door(TOLVY_DOOR_BINARY, board.pathOf(""), arguments, board.environment(),
                   caller.boardEnd());
  caller.closeBoardEnd();
  EXPECT_EQ(caller.receiveUntil(kHoldPrompt),
            std::string(kCannotRunLine) + std::string(kHoldPrompt));
  EXPECT_FALSE(door.waitForExit(500ms));
  caller.send("x");
  EXPECT_EQ(door.waitForExit(5s), 2);
  EXPECT_EQ(door.standardError(), "tolvy-door: " + reason + "\n");
  EXPECT_EQ(caller.receiveToEnd(), std::string(kCannotRunLine) + std::string(kHoldPrompt) + "\r\n");
}

}  // namespace
}  // namespace tolvy::testing
