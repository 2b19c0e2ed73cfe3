// The caller's socket handed over by the board (WWIV's default mode, Magicka): tolvy runs on
// the launcher's own pseudo-terminal, relayed to the caller, who receives the whole screen.

#include <gtest/gtest.h>
#include <signal.h>

#include "launcher/drop_lines.h"
#include "launcher/hold.h"
#include "launcher/run_log.h"
#include "tests/launcher/posix/door_board.h"
#include "tests/support/drop_files.h"
#include "tests/support/socket_board.h"

namespace tolvy::testing {
namespace {

using launcher::kHoldPrompt;
// The same number as text, since it goes into the --socket argument and into the second line of
// DOOR32.SYS.
const std::string kDoorDescriptor = std::to_string(SocketCaller::kDoorDescriptor);

// Only the first, second and tenth of the eleven lines vary. Type 2 hands over a socket, 0 means
// the standard handles and 1 is refused as serial; emulation "1" leads to TERM=ansi for tolvy and
// "0" to TERM=dumb.
std::string door32Bytes(std::string_view type, std::string_view handle,
                        std::string_view emulation) {
  return std::string(type) + "\r\n" + std::string(handle) +
         "\r\n38400\r\nBoard\r\n1\r\nAnn Lee\r\nann\r\n20\r\n100\r\n" + std::string(emulation) +
         "\r\n1\r\n";
}

// What tolvy writes to a terminal of the launcher's kind for the same drop file.
std::string screenOf(const std::string& dropFile, const std::vector<std::string>& environment,
                     bool inputFromNullDevice) {
  // Runs tolvy itself, without the launcher, in a directory of its own with an empty ledger, as
  // the board under test has. The expected screen thus follows tolvy's real output and not a
  // stored text.
  TempDirectory reference;
  reference.writeFile("tolvy.dat", "");
  reference.writeFile("DOOR.SYS", dropFile);
  return bytesOnPseudoTerminal(TOLVY_BINARY, reference.path(), {"DOOR.SYS"}, environment,
                               inputFromNullDevice);
}

// One way of handing over the socket, by option or by DOOR32.SYS, with the terminal type tolvy
// should see as a result.
struct SocketRun {
  std::string what;
  std::vector<std::string> arguments;  // after the board's --dir and --log
  std::string door32;                  // written as node1/door32.sys when not empty
  // The launcher itself is started with TERM=ansi in all the runs, so "dumb" in the ASCII run
  // proves that DOOR32.SYS overrides the environment.
  std::string term;                    // what tolvy is given
};

TEST(DoorSocket, TheCallerReceivesTheWholeScreenAndItsKeyEndsTheHold) {
  DoorBoard probe;
  const SocketRun runs[] = {
      {"--socket", {"--socket", kDoorDescriptor, "--telnet", "--no-wait"}, "", "ansi"},
      {"DOOR32.SYS", {"--telnet", "--no-wait"}, door32Bytes("2", kDoorDescriptor, "1"), "ansi"},
      {"DOOR32.SYS, ASCII", {"--no-wait"}, door32Bytes("2", kDoorDescriptor, "0"), "dumb"},
  };
  for (const SocketRun& run : runs) {
    SCOPED_TRACE(run.what);
    DoorBoard board;
    const std::string dropFile = dropFileBytes(52, "Ann Lee", "20", "10", "\n");
    board.writeDropFile("node1/door.sys", dropFile);
    std::vector<std::string> arguments = board.boardOptions();
    arguments.insert(arguments.end(), run.arguments.begin(), run.arguments.end());
    if (!run.door32.empty()) {
      board.writeDropFile("node1/door32.sys", run.door32);
      arguments.insert(arguments.end(), {"--door32", board.pathOf("node1/door32.sys")});
    }
    arguments.push_back(board.pathOf("node1/door.sys"));
    SocketCaller caller;
    DoorProcess door(TOLVY_DOOR_BINARY, board.pathOf(""), arguments,
                     board.environment({"TERM=ansi"}), caller.boardEnd());
    // The launcher has its copy by now. Keeping this one open would hold the connection up, and
    // receiveToEnd would see no end of stream after the launcher exits.
    caller.closeBoardEnd();
    const std::string received = caller.receiveUntil(kHoldPrompt);
    // The drop file was written with LF alone, but tolvy reads the launcher's copy, which has DOS
    // line ends, so the reference run must get those too.
    const std::string expected =
        screenOf(launcher::withDosLineEnds(dropFile), doorEnvironment({"TERM=" + run.term}), true);
    EXPECT_EQ(received, expected + std::string(kHoldPrompt));
    // Negotiation from the caller's client is no key; a key is.
    caller.send("\xFF\xFD\x01\xFF\xFB\x1F");
    // Still waiting after 300 milliseconds. The ASCII run has no --telnet, and there too these
    // bytes must not count as a key.
    EXPECT_FALSE(door.waitForExit(std::chrono::milliseconds(300)));
    caller.send("x");
    EXPECT_EQ(door.waitForExit(), 0) << door.standardError();
    // Compares everything from the first byte on: the key adds a line end after the prompt and is
    // not echoed.
    EXPECT_EQ(caller.receiveToEnd(), expected + std::string(kHoldPrompt) + "\r\n");
    // The screen goes to the socket alone; nothing may leak to the launcher's own standard output.
    EXPECT_EQ(door.standardOutput(), "");
    EXPECT_EQ(door.standardError(), "");
    EXPECT_EQ(board.ledger().readFile("tolvy.dat"), "Ann Lee  .5  2  10  20\r\n");
    ASSERT_EQ(board.logLines().size(), 1u);
    EXPECT_TRUE(board.logLines()[0].ends_with(" report=\".5 2\"")) << board.logLines()[0];
    EXPECT_EQ(board.copiesLeft(), std::vector<std::string>{});
  }
}

// No key is sent here. The run had already succeeded and saved its record, so the lost connection
// must not change status 0.
TEST(DoorSocket, AHangUpAtTheHoldEndsIt) {
  DoorBoard board;
  board.writeDropFile("node1/door.sys", dropFileBytes(52, "Ann Lee", "20", "10", "\n"));
  std::vector<std::string> arguments = board.boardOptions();
  arguments.insert(arguments.end(),
                   {"--socket", kDoorDescriptor, "--telnet", board.pathOf("node1/door.sys")});
  SocketCaller caller;
  DoorProcess door(TOLVY_DOOR_BINARY, board.pathOf(""), arguments, board.environment(),
                   caller.boardEnd());
  caller.closeBoardEnd();
  caller.receiveUntil(kHoldPrompt);
  caller.hangUp();
  // A short limit, so that the launcher has to notice the hang-up promptly.
  EXPECT_EQ(door.waitForExit(std::chrono::seconds(2)), 0);
  EXPECT_EQ(board.ledger().readFile("tolvy.dat"), "Ann Lee  .5  2  10  20\r\n");
}

// Without --no-wait too, a failure report waits for no key of tolvy's own: the launcher
// holds it, and a caller who hangs up there ends the hold; the run was logged before it.
TEST(DoorSocket, AFailureReportIsHeldByTheLauncherAndAHangUpEndsTheHold) {
  DoorBoard board;
  // Calls 20 and messages 0 make tolvy divide by zero.
  board.writeDropFile("node1/door.sys", dropFileBytes(52, "Ann Lee", "20", "0", "\n"));
  std::vector<std::string> arguments = board.boardOptions();
  arguments.insert(arguments.end(),
                   {"--socket", kDoorDescriptor, "--telnet", board.pathOf("node1/door.sys")});
  SocketCaller caller;
  DoorProcess door(TOLVY_DOOR_BINARY, board.pathOf(""), arguments, board.environment(),
                   caller.boardEnd());
  caller.closeBoardEnd();
  const std::string received = caller.receiveUntil(kHoldPrompt);
  ASSERT_TRUE(received.ends_with(kHoldPrompt)) << received;
  // tolvy's own prompt must not appear as well, or the caller would have to press a key twice.
  EXPECT_EQ(received.find("Hit any key"), std::string::npos) << received;
  caller.hangUp();
  // The status is that of tolvy's failed run, not one for the hang-up.
  EXPECT_EQ(door.waitForExit(), 1);
  ASSERT_EQ(board.logLines().size(), 1u);
  EXPECT_TRUE(board.logLines()[0].ends_with(
      " failure=\"Division by zero in module TOLVY10  at address 0006:0001\""))
      << board.logLines()[0];
  EXPECT_EQ(board.copiesLeft(), std::vector<std::string>{});
}

// With type 0 the launcher opens no connection to the caller, even though a DOOR32.SYS is given.
// The exact comparison also shows that no hold prompt follows the report on a standard output that
// is captured.
TEST(DoorSocket, ADoor32LocalTypeKeepsTheStandardHandles) {
  DoorBoard board;
  board.writeDropFile("node1/door.sys", dropFileBytes(52, "Ann Lee", "20", "10", "\n"));
  board.writeDropFile("node1/door32.sys", door32Bytes("0", "0", "1"));
  const RunResult result =
      board.run({"--door32", board.pathOf("node1/door32.sys"), board.pathOf("node1/door.sys")});
  EXPECT_EQ(result.exitCode, 0) << result.standardError;
  EXPECT_EQ(afterBanner(result.standardOutput), " .5            2 \r\n");
}

TEST(DoorSocket, ItsOwnErrorsExitWithTwoAndRunNoTolvy) {
  DoorBoard board;
  board.writeDropFile("node1/door.sys", dropFileBytes(52, "Ann Lee", "20", "10", "\n"));
  board.writeDropFile("node1/serial.sys", door32Bytes("1", "3", "1"));
  // Each case breaks one thing: a descriptor that is not open, a comm type that is not supported,
  // and a DOOR32.SYS that was never written. The door.sys added to them is good.
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"--socket", "9"}, "cannot use the caller's socket, descriptor 9: it is not open"},
      {{"--door32", board.pathOf("node1/serial.sys")},
       launcher::launchMessage("cannot use the DOOR32.SYS file", board.pathOf("node1/serial.sys"),
                               "comm type 1 (serial) is not supported, only 2 (socket) and 0 "
                               "(standard handles)")},
      {{"--door32", board.pathOf("node1/none.sys")},
       "cannot read the DOOR32.SYS file " + board.pathOf("node1/none.sys") +
           ": No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back(board.pathOf("node1/door.sys"));
    const RunResult result = board.run(arguments);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.standardError, "tolvy-door: " + c.message + "\n");
    EXPECT_EQ(result.standardOutput, "");
  }
  // Checked once after all the cases, since any run of tolvy among them would have left a record.
  EXPECT_EQ(board.ledger().readFile("tolvy.dat"), "");
}

}  // namespace
}  // namespace tolvy::testing
