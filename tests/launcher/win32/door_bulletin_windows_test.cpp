// tolvy-door.exe --bulletin as it comes out of the sysops' zip, beside its tolvy-ledger.exe.

#include <gtest/gtest.h>

#include "tests/launcher/win32/windows_board.h"
#include "tests/support/drop_files.h"

namespace tolvy::testing {
namespace {

TEST(DoorBulletinOnWindows, WritesTheBulletinBesideTheLedgerAndWarnsOfAMissingFolder) {
  WindowsBoard board;
  board.writeDropFile("node1/DOOR.SYS", dropFileBytes(52, "Ann Lee", "20", "10"));
  const std::string missing = board.ledger().pathOf("no-such\\top.txt");
  // One run gets both a bulletin it can write and one it cannot, which shows that the failure of
  // the second does not cost the first.
  const RunResult result =
      board.run({"--bulletin", "top.ans", "--bulletin", missing, board.pathOf("node1\\DOOR.SYS")});
  // A bulletin that cannot be written is a warning only, so the status stays 0.
  EXPECT_EQ(result.exitCode, 0) << result.standardError;
  // With 10 messages and 20 calls, .5 is 10 / 20 and 2 is 20 / 10.
  EXPECT_EQ(board.ledger().readFile("tolvy.dat"), "Ann Lee  .5  2  10  20\r\n");
  // Relative: in the ledger directory.
  EXPECT_NE(board.ledger().readFile("top.ans").value_or("").find("Ann Lee"), std::string::npos);
  EXPECT_NE(result.standardError.find("tolvy-door: warning: bulletin: cannot write the bulletin "),
            std::string::npos)
      << result.standardError;
  EXPECT_NE(result.standardError.find("top.txt: its directory does not exist"), std::string::npos)
      << result.standardError;
  // Fatal on failure, because the next check reads the first log line.
  ASSERT_EQ(board.logLines().size(), 1u);
  EXPECT_NE(board.logLines()[0].find(" report=\".5 2\" warning=\"bulletin: cannot write"),
            std::string::npos)
      << board.logLines()[0];
}

}  // namespace
}  // namespace tolvy::testing
