#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "launcher/hold.h"
#include "tests/launcher/posix/door_board.h"
#include "tests/support/drop_files.h"
#include "tests/support/tmux_screen.h"
#include "tests/support/wait_until.h"

namespace tolvy::testing {
namespace {

constexpr std::string_view kDivisionByZero =
    "Division by zero in module TOLVY10  at address 0006:0001";
using launcher::kHoldPrompt;

// The launcher on a pseudo-terminal, as a board's stdio door runs it.
TmuxScreen runOnTerminal(const DoorBoard& board, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& extraEnvironment = {}) {
  std::vector<std::string> all = board.boardOptions();
  all.insert(all.end(), arguments.begin(), arguments.end());
  return TmuxScreen(TOLVY_DOOR_BINARY, board.ledger().path(),
                    {.arguments = all, .environment = board.environment(extraEnvironment)});
}

bool showsPrompt(TmuxScreen& screen) {
  for (const std::string& row : screen.rows()) {
    if (row.find("Hit any key") != std::string::npos) return true;
  }
  return false;
}

// The screen stays as tolvy left it until the caller's key, with the launcher's line below.
TEST(DoorRunOnTerminal, ShowsTheCallerWhatTolvyShows) {
  DoorBoard board;
  board.writeDropFile("node1/DOOR.SYS", withLineFeedsAlone(fixture("crlf-52.sys")));
  TmuxScreen screen = runOnTerminal(board, {"--no-wait", board.pathOf("node1/DOOR.SYS")});
  ASSERT_TRUE(screen.waitForText(kHoldPrompt));
  const std::vector<std::string> rows = screen.rows();
  EXPECT_EQ(rows[1], "Tolvy v1.0  (Tolvy10)");
  EXPECT_EQ(rows[17], " 4.854369E-03                206");
  EXPECT_EQ(rows[18], kHoldPrompt);
  screen.pressKey("x");
  ASSERT_EQ(screen.waitForExit(), 0);
  EXPECT_TRUE(screen.cursor().visible);
}

// tolvy's own closing prompt is left out; the launcher's hold keeps the report instead.
TEST(DoorRunOnTerminal, WithNoWaitAFailureReportWaitsOnlyForTheLaunchersPrompt) {
  DoorBoard board;
  board.writeDropFile("node1/DOOR.SYS", fixture("crlf-52-no-messages.sys"));
  TmuxScreen screen = runOnTerminal(board, {"--no-wait", board.pathOf("node1/DOOR.SYS")});
  ASSERT_TRUE(screen.waitForText(kHoldPrompt));
  EXPECT_EQ(screen.rows()[18], kDivisionByZero);
  EXPECT_EQ(screen.rows()[19], kHoldPrompt);
  EXPECT_FALSE(showsPrompt(screen));
  // The run's end is logged, and its copy gone, before the wait.
  EXPECT_EQ(board.logLines().size(), 1u);
  EXPECT_EQ(board.copiesLeft(), std::vector<std::string>{});
  screen.pressKey("x");
  ASSERT_EQ(screen.waitForExit(), 1);
}

// tolvy waits for no key under the launcher, --no-wait or not: the launcher's hold, bounded by
// the pause, keeps the failure report.
TEST(DoorRunOnTerminal, WithoutNoWaitAFailureReportIsHeldByTheLauncherAlike) {
  DoorBoard board;
  board.writeDropFile("node1/DOOR.SYS", fixture("crlf-52-no-messages.sys"));
  TmuxScreen screen = runOnTerminal(board, {board.pathOf("node1/DOOR.SYS")});
  ASSERT_TRUE(screen.waitForText(kHoldPrompt));
  EXPECT_EQ(screen.rows()[18], kDivisionByZero);
  EXPECT_EQ(screen.rows()[19], kHoldPrompt);
  EXPECT_FALSE(showsPrompt(screen));
  EXPECT_FALSE(screen.waitForExit(std::chrono::milliseconds(500)));
  screen.pressKey("x");
  EXPECT_EQ(screen.waitForExit(), 1);
  EXPECT_EQ(board.copiesLeft(), std::vector<std::string>{});
}

// The caller hangs up at the hold after a failure report: the board signals the launcher,
// whose run was logged before the wait; it ends with the run's status.
TEST(DoorRunSignals, AHangUpAtTheHoldOfAFailureReportEndsItAndKeepsTheFailureInTheLog) {
  DoorBoard board;
  board.writeDropFile("node1/DOOR.SYS", fixture("crlf-52-no-messages.sys"));
  TmuxScreen screen = runOnTerminal(board, {board.pathOf("node1/DOOR.SYS")});
  ASSERT_TRUE(screen.waitForText(kHoldPrompt));
  ASSERT_EQ(::kill(screen.programPid(), SIGHUP), 0);
  EXPECT_EQ(screen.waitForExit(), 1);
  ASSERT_EQ(board.logLines().size(), 1u);
  EXPECT_TRUE(board.logLines()[0].ends_with(" failure=\"" + std::string(kDivisionByZero) + "\""))
      << board.logLines()[0];
  EXPECT_EQ(board.copiesLeft(), std::vector<std::string>{});
  EXPECT_TRUE(screen.cursor().visible);
}

TEST(DoorRunSignals, ATerminationDuringTheSwapLetsTheSwapFinishFirst) {
  DoorBoard board;
  // An interpreter that pauses inside the first swap command, so the signal comes there.
  board.ledger().writeFile("shell.sh",
                           "#!/bin/sh\n"
                           "case \"$2\" in\n"
                           "  'del tolvy.dat') rm tolvy.dat; touch deleted; sleep 1 ;;\n"
                           "  'ren tolvy.tmp tolvy.dat') mv tolvy.tmp tolvy.dat ;;\n"
                           "esac\n");
  ASSERT_EQ(::chmod(board.ledger().pathOf("shell.sh").c_str(), 0755), 0);
  board.ledger().writeFile("tolvy.dat", "Bob  1  1  2  2\r\n");
  board.writeDropFile("node1/DOOR.SYS", dropFileBytes(52, "Ann", "20", "10", "\n"));
  TmuxScreen screen =
      runOnTerminal(board, {"--comspec", "./shell.sh", board.pathOf("node1/DOOR.SYS")});
  ASSERT_TRUE(
      waitUntil([&] { return board.ledger().exists("deleted"); }, std::chrono::seconds(10)));
  ASSERT_EQ(::kill(screen.programPid(), SIGTERM), 0);
  EXPECT_EQ(screen.waitForExit(), 128 + SIGTERM);
  EXPECT_EQ(board.ledger().readFile("tolvy.dat"), "Bob  1  1  2  2\r\nAnn  .5  2  10  20\r\n");
  EXPECT_FALSE(board.ledger().exists("tolvy.tmp"));
  ASSERT_EQ(board.logLines().size(), 1u);
  // The record was written before the held signal ended the run, and the log says both.
  EXPECT_TRUE(board.logLines()[0].ends_with(" messages=\"10\" report=\".5 2\" signal=\"SIGTERM\""))
      << board.logLines()[0];
  EXPECT_EQ(board.copiesLeft(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tolvy::testing
