#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/launcher/posix/door_board.h"
#include "tests/support/drop_files.h"

namespace tolvy::testing {
namespace {

// tolvy run by a shell that opens descriptor 3 on a file first, as a launcher would give it a
// pipe; the interpreter notes whether it was handed descriptor 3 as well.
RunResult runTolvyWithDescriptor3(const TempDirectory& board, const std::string& variable) {
  board.writeFile("shell.sh",
                  "#!/bin/sh\n"
                  "[ -e /proc/self/fd/3 ] && echo inherited >> interpreter.log\n"
                  "echo \"$2\"\n"
                  "case \"$2\" in\n"
                  "  'del tolvy.dat') rm tolvy.dat ;;\n"
                  "  'ren tolvy.tmp tolvy.dat') mv tolvy.tmp tolvy.dat ;;\n"
                  "esac\n");
  ::chmod(board.pathOf("shell.sh").c_str(), 0755);
  const std::string script =
      "exec 3>outcome.txt; " + variable + " exec " + shellQuoted(TOLVY_BINARY) + " door.sys";
  return runBinary(
      "/bin/sh", board.path(),
      {.arguments = {"-c", script}, .environment = doorEnvironment({"COMSPEC=./shell.sh"})});
}

TEST(OutcomeChannel, GoesOnlyToTheDescriptorNamedAndChangesNothingElse) {
  struct Case {
    std::string what;
    std::string dropFile;
    std::string variable;
    std::string outcome;  // what descriptor 3 received
  } cases[] = {
      {"no variable", dropFileBytes(52, "Ann", "20", "10"), "", ""},
      {"a report", dropFileBytes(52, "Ann", "20", "10"), "TOLVY_OUTCOME_FD=3",
       "report .5 2 ledger=replaced\n"},
      {"a failure", dropFileBytes(52, "Ann", "20", "0"), "TOLVY_OUTCOME_FD=3",
       "error 11 Division by zero in module TOLVY10  at address 0006:0001\n"},
      {"a standard handle", dropFileBytes(52, "Ann", "20", "10"), "TOLVY_OUTCOME_FD=1", ""},
      {"not a number", dropFileBytes(52, "Ann", "20", "10"), "TOLVY_OUTCOME_FD=3x", ""},
  };
  std::optional<std::string> screenWithout;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDirectory board;
    board.writeFile("door.sys", c.dropFile);
    board.writeFile("tolvy.dat", "");
    const RunResult result = runTolvyWithDescriptor3(board, c.variable);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(board.readFile("outcome.txt"), c.outcome);
    // The interpreter gets its standard handles only: neither the descriptor tolvy writes
    // to nor any other its starter left open.
    EXPECT_FALSE(board.exists("interpreter.log"));
    if (c.dropFile.ends_with("\r\n10\r\n")) {
      // The screen's bytes, the interpreter's output on them included, are the same.
      if (!screenWithout) screenWithout = result.standardOutput;
      EXPECT_EQ(result.standardOutput, *screenWithout);
      EXPECT_EQ(board.readFile("tolvy.dat"), "Ann  .5  2  10  20\r\n");
    }
  }
}

}  // namespace
}  // namespace tolvy::testing
