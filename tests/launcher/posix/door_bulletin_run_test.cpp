// tolvy-door --bulletin with the real tolvy and tolvy-ledger beside it.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/launcher/posix/door_board.h"

namespace tolvy::testing {
namespace {

// Runs the launcher on a temporary board with --bulletin and then checks what it left: the
// bulletin files, the ledger, standard error and the one log line. The cases are two bulletins
// written in one run, one of two that cannot be written, and a call that fails. The name below is
// the caller's in the fixture's drop file, so finding it in a bulletin shows that the file was
// made after the ledger took the call.
constexpr std::string_view kNewRecord = "CORPORAL CLEGG";

// Beside tolvy-door, where the launcher finds it.
std::string ledgerProgram() {
  return (std::filesystem::path(TOLVY_DOOR_BINARY).parent_path() / "tolvy-ledger").string();
}

TEST(DoorBulletinRun, BothBulletinsHoldTheCallJustMade) {
  DoorBoard board;
  board.writeDropFile("node1/DOOR.SYS", fixture("crlf-52.sys"));
  // Relative: in the ledger directory, as the log is.
  const RunResult result =
      board.run({"--bulletin", "top.ans", "--bulletin", "top.txt", board.pathOf("node1/DOOR.SYS")});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.standardError, "");
  for (const std::string_view name : {"top.ans", "top.txt"}) {
    SCOPED_TRACE(name);
    // A missing file reads as empty text here, so it fails the search below instead of throwing.
    const std::string bulletin = board.ledger().readFile(name).value_or("");
    EXPECT_NE(bulletin.find(kNewRecord), std::string::npos) << bulletin;
    // Byte for byte what tolvy-ledger's own bulletin command writes for the ledger it left.
    const std::string againName = "again-" + std::string(name);  // of the same form
    // A second file in the same directory, so that the launcher's bulletin stays as it was for the
    // comparison.
    const std::string again = board.ledger().pathOf(againName);
    const RunResult ledger =
        runBinary(ledgerProgram(), board.ledger().path(),
                  {.arguments = {"--dir", board.ledger().path(), "bulletin", again},
                   .environment = board.environment()});
    EXPECT_EQ(ledger.exitCode, 0) << ledger.standardError;
    EXPECT_EQ(board.ledger().readFile(againName), bulletin);
  }
  // Colour only in the ANSI one.
  EXPECT_NE(board.ledger().readFile("top.ans").value_or("").find('\x1b'), std::string::npos);
  // The escape byte begins each ANSI colour sequence, so one is enough to tell the two forms
  // apart.
  EXPECT_EQ(board.ledger().readFile("top.txt").value_or("").find('\x1b'), std::string::npos);
  ASSERT_EQ(board.logLines().size(), 1u);
  // The two figures are each other's inverse: 1 / 206 is 4.854369E-03. As the line must end here,
  // a warning field after the report would fail the test.
  EXPECT_TRUE(board.logLines()[0].ends_with(" report=\"4.854369E-03 206\"")) << board.logLines()[0];
}

TEST(DoorBulletinRun, ABulletinInAMissingDirectoryIsAWarningAndTheRunStillSucceeds) {
  DoorBoard board;
  board.writeDropFile("node1/DOOR.SYS", fixture("crlf-52.sys"));
  const std::string missing = board.ledger().pathOf("no-such-dir/top.txt");
  const RunResult result =
      board.run({"--bulletin", missing, "--bulletin", "top.txt", board.pathOf("node1/DOOR.SYS")});
  EXPECT_EQ(result.exitCode, 0);
  const std::string warning = "bulletin: cannot write the bulletin " + missing +
                              ": its directory does not exist (DOS error 2)";
  // The whole of standard error is compared, so the bulletin that could be written must add
  // nothing to it.
  EXPECT_EQ(result.standardError, "tolvy-door: warning: " + warning + "\n");
  EXPECT_NE(board.ledger().readFile("tolvy.dat").value_or("").find(kNewRecord), std::string::npos);
  // The other file is written all the same.
  EXPECT_NE(board.ledger().readFile("top.txt").value_or("").find(kNewRecord), std::string::npos);
  // An assertion that stops the test, since the next check indexes the first line.
  ASSERT_EQ(board.logLines().size(), 1u);
  EXPECT_TRUE(
      board.logLines()[0].ends_with(" report=\"4.854369E-03 206\" warning=\"" + warning + "\""))
      << board.logLines()[0];
}

TEST(DoorBulletinRun, AFailedCallWritesNoBulletin) {
  DoorBoard board;
  board.writeDropFile("node1/DOOR.SYS", fixture("crlf-52-no-messages.sys"));
  const RunResult result = board.run({"--bulletin", "top.txt", board.pathOf("node1/DOOR.SYS")});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_FALSE(board.ledger().exists("top.txt"));
}

}  // namespace
}  // namespace tolvy::testing
