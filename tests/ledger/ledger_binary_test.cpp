#include <gtest/gtest.h>

#include <string>

#include "tests/support/binary_run.h"

namespace tolvy::testing {
namespace {

RunResult runLedger(const TempDirectory& board, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"--dir", board.path()});
  return runBinary(TOLVY_LEDGER_BINARY, board.path(),
                   {.arguments = std::move(arguments),
                    .environment = currentEnvironmentWithout({"COMSPEC"}),
                    .timeout = std::chrono::seconds(60)});
}

// The directory's entries but the door's lock file, where its lock is one.
std::vector<std::string> namesBesideTheLock(const TempDirectory& board) {
  std::vector<std::string> names = board.names();
  std::erase(names, "tolvy.lck");
  return names;
}

// The real program on the platform's own files: a removal swapped in as the door swaps, and
// a bulletin renamed over the one a board already shows.
TEST(LedgerProgram, RemovesAUserAndReplacesABulletinWhole) {
  const TempDirectory board;
  board.writeFile("tolvy.dat", "Gone  1  1  5  5\r\nKept  .5  2  1  2\r\n");
  board.writeFile("top.txt", "the old bulletin\r\n");

  const RunResult removed = runLedger(board, {"remove", "gone"});
  EXPECT_EQ(removed.exitCode, 0) << removed.standardError;
  EXPECT_EQ(board.readFile("tolvy.dat"), "Kept  .5  2  1  2\r\n");
  const RunResult again = runLedger(board, {"remove", "gone"});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_EQ(board.readFile("tolvy.dat"), "Kept  .5  2  1  2\r\n");

  const RunResult written = runLedger(board, {"bulletin", board.pathOf("top.txt")});
  EXPECT_EQ(written.exitCode, 0) << written.standardError;
  const std::string bulletin = board.readFile("top.txt").value_or("");
  EXPECT_EQ(bulletin.rfind("  Top posters: messages per call\r\n", 0), 0U) << bulletin;
  EXPECT_NE(bulletin.find("Kept"), std::string::npos);
  EXPECT_EQ(namesBesideTheLock(board), (std::vector<std::string>{"tolvy.dat", "top.txt"}));

  const RunResult checked = runLedger(board, {"check"});
  EXPECT_EQ(checked.exitCode, 0);
  EXPECT_NE(checked.standardOutput.find("tolvy.dat: 1 line, sound"), std::string::npos);
}

}  // namespace
}  // namespace tolvy::testing
