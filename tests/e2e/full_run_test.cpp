/*
 * Runs the real program in a temporary board directory and compares what it leaves behind byte for
 * byte. A test first writes the drop file and, unless its absence is the case, the ledger, then
 * calls runTolvy and looks at standard output, the ledger and the names in the directory. The exit
 * code is 0 after a failure as well, so a failed run shows only in the report text and the files.
 * The stress tests share one directory between runs started together, which makes the ledger lock
 * part of what is tested.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <future>

#include "tests/e2e/board_run.h"
#include "tests/support/binary_run.h"
#include "tests/support/drop_files.h"

namespace tolvy::testing {
namespace {

TEST(FullRun, ARealBoardsDropFileGivesTheReportLine) {
  TempDirectory board;
  board.writeFile("door.sys", fixture("crlf-52.sys"));
  board.writeFile("tolvy.dat", "SYSOP  1  1  5  5\r\n");
  const RunResult result = runTolvy(board, {"door.sys"});
  EXPECT_EQ(result.exitCode, 0);
  // The figures are 10 / 2060 and 2060 / 10. The first needs more than seven places after the
  // point, so it takes the exponent form.
  EXPECT_EQ(afterBanner(result.standardOutput), " 4.854369E-03                206 \r\n");
}

TEST(FullRun, ARealBoardsDropFileGivesTheLedgerRecord) {
  TempDirectory board;
  board.writeFile("door.sys", fixture("crlf-52.sys"));
  board.writeFile("tolvy.dat", "SYSOP  1  1  5  5\r\n");
  EXPECT_EQ(runTolvy(board, {"door.sys"}).exitCode, 0);
  EXPECT_EQ(board.readFile("tolvy.dat"),
            "SYSOP  1  1  5  5\r\nCORPORAL CLEGG  4.854369E-03  206  10  2060\r\n");
  // The lock file stays after a good run, while the work file tolvy.tmp must be gone.
  EXPECT_EQ(board.names(), (std::vector<std::string>{"door.sys", "tolvy.dat", "tolvy.lck"}));
}

// Every host gives the same bytes for every real board's drop file: on redirected output and
// in the ledger left behind, as kept in tests/fixtures/expected/.
TEST(FullRun, EachRealBoardFileGivesTheExpectedBytes) {
  const std::vector<std::string> boards = realBoardFiles();
  // An empty fixture directory would otherwise let the loop pass without running anything.
  ASSERT_FALSE(boards.empty());
  for (const std::string& name : boards) {
    SCOPED_TRACE(name);
    const std::optional<std::string> output = fixtureFile("expected/" + name + ".out");
    const std::optional<std::string> ledger = fixtureFile("expected/" + name + ".dat");
    // Both optionals are dereferenced below, so a missing expected file has to end the test here.
    ASSERT_TRUE(output && ledger) << "no expected bytes for " << name;
    TempDirectory board;
    board.writeFile("door.sys", fixture(name));
    board.writeFile("tolvy.dat", fixtureFile("ledgers/sysop.dat").value_or(""));
    const RunResult result = runTolvy(board, {"door.sys"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardOutput, *output);
    EXPECT_EQ(board.readFile("tolvy.dat"), *ledger);
    // The lock file is made by the ledger step, which a run that failed before never reaches.
    const bool reachedLedgerStep = std::ranges::none_of(
        std::array{"0004:", "0005:", "0006:", "0008:"},
        [&](const char* place) { return output->find(place) != std::string::npos; });
    // The addresses looked for are those of steps before the ledger. 0009, a missing ledger, is
    // not among them because the lock file exists by then. The list stays in alphabetical order
    // with tolvy.lck last.
    std::vector<std::string> names{"door.sys", "tolvy.dat"};
    if (reachedLedgerStep) names.emplace_back("tolvy.lck");
    EXPECT_EQ(board.names(), names);
  }
}

TEST(FullRun, KeepsTheCodePage437BytesOfAName) {
  std::string dropFile = fixture("crlf-52-cp437-name.sys");
  ASSERT_TRUE(dropFile.ends_with("\r\n0\r\n"));
  // The third byte from the end is the "0" before the last CR LF. With 5 there the run gets past
  // the division and gives 1234 / 5 = 246.8 and 5 / 1234 = 4.051864E-03.
  dropFile.replace(dropFile.size() - 3, 1, "5");  // this board always writes 0 messages
  TempDirectory board;
  board.writeFile("DOOR.SYS", dropFile);
  board.writeFile("tolvy.dat", "");
  EXPECT_EQ(afterBanner(runTolvy(board, {"DOOR.SYS"}).standardOutput),
            " 4.051864E-03                246.8 \r\n");
  // The bytes 0x82 and 0x81 must reach the ledger unchanged; a conversion to UTF-8 would turn each
  // into more than one byte.
  EXPECT_EQ(board.readFile("tolvy.dat"), "Jos\x82 M\x81ller  4.051864E-03  246.8  5  1234\r\n");
}

// The zero count stops the run at the division, so neither figure is printed and the ledger is
// left empty.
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
  // Without an argument the program looks for the drop file under its default name, and the case
  // on disk must not matter there either.
  TempDirectory board;
  board.writeFile("Door.SYS", dropFileBytes(52, "Ann", "20", "20"));
  board.writeFile("tolvy.dat", "");
  EXPECT_EQ(afterBanner(runTolvy(board, {}).standardOutput), " 1             1 \r\n");
}

// The figures are printed before the ledger is opened, so the report follows a complete report
// line.
TEST(FullRun, AMissingLedgerIsReported) {
  TempDirectory board;
  board.writeFile("door.sys", dropFileBytes(52, "Ann", "20", "20"));
  const RunResult result = runTolvy(board, {"door.sys"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(afterBanner(result.standardOutput),
            " 1             1 \r\n\r\nFile not found in module TOLVY10  at address 0009:0001\r\n");
}

TEST(FullRun, AMissingLedgerLeavesTheBoardAsItWas) {
  TempDirectory board;
  board.writeFile("door.sys", dropFileBytes(52, "Ann", "20", "20"));
  EXPECT_EQ(runTolvy(board, {"door.sys"}).exitCode, 0);
  // Only the lock file is made, as the lock is taken before the ledger is opened.
  EXPECT_EQ(board.names(), (std::vector<std::string>{"door.sys", "tolvy.lck"}));
}

// A run on a board whose COMSPEC names a file that is not there.
RunResult runWithAMissingComspec(const TempDirectory& board) {
  board.writeFile("door.sys", dropFileBytes(52, "Ann", "20", "20"));
  board.writeFile("tolvy.dat", "Bob  1  1  2  2\r\n");
  // plainEnvironment drops any inherited COMSPEC first. The interpreter is taken from the first
  // such entry, so a leftover one would win over the missing file named here.
  return runTolvy(board, {"door.sys"}, plainEnvironment({"COMSPEC=" + board.pathOf("no-shell")}));
}

TEST(FullRun, AComspecNamingAMissingFileIsReported) {
  TempDirectory board;
  EXPECT_EQ(afterBanner(runWithAMissingComspec(board).standardOutput),
            " 1             1 \r\n\r\nIllegal function call in module TOLVY10  at address "
            "000A:0001\r\n");
}

// The work file is complete before the first swap command is tried. When the interpreter cannot be
// started, the old ledger is therefore untouched and the new one, with the added record, lies
// beside it.
TEST(FullRun, AComspecNamingAMissingFileLeavesTheLedgerBesideTheCompleteWorkFile) {
  TempDirectory board;
  runWithAMissingComspec(board);
  EXPECT_EQ(board.readFile("tolvy.dat"), "Bob  1  1  2  2\r\n");
  EXPECT_EQ(board.readFile("tolvy.tmp"), "Bob  1  1  2  2\r\nAnn  1  1  20  20\r\n");
}

// A work file without a ledger means the old ledger was deleted but the rename never came. The
// next run must take the work file as the ledger and then add its own record, or the earlier
// records would be lost.
TEST(FullRun, TheNextRunFinishesASwapThatAKilledRunLeftBetweenItsCommands) {
  TempDirectory board;
  board.writeFile("door.sys", dropFileBytes(52, "Ann", "20", "20"));
  board.writeFile("tolvy.tmp", "Bob  1  1  2  2\r\n");  // the whole new ledger, no tolvy.dat
  const RunResult result = runTolvy(board, {"door.sys"});
  EXPECT_EQ(afterBanner(result.standardOutput), " 1             1 \r\n");
  EXPECT_EQ(board.readFile("tolvy.dat"), "Bob  1  1  2  2\r\nAnn  1  1  20  20\r\n");
  EXPECT_EQ(board.names(), (std::vector<std::string>{"door.sys", "tolvy.dat", "tolvy.lck"}));
}

// Nodes of one board run at the same moment in one directory; the lock makes them take
// turns, so no record is lost and no line is torn.
void runAtOnce(const TempDirectory& board, const std::vector<std::string>& dropFiles) {
  std::vector<std::future<RunResult>> runs;
  runs.reserve(dropFiles.size());
  for (const std::string& dropFile : dropFiles) {
    // The async policy gives each run its own thread; a deferred one would start only at get(),
    // one after another, and nothing would compete for the lock. The board is captured by
    // reference, which holds because every future is finished before this function returns.
    runs.push_back(
        std::async(std::launch::async, [&board, dropFile] { return runTolvy(board, {dropFile}); }));
  }
  for (auto& run : runs) {
    const RunResult result = run.get();
    EXPECT_EQ(result.exitCode, 0);
    // The exit code cannot tell a failure, but every failure report names the module.
    EXPECT_EQ(result.standardOutput.find("module TOLVY10"), std::string::npos)
        << result.standardOutput;
  }
}

std::vector<std::string> ledgerLines(const TempDirectory& board) {
  std::vector<std::string> lines;
  const std::string ledger = board.readFile("tolvy.dat").value_or("");
  // Only lines ended by CR LF are returned, and a missing ledger gives none. In "Bob\r\nAnn\r\n"
  // the first end is 3, so the next line starts at 5.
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
  // The order in which the nodes get the lock is open, so both lists are sorted. They are sorted
  // as text, "User 10" before "User 2", which is harmless as both follow the same rule.
  std::sort(lines.begin(), lines.end());
  std::vector<std::string> expected;
  for (int user = 1; user <= 40; ++user) {
    // With 20 and 10 in the drop file the figures are 10 / 20 = .5 and 20 / 10 = 2.
    expected.push_back("User " + std::to_string(user) + "  .5  2  10  20");
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(lines, expected);
  EXPECT_FALSE(board.exists("tolvy.tmp"));
}

// A user's later run replaces the earlier record instead of adding another, so twenty runs leave a
// single line for Ann. Bob's record has to survive all twenty rewrites.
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
