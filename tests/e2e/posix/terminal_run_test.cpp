#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/e2e/board_run.h"
#include "tests/support/binary_run.h"
#include "tests/support/drop_files.h"
#include "tests/support/tmux_screen.h"

namespace tolvy::testing {
namespace {

TEST(FullRun, TheNo87LineStandsFirstInRedirectedOutputAndVanishesFromTheScreen) {
  TempDirectory board;
  board.writeFile("door.sys", dropFileBytes(52, "Ann", "20", "20"));
  board.writeFile("tolvy.dat", "");
  const RunResult blank = runTolvy(board, {"door.sys"}, plainEnvironment({"NO87=   "}));
  EXPECT_TRUE(blank.standardOutput.starts_with("\r\nTolvy v1.0  (Tolvy10)\r\n"));
  const RunResult shown = runTolvy(board, {"door.sys"}, plainEnvironment({"NO87=  Emulation"}));
  EXPECT_TRUE(shown.standardOutput.starts_with("Emulation\r\n\r\nTolvy v1.0  (Tolvy10)\r\n"));

  TmuxScreen screen(
      TOLVY_BINARY, board.path(),
      {.arguments = {"door.sys"}, .environment = plainEnvironment({"NO87=Emulation"})});
  ASSERT_EQ(screen.waitForExit(), 0);
  EXPECT_EQ(screen.rows()[0], "");
  EXPECT_EQ(screen.rows()[1], "Tolvy v1.0  (Tolvy10)");
}

// An interpreter of the test's own: it logs what it is given and carries out the two
// swap commands.
constexpr std::string_view kInterpreter =
    "#!/bin/sh\n"
    "printf '%s|%s\\n' \"$1\" \"$2\" >> interpreter.log\n"
    "case \"$2\" in\n"
    "  'del tolvy.dat') rm tolvy.dat; touch deleted; sleep 1 ;;\n"
    "  'ren tolvy.tmp tolvy.dat') mv tolvy.tmp tolvy.dat ;;\n"
    "esac\n";

void writeInterpreter(const TempDirectory& board) {
  board.writeFile("shell.sh", kInterpreter);
  ASSERT_EQ(::chmod(board.pathOf("shell.sh").c_str(), 0755), 0);
}

// True once the test's interpreter has deleted the ledger; it then sleeps for a second
// inside that command, so the run can be looked at while the interpreter runs.
bool waitForFirstSwapCommand(const TempDirectory& board) {
  for (int i = 0; i < 100 && !board.exists("deleted"); ++i) ::usleep(50'000);
  return board.exists("deleted");
}

TEST(FullRun, TheNamedInterpreterReceivesSlashCAndEachSwapCommandInTurn) {
  TempDirectory board;
  writeInterpreter(board);
  board.writeFile("door.sys", dropFileBytes(52, "Ann", "20", "20"));
  board.writeFile("tolvy.dat", "");
  const RunResult result =
      runTolvy(board, {"door.sys"}, plainEnvironment({"comspec=/bin/false", "COMSPEC=./shell.sh"}));
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(board.readFile("interpreter.log"), "/C|del tolvy.dat\n/C|ren tolvy.tmp tolvy.dat\n");
  EXPECT_EQ(board.readFile("tolvy.dat"), "Ann  1  1  20  20\r\n");
}

TEST(FullRunOnTerminal, ShowsTheReportOnRow18AndTheCursorWhileTheInterpreterRuns) {
  TempDirectory board;
  writeInterpreter(board);
  board.writeFile("door.sys", dropFileBytes(52, "Ann", "2060", "10"));
  board.writeFile("tolvy.dat", "");
  TmuxScreen screen(
      TOLVY_BINARY, board.path(),
      {.arguments = {"door.sys"}, .environment = plainEnvironment({"COMSPEC=./shell.sh"})});
  ASSERT_TRUE(waitForFirstSwapCommand(board));
  EXPECT_TRUE(screen.cursor().visible);
  EXPECT_EQ(screen.cursor().row, 19);
  ASSERT_EQ(screen.waitForExit(), 0);
  const std::vector<std::string> rows = screen.rows();
  EXPECT_EQ(rows[1], "Tolvy v1.0  (Tolvy10)");
  EXPECT_EQ(rows[17], " 4.854369E-03                206");
  EXPECT_EQ(rows[17].find("206"), 29u);  // calls per message starts in column 29
  EXPECT_TRUE(screen.cursor().visible);
}

TEST(FullRunOnTerminal, TheSecondFigureStartsInColumn15AfterAShortFirstOne) {
  TempDirectory board;
  board.writeFile("door.sys", dropFileBytes(52, "Ann", "10", "30"));
  board.writeFile("tolvy.dat", "");
  TmuxScreen screen(TOLVY_BINARY, board.path(),
                    {.arguments = {"door.sys"}, .environment = plainEnvironment()});
  ASSERT_EQ(screen.waitForExit(), 0);
  EXPECT_EQ(screen.rows()[17], " 3             .3333333");
  EXPECT_EQ(board.readFile("tolvy.dat"), "Ann  3  .3333333  30  10\r\n");
}

TEST(FullRunOnTerminal, AFailureWaitsForOneKeyAndEndsWithExitCodeZero) {
  TempDirectory board;
  board.writeFile("tolvy.dat", "");
  TmuxScreen screen(TOLVY_BINARY, board.path(), {.environment = plainEnvironment()});
  ASSERT_TRUE(screen.waitForText("Hit any key to return to system"));
  const std::vector<std::string> rows = screen.rows();
  EXPECT_EQ(rows[17], "");
  EXPECT_EQ(rows[18], "File not found in module TOLVY10  at address 0004:0001");
  EXPECT_EQ(rows[19], "");
  EXPECT_EQ(rows[20], "Hit any key to return to system");
  ::usleep(600'000);  // keys pressed during the pause before the wait are dropped
  screen.pressKey("x");
  EXPECT_EQ(screen.waitForExit(), 0);
  EXPECT_EQ(board.readFile("tolvy.dat"), "");
}

TEST(FullRunOnTerminal, AnInterruptDuringTheClosingPromptChangesNothing) {
  TempDirectory board;
  TmuxScreen screen(TOLVY_BINARY, board.path(), {.environment = plainEnvironment()});
  ASSERT_TRUE(screen.waitForText("Hit any key to return to system"));
  ASSERT_EQ(::kill(screen.programPid(), SIGINT), 0);
  EXPECT_FALSE(screen.waitForExit(std::chrono::milliseconds(500)));
  ::usleep(300'000);
  screen.pressKey("C-c");  // read as a key like any other
  EXPECT_EQ(screen.waitForExit(), 0);
}

TEST(FullRunOnTerminal, AHangUpDuringTheSwapTakesEffectOnlyAfterIt) {
  TempDirectory board;
  writeInterpreter(board);
  board.writeFile("door.sys", dropFileBytes(52, "Ann", "20", "20"));
  board.writeFile("tolvy.dat", "Bob  1  1  2  2\r\n");
  TmuxScreen screen(
      TOLVY_BINARY, board.path(),
      {.arguments = {"door.sys"}, .environment = plainEnvironment({"COMSPEC=./shell.sh"})});
  ASSERT_TRUE(waitForFirstSwapCommand(board));
  ASSERT_EQ(::kill(screen.programPid(), SIGHUP), 0);
  EXPECT_EQ(screen.waitForExit(), 128 + SIGHUP);
  EXPECT_EQ(board.readFile("tolvy.dat"), "Bob  1  1  2  2\r\nAnn  1  1  20  20\r\n");
  EXPECT_FALSE(board.exists("tolvy.tmp"));
  EXPECT_TRUE(screen.cursor().visible);
}

// Nodes of one board run at the same moment in one directory; the lock makes them take
}  // namespace
}  // namespace tolvy::testing
