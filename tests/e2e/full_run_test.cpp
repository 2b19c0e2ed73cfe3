#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <sstream>

#include "tests/support/binary_run.h"
#include "tests/support/board_on_terminal.h"
#include "tests/support/drop_files.h"
#include "tests/support/tmux_screen.h"
#include "tests/support/wait_until.h"

namespace tolvy::testing {
namespace {

std::string fixture(std::string_view name) {
  std::ifstream in(std::string(TOLVY_SOURCE_DIR) + "/tests/fixtures/doorsys/" + std::string(name),
                   std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> plainEnvironment(std::vector<std::string> extra = {}) {
  std::vector<std::string> environment = currentEnvironmentWithout({"COMSPEC", "NO87"});
  environment.insert(environment.end(), extra.begin(), extra.end());
  return environment;
}

RunResult runTolvy(const TempDirectory& board, std::vector<std::string> arguments,
                   std::vector<std::string> environment = plainEnvironment()) {
  return runBinary(TOLVY_BINARY, board.path(),
                   {.arguments = std::move(arguments), .environment = std::move(environment)});
}

TEST(FullRun, ARealBoardsDropFileGivesTheReportLineAndTheLedgerRecord) {
  TempDirectory board;
  board.writeFile("door.sys", fixture("crlf-52.sys"));
  board.writeFile("tolvy.dat", "SYSOP  1  1  5  5\r\n");
  const RunResult result = runTolvy(board, {"door.sys"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(afterBanner(result.standardOutput), " 4.854369E-03                206 \r\n");
  EXPECT_EQ(board.readFile("tolvy.dat"),
            "SYSOP  1  1  5  5\r\nCORPORAL CLEGG  4.854369E-03  206  10  2060\r\n");
  EXPECT_EQ(board.names(), (std::vector<std::string>{"door.sys", "tolvy.dat"}));
}

TEST(FullRun, KeepsTheCodePage437BytesOfAName) {
  std::string dropFile = fixture("crlf-52-cp437-name.sys");
  ASSERT_TRUE(dropFile.ends_with("\r\n0\r\n"));
  dropFile.replace(dropFile.size() - 3, 1, "5");  // this board always writes 0 messages
  TempDirectory board;
  board.writeFile("DOOR.SYS", dropFile);
  board.writeFile("tolvy.dat", "");
  EXPECT_EQ(afterBanner(runTolvy(board, {"DOOR.SYS"}).standardOutput),
            " 4.051864E-03                246.8 \r\n");
  EXPECT_EQ(board.readFile("tolvy.dat"), "Jos\x82 M\x81ller  4.051864E-03  246.8  5  1234\r\n");
}

TEST(FullRun, ABoardThatWritesNoMessagesEndsWithDivisionByZero) {
  TempDirectory board;
  board.writeFile("door.sys", fixture("crlf-52-no-messages.sys"));
  board.writeFile("tolvy.dat", "");
  EXPECT_EQ(afterBanner(runTolvy(board, {"door.sys"}).standardOutput),
            "\r\nDivision by zero in module TOLVY10  at address 0006:0001\r\n");
  EXPECT_EQ(board.readFile("tolvy.dat"), "");
}

TEST(FullRun, FindsTheDropFileWhateverTheCaseOfItsName) {
  for (const char* onDisk : {"door.sys", "DOOR.SYS", "Door.SYS"}) {
    for (const char* given : {"door.sys", "DOOR.SYS"}) {
      SCOPED_TRACE(std::string(onDisk) + " given as " + given);
      TempDirectory board;
      board.writeFile(onDisk, dropFileBytes(52, "Ann", "20", "20"));
      board.writeFile("tolvy.dat", "");
      EXPECT_EQ(afterBanner(runTolvy(board, {given}).standardOutput), " 1             1 \r\n");
    }
  }
  TempDirectory board;
  board.writeFile("Door.SYS", dropFileBytes(52, "Ann", "20", "20"));
  board.writeFile("tolvy.dat", "");
  EXPECT_EQ(afterBanner(runTolvy(board, {}).standardOutput), " 1             1 \r\n");
}

TEST(FullRun, AMissingLedgerIsReportedAndNothingIsWritten) {
  TempDirectory board;
  board.writeFile("door.sys", dropFileBytes(52, "Ann", "20", "20"));
  const RunResult result = runTolvy(board, {"door.sys"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(afterBanner(result.standardOutput),
            " 1             1 \r\n\r\nFile not found in module TOLVY10  at address 0009:0001\r\n");
  EXPECT_EQ(board.names(), std::vector<std::string>{"door.sys"});
}

TEST(FullRun, AComspecNamingAMissingFileLeavesTheLedgerAndTheCompleteWorkFile) {
  TempDirectory board;
  board.writeFile("door.sys", dropFileBytes(52, "Ann", "20", "20"));
  board.writeFile("tolvy.dat", "Bob  1  1  2  2\r\n");
  const RunResult result =
      runTolvy(board, {"door.sys"}, plainEnvironment({"COMSPEC=" + board.pathOf("no-shell")}));
  EXPECT_EQ(afterBanner(result.standardOutput),
            " 1             1 \r\n\r\nIllegal function call in module TOLVY10  at address "
            "000A:0001\r\n");
  EXPECT_EQ(board.readFile("tolvy.dat"), "Bob  1  1  2  2\r\n");
  EXPECT_EQ(board.readFile("tolvy.tmp"), "Bob  1  1  2  2\r\nAnn  1  1  20  20\r\n");
}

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

TEST(FullRun, TheNamedInterpreterReceivesSlashCAndEachSwapCommandInTurn) {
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

TEST(FullRunOnTerminal, ShowsTheReportOnRow18AndTheCursorWhileTheInterpreterRuns) {
  BoardOnTerminal run(
      TOLVY_BINARY,
      {interpreterFile(), {"door.sys", dropFileBytes(52, "Ann", "2060", "10")}, {"tolvy.dat", ""}},
      {.arguments = {"door.sys"}, .environment = plainEnvironment({"COMSPEC=./shell.sh"})});
  TmuxScreen& screen = run.screen();
  ASSERT_TRUE(waitForFirstSwapCommand(run.board()));
  EXPECT_TRUE(screen.cursor().visible);
  EXPECT_EQ(screen.cursor().row, 19);
  letInterpreterGoOn(run.board());
  ASSERT_EQ(screen.waitForExit(), 0);
  const std::vector<std::string> rows = screen.rows();
  EXPECT_EQ(rows[1], "Tolvy v1.0  (Tolvy10)");
  EXPECT_EQ(rows[17], " 4.854369E-03                206");
  EXPECT_EQ(rows[17].find("206"), 29u);  // calls per message starts in column 29
  EXPECT_TRUE(screen.cursor().visible);
}

TEST(FullRunOnTerminal, TheSecondFigureStartsInColumn15AfterAShortFirstOne) {
  BoardOnTerminal run(TOLVY_BINARY,
                      {{"door.sys", dropFileBytes(52, "Ann", "10", "30")}, {"tolvy.dat", ""}},
                      {.arguments = {"door.sys"}, .environment = plainEnvironment()});
  ASSERT_EQ(run.screen().waitForExit(), 0);
  EXPECT_EQ(run.screen().rows()[17], " 3             .3333333");
  EXPECT_EQ(run.board().readFile("tolvy.dat"), "Ann  3  .3333333  30  10\r\n");
}

TEST(FullRunOnTerminal, AFailureWaitsForOneKeyAndEndsWithExitCodeZero) {
  BoardOnTerminal run(TOLVY_BINARY, {{"tolvy.dat", ""}}, {.environment = plainEnvironment()});
  TmuxScreen& screen = run.screen();
  ASSERT_TRUE(screen.waitForText("Hit any key to return to system"));
  const std::vector<std::string> rows = screen.rows();
  EXPECT_EQ(rows[17], "");
  EXPECT_EQ(rows[18], "File not found in module TOLVY10  at address 0004:0001");
  EXPECT_EQ(rows[19], "");
  EXPECT_EQ(rows[20], "Hit any key to return to system");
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

// Nodes of one board run at the same moment in one directory; the lock makes them take
// turns, so no record is lost and no line is torn.
void runAtOnce(const TempDirectory& board, const std::vector<std::string>& dropFiles) {
  std::vector<std::future<RunResult>> runs;
  for (const std::string& dropFile : dropFiles) {
    runs.push_back(
        std::async(std::launch::async, [&board, dropFile] { return runTolvy(board, {dropFile}); }));
  }
  for (auto& run : runs) {
    const RunResult result = run.get();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardOutput.find("module TOLVY10"), std::string::npos)
        << result.standardOutput;
  }
}

std::vector<std::string> ledgerLines(const TempDirectory& board) {
  std::vector<std::string> lines;
  const std::string ledger = board.readFile("tolvy.dat").value_or("");
  for (std::size_t at = 0, end; (end = ledger.find("\r\n", at)) != std::string::npos;
       at = end + 2) {
    lines.push_back(ledger.substr(at, end - at));
  }
  return lines;
}

TEST(FullRunStress, FortyNodesAtOnceForFortyUsersKeepEveryRecord) {
  TempDirectory board;
  board.writeFile("tolvy.dat", "");
  std::vector<std::string> dropFiles;
  for (int user = 1; user <= 40; ++user) {
    const std::string name = "user" + std::to_string(user) + ".sys";
    board.writeFile(name, dropFileBytes(52, "User " + std::to_string(user), "20", "10"));
    dropFiles.push_back(name);
  }
  runAtOnce(board, dropFiles);
  std::vector<std::string> lines = ledgerLines(board);
  std::sort(lines.begin(), lines.end());
  std::vector<std::string> expected;
  for (int user = 1; user <= 40; ++user) {
    expected.push_back("User " + std::to_string(user) + "  .5  2  10  20");
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(lines, expected);
  EXPECT_FALSE(board.exists("tolvy.tmp"));
}

TEST(FullRunStress, TwentyNodesAtOnceForOneUserLeaveOneRecord) {
  TempDirectory board;
  board.writeFile("tolvy.dat", "Bob  1  1  2  2\r\n");
  board.writeFile("door.sys", dropFileBytes(52, "Ann", "20", "10"));
  runAtOnce(board, std::vector<std::string>(20, "door.sys"));
  EXPECT_EQ(ledgerLines(board),
            (std::vector<std::string>{"Bob  1  1  2  2", "Ann  .5  2  10  20"}));
}

}  // namespace
}  // namespace tolvy::testing
