// What only Windows gives the program: its own command interpreter, environment names in any
// case, and the command line as typed.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>

#include "tests/e2e/board_run.h"
#include "tests/support/binary_run.h"
#include "tests/support/drop_files.h"

namespace tolvy::testing {
namespace {

TEST(WindowsRun, TheSystemsCommandInterpreterCarriesOutTheSwap) {
  const char* comspec = std::getenv("COMSPEC");
  ASSERT_NE(comspec, nullptr);
  TempDirectory board;
  board.writeFile("door.sys", fixture("crlf-52.sys"));
  board.writeFile("tolvy.dat", fixtureFile("ledgers/sysop.dat").value_or(""));
  // Windows spells the name its own way; the program reads the DOS environment's.
  const RunResult result =
      runTolvy(board, {"door.sys"}, plainEnvironment({std::string("ComSpec=") + comspec}));
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.standardOutput, fixtureFile("expected/crlf-52.sys.out"));
  EXPECT_EQ(board.readFile("tolvy.dat"), fixtureFile("expected/crlf-52.sys.dat"));
  EXPECT_EQ(board.names(), (std::vector<std::string>{"door.sys", "tolvy.dat", "tolvy.lck"}));
}

TEST(WindowsRun, AnEnvironmentNameInLowerCaseIsTheSameVariable) {
  TempDirectory board;
  board.writeFile("door.sys", dropFileBytes(52, "Ann", "20", "20"));
  board.writeFile("tolvy.dat", "Bob  1  1  2  2\r\n");
  const RunResult result =
      runTolvy(board, {"door.sys"}, plainEnvironment({"comspec=" + board.pathOf("no-shell")}));
  EXPECT_EQ(afterBanner(result.standardOutput),
            " 1             1 \r\n\r\nIllegal function call in module TOLVY10  at address "
            "000A:0001\r\n");
  EXPECT_EQ(board.readFile("tolvy.dat"), "Bob  1  1  2  2\r\n");
}

TEST(WindowsRun, TheCommandTailIsTheLineAsTypedQuotesAndAll) {
  TempDirectory board;
  board.writeFile("door.sys", dropFileBytes(52, "Ann", "20", "20"));
  board.writeFile("tolvy.dat", "");
  // The C runtime would have taken the quotes away; DOS hands them over.
  EXPECT_EQ(afterBanner(runTolvy(board, {"  \"door.sys\""}).standardOutput),
            "\r\nBad file name in module TOLVY10  at address 0004:0001\r\n");
  EXPECT_EQ(afterBanner(runTolvy(board, {"  door.sys"}).standardOutput), " 1             1 \r\n");
}

bool setReadOnly(const std::string& path, bool readOnly) {
  const std::wstring wide(path.begin(), path.end());  // the test's paths are ASCII
  return ::SetFileAttributesW(wide.c_str(),
                              readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL) != 0;
}

// The read-only attribute keeps "del" from the ledger, under the system's interpreter and the
// built-in one alike: the ledger stays, the update waits in the work file, and the outcome a
// launcher is handed says so.
// A run whose ledger is read-only, with the built-in interpreter or the system's.
RunResult runOnAReadOnlyLedger(const TempDirectory& board, bool systems) {
  board.writeFile("door.sys", dropFileBytes(52, "Ann", "20", "20"));
  board.writeFile("tolvy.dat", "Bob  1  1  2  2\r\n");
  EXPECT_TRUE(setReadOnly(board.pathOf("tolvy.dat"), true));
  const char* comspec = std::getenv("COMSPEC");
  EXPECT_NE(comspec, nullptr);
  RunResult result = runBinary(
      TOLVY_BINARY, board.path(),
      {.arguments = {"door.sys"},
       .environment = systems && comspec ? plainEnvironment({std::string("COMSPEC=") + comspec})
                                         : plainEnvironment(),
       .askOutcome = true});
  setReadOnly(board.pathOf("tolvy.dat"), false);
  return result;
}

TEST(WindowsRun, AReadOnlyLedgerStays) {
  for (const bool systems : {false, true}) {
    SCOPED_TRACE(systems ? "the system's interpreter" : "the built-in interpreter");
    TempDirectory board;
    const RunResult result = runOnAReadOnlyLedger(board, systems);
    if (!systems) {
      EXPECT_EQ(afterBanner(result.standardOutput),
                " 1             1 \r\nAccess denied\r\nDuplicate file name or file not found\r\n");
    }
    EXPECT_EQ(board.readFile("tolvy.dat"), "Bob  1  1  2  2\r\n");
    EXPECT_EQ(board.readFile("tolvy.tmp"), "Bob  1  1  2  2\r\nAnn  1  1  20  20\r\n");
  }
}

TEST(WindowsRun, TheOutcomeSaysAReadOnlyLedgerIsUnchanged) {
  for (const bool systems : {false, true}) {
    SCOPED_TRACE(systems ? "the system's interpreter" : "the built-in interpreter");
    TempDirectory board;
    EXPECT_EQ(runOnAReadOnlyLedger(board, systems).outcome, "report 1 1 ledger=unchanged\n");
  }
}

TEST(WindowsRun, TheOutcomeOfASavedUpdateSaysTheLedgerWasReplaced) {
  TempDirectory board;
  board.writeFile("door.sys", dropFileBytes(52, "Ann", "20", "10"));
  board.writeFile("tolvy.dat", "");
  const RunResult result =
      runBinary(TOLVY_BINARY, board.path(),
                {.arguments = {"door.sys"}, .environment = plainEnvironment(), .askOutcome = true});
  EXPECT_EQ(result.outcome, "report .5 2 ledger=replaced\n");
  EXPECT_EQ(board.readFile("tolvy.dat"), "Ann  .5  2  10  20\r\n");
}

}  // namespace
}  // namespace tolvy::testing
