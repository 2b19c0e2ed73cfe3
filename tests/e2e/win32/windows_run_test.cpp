// What only Windows gives the program: its own command interpreter, environment names in any
// case, and the command line as typed.

#include <gtest/gtest.h>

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
  EXPECT_EQ(board.names(), (std::vector<std::string>{"door.sys", "tolvy.dat"}));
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

}  // namespace
}  // namespace tolvy::testing
