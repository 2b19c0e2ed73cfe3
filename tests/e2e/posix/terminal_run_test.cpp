#include <gtest/gtest.h>
#include <signal.h>

#include "tests/e2e/board_run.h"
#include "tests/support/binary_run.h"
#include "tests/support/board_on_terminal.h"
#include "tests/support/drop_files.h"
#include "tests/support/tmux_screen.h"
#include "tests/support/wait_until.h"

namespace tolvy::testing {
namespace {

TEST(FullRun, TheNo87LineStandsFirstInRedirectedOutput) {
  TempDirectory board;
  board.writeFile("door.sys", dropFileBytes(52, "Ann", "20", "20"));
  board.writeFile("tolvy.dat", "");
  const RunResult blank = runTolvy(board, {"door.sys"}, plainEnvironment({"NO87=   "}));
  EXPECT_TRUE(blank.standardOutput.starts_with("\r\nTolvy v1.0  (Tolvy10)\r\n"));
  const RunResult shown = runTolvy(board, {"door.sys"}, plainEnvironment({"NO87=  Emulation"}));
  EXPECT_TRUE(shown.standardOutput.starts_with("Emulation\r\n\r\nTolvy v1.0  (Tolvy10)\r\n"));
}

TEST(FullRun, TheNo87LineVanishesFromTheScreen) {
  TempDirectory board;
  board.writeFile("door.sys", dropFileBytes(52, "Ann", "20", "20"));
  board.writeFile("tolvy.dat", "");
  TmuxScreen screen(
      TOLVY_BINARY, board.path(),
      {.arguments = {"door.sys"}, .environment = plainEnvironment({"NO87=Emulation"})});
  ASSERT_EQ(screen.waitForExit(), 0);
  EXPECT_EQ(screen.rows()[0], "");
  EXPECT_EQ(screen.rows()[1], "Tolvy v1.0  (Tolvy10)");
}

// An interpreter of the test's own: it logs what it is given and carries out the two
// swap commands. After the delete it waits for the file "go", ten seconds at most.
constexpr std::string_view kInterpreter =
    "#!/bin/sh\n"
    "printf '%s|%s\\n' \"$1\" \"$2\" >> interpreter.log\n"
    "case \"$2\" in\n"
    "  'del tolvy.dat') rm tolvy.dat; touch deleted; waited=0\n"
    "    while [ ! -e go ] && [ $waited -lt 1000 ]; do\n"
    "      sleep 0.01; waited=$((waited + 1))\n"
    "    done ;;\n"
    "  'ren tolvy.tmp tolvy.dat') mv tolvy.tmp tolvy.dat ;;\n"
    "esac\n";

BoardFile interpreterFile() {
  return {"shell.sh", std::string(kInterpreter), true};
}

// True once the test's interpreter has deleted the ledger; it then waits inside that
// command until letInterpreterGoOn, so the run can be looked at while the interpreter runs.
bool waitForFirstSwapCommand(const TempDirectory& board) {
  return waitUntil([&] { return board.exists("deleted"); }, std::chrono::seconds(5));
}

void letInterpreterGoOn(const TempDirectory& board) {
  board.writeFile("go", "");
}

TEST(FullRun, TheNamedInterpreterReceivesEachSwapCommandInTurn) {
  TempDirectory board;
  writeBoardFiles(board, {interpreterFile()});
  letInterpreterGoOn(board);
  board.writeFile("door.sys", dropFileBytes(52, "Ann", "20", "20"));
  board.writeFile("tolvy.dat", "");
  const RunResult result =
      runTolvy(board, {"door.sys"}, plainEnvironment({"comspec=/bin/false", "COMSPEC=./shell.sh"}));
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(board.readFile("interpreter.log"), "/C|del tolvy.dat\n/C|ren tolvy.tmp tolvy.dat\n");
  EXPECT_EQ(board.readFile("tolvy.dat"), "Ann  1  1  20  20\r\n");
}

// A board whose swap runs through the test's interpreter, for a caller whose figures take
// both print zones.
std::vector<BoardFile> boardWithInterpreter() {
  return {
      interpreterFile(), {"door.sys", dropFileBytes(52, "Ann", "2060", "10")}, {"tolvy.dat", ""}};
}

TEST(FullRunOnTerminal, ShowsTheCursorWhileTheInterpreterRuns) {
  BoardOnTerminal run(
      TOLVY_BINARY, boardWithInterpreter(),
      {.arguments = {"door.sys"}, .environment = plainEnvironment({"COMSPEC=./shell.sh"})});
  TmuxScreen& screen = run.screen();
  ASSERT_TRUE(waitForFirstSwapCommand(run.board()));
  EXPECT_TRUE(screen.cursor().visible);
  EXPECT_EQ(screen.cursor().row, 19);
  letInterpreterGoOn(run.board());
  ASSERT_EQ(screen.waitForExit(), 0);
  EXPECT_TRUE(screen.cursor().visible);
}

TEST(FullRunOnTerminal, ShowsTheReportOnRow18) {
  std::vector<BoardFile> files = boardWithInterpreter();
  files.push_back({"go", ""});  // the interpreter need not wait
  BoardOnTerminal run(
      TOLVY_BINARY, files,
      {.arguments = {"door.sys"}, .environment = plainEnvironment({"COMSPEC=./shell.sh"})});
  TmuxScreen& screen = run.screen();
  ASSERT_EQ(screen.waitForExit(), 0);
  const std::vector<std::string> rows = screen.rows();
  EXPECT_EQ(rows[1], "Tolvy v1.0  (Tolvy10)");
  EXPECT_EQ(rows[17], " 4.854369E-03                206");
  EXPECT_EQ(rows[17].find("206"), 29u);  // calls per message starts in column 29
}

TEST(FullRunOnTerminal, TheSecondFigureStartsInColumn15AfterAShortFirstOne) {
  BoardOnTerminal run(TOLVY_BINARY,
                      {{"door.sys", dropFileBytes(52, "Ann", "10", "30")}, {"tolvy.dat", ""}},
                      {.arguments = {"door.sys"}, .environment = plainEnvironment()});
  ASSERT_EQ(run.screen().waitForExit(), 0);
  EXPECT_EQ(run.screen().rows()[17], " 3             .3333333");
  EXPECT_EQ(run.board().readFile("tolvy.dat"), "Ann  3  .3333333  30  10\r\n");
}

// The terminal's line discipline sends a line feed on as CR LF.
std::string asTheTerminalPassesIt(std::string_view bytes) {
  std::string passed;
  for (const char byte : bytes) {
    if (byte == '\n') passed += '\r';
    passed += byte;
  }
  return passed;
}

// A terminal that cannot take a cursor sequence gets the lines of redirected output and no
// sequence at all, the screen clear included; a failure shows no closing prompt on it and waits
// for no key.
TEST(FullRunOnTerminal, ADumbTerminalGetsPlainLines) {
  for (const std::string drop : {"crlf-52.sys", "crlf-52-no-messages.sys"}) {
    SCOPED_TRACE(drop);
    const std::string before = "$ tolvy door.sys\r\n";
    BoardOnTerminal run(TOLVY_BINARY, {{"door.sys", fixture(drop)}, {"tolvy.dat", ""}},
                        {.arguments = {"door.sys"},
                         .environment = plainEnvironment({"TERM=dumb"}),
                         .shownBefore = before,
                         .recordBytes = true});
    ASSERT_EQ(run.screen().waitForExit(), 0);
    std::string shown = before;
    shown += fixtureFile("expected/" + drop + ".out").value_or("?");
    const std::string expected = asTheTerminalPassesIt(shown);
    EXPECT_TRUE(
        waitUntil([&] { return run.screen().bytesShown() == expected; }, std::chrono::seconds(5)))
        << ::testing::PrintToString(run.screen().bytesShown());
    EXPECT_EQ(run.screen().rows()[0], "$ tolvy door.sys");
    EXPECT_EQ(run.screen().rows()[2], "Tolvy v1.0  (Tolvy10)");
  }
}

TEST(FullRunOnTerminal, AFailureShowsItsReportAboveTheClosingPrompt) {
  BoardOnTerminal run(TOLVY_BINARY, {{"tolvy.dat", ""}}, {.environment = plainEnvironment()});
  TmuxScreen& screen = run.screen();
  ASSERT_TRUE(screen.waitForText("Hit any key to return to system"));
  const std::vector<std::string> rows = screen.rows();
  EXPECT_EQ(rows[17], "");
  EXPECT_EQ(rows[18], "File not found in module TOLVY10  at address 0004:0001");
  EXPECT_EQ(rows[19], "");
  EXPECT_EQ(rows[20], "Hit any key to return to system");
  ASSERT_TRUE(screen.waitForSignalKeysOff());
  screen.pressKey("x");
  EXPECT_EQ(screen.waitForExit(), 0);
}

TEST(FullRunOnTerminal, AFailureEndsWithExitCodeZeroAfterOneKey) {
  BoardOnTerminal run(TOLVY_BINARY, {{"tolvy.dat", ""}}, {.environment = plainEnvironment()});
  TmuxScreen& screen = run.screen();
  ASSERT_TRUE(screen.waitForText("Hit any key to return to system"));
  // Keys pressed during the pause before the wait are dropped.
  ASSERT_TRUE(screen.waitForSignalKeysOff());
  screen.pressKey("x");
  EXPECT_EQ(screen.waitForExit(), 0);
  EXPECT_EQ(run.board().readFile("tolvy.dat"), "");
}

TEST(FullRunOnTerminal, AnInterruptDuringTheClosingPromptChangesNothing) {
  BoardOnTerminal run(TOLVY_BINARY, {}, {.environment = plainEnvironment()});
  TmuxScreen& screen = run.screen();
  ASSERT_TRUE(screen.waitForText("Hit any key to return to system"));
  ASSERT_EQ(::kill(screen.programPid(), SIGINT), 0);
  EXPECT_FALSE(screen.waitForExit(std::chrono::milliseconds(500)));
  ASSERT_TRUE(screen.waitForSignalKeysOff());
  screen.pressKey("C-c");  // read as a key like any other
  EXPECT_EQ(screen.waitForExit(), 0);
}

TEST(FullRunOnTerminal, AHangUpDuringTheSwapTakesEffectOnlyAfterIt) {
  BoardOnTerminal run(
      TOLVY_BINARY,
      {interpreterFile(),
       {"door.sys", dropFileBytes(52, "Ann", "20", "20")},
       {"tolvy.dat", "Bob  1  1  2  2\r\n"}},
      {.arguments = {"door.sys"}, .environment = plainEnvironment({"COMSPEC=./shell.sh"})});
  TmuxScreen& screen = run.screen();
  const TempDirectory& board = run.board();
  ASSERT_TRUE(waitForFirstSwapCommand(board));
  ASSERT_EQ(::kill(screen.programPid(), SIGHUP), 0);
  letInterpreterGoOn(board);
  EXPECT_EQ(screen.waitForExit(), 128 + SIGHUP);
  EXPECT_EQ(board.readFile("tolvy.dat"), "Bob  1  1  2  2\r\nAnn  1  1  20  20\r\n");
  EXPECT_FALSE(board.exists("tolvy.tmp"));
  EXPECT_TRUE(screen.cursor().visible);
}

}  // namespace
}  // namespace tolvy::testing
