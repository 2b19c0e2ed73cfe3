// The steps of a run that no real system offers on cue, on the fake door host.

#include "launcher/run_door.h"

#include <gtest/gtest.h>

#include "launcher/hold.h"
#include "tests/support/drop_files.h"
#include "tests/support/fake_door_host.h"

namespace tolvy::launcher {
namespace {

using testing::FakeDoorHost;

DoorOptions optionsFor(std::string dropFile) {
  DoorOptions options;
  options.logFile = "tolvy-door.log";
  options.dropFile = std::move(dropFile);
  return options;
}

TEST(RunDoor, AnExceptionEndsTheRunWithStatusTwoAndALogLine) {
  FakeDoorHost host;
  host.files["d.sys"] = testing::dropFileBytes(52, "Ann", "20", "10");
  host.beforeRead = [] { throw std::bad_alloc(); };
  EXPECT_EQ(runDoor(optionsFor("d.sys"), host), 2);
  EXPECT_EQ(host.standardError, "tolvy-door: out of memory\n");
  ASSERT_EQ(host.logLines.size(), 1u);
  EXPECT_TRUE(host.logLines[0].ends_with(" error=\"out of memory\"\n")) << host.logLines[0];
  EXPECT_EQ(host.tolvyRuns, 0);
  EXPECT_FALSE(host.copyLeft);
}

TEST(RunDoor, ASignalBeforeTolvyStartsEndsTheRunWithoutIt) {
  FakeDoorHost host;
  host.files["d.sys"] = testing::dropFileBytes(52, "Ann", "20", "10");
  host.pendingSignal = 15;
  EXPECT_THROW(runDoor(optionsFor("d.sys"), host), FakeDoorHost::EndedBySignal);
  EXPECT_EQ(host.endedBySignal, 15);
  EXPECT_EQ(host.tolvyRuns, 0);
  ASSERT_EQ(host.logLines.size(), 1u);
  EXPECT_TRUE(host.logLines[0].ends_with(" messages=\"10\" signal=\"signal 15\"\n"))
      << host.logLines[0];
  EXPECT_FALSE(host.copyLeft);
}

TEST(RunDoor, TheHoldComesAfterTheLogLineAndTheCopysRemoval) {
  FakeDoorHost host;
  host.files["d.sys"] = testing::dropFileBytes(52, "Ann", "20", "10");
  EXPECT_EQ(runDoor(optionsFor("d.sys"), host), 0);
  EXPECT_EQ(host.sentToCaller, std::string(kHoldPrompt) + "\r\n");
  ASSERT_EQ(host.keyWaits, 1);
  // A hang-up at the prompt can then cost nothing: both were done before the wait began.
  EXPECT_EQ(host.logLinesAtKeyWait, 1u);
  EXPECT_FALSE(host.copyLeftAtKeyWait);
}

// Under the launcher tolvy waits for no key: its input is the null device, --no-wait or
// not, and the launcher's hold, bounded by the pause, serves the failure report.
TEST(RunDoor, AFailureReportIsHeldByTheLauncherWithOrWithoutNoWait) {
  for (const bool socket : {false, true}) {
    SCOPED_TRACE(socket ? "on a socket" : "on the standard handles");
    FakeDoorHost host;
    host.files["d.sys"] = testing::dropFileBytes(52, "Ann", "20", "0");
    host.tolvyEnds = {.exitStatus = 0, .outcome = "error 11 Division by zero"};
    DoorOptions options = optionsFor("d.sys");
    if (socket) options.socket = 5;
    EXPECT_EQ(runDoor(options, host), 1);
    EXPECT_EQ(host.sentToCaller, std::string(kHoldPrompt) + "\r\n");
    EXPECT_EQ(host.keyWaits, 1);
    ASSERT_EQ(host.starts.size(), 1u);
    EXPECT_TRUE(host.starts[0].inputFromNullDevice);
  }
}

// The caller is held only where a key can come from and there is a pause to bound the wait.
TEST(RunDoor, HoldsTheCallersScreenOnlyWithAPauseAndAKeySource) {
  using host::HandleKind;
  struct Case {
    std::string what;
    HandleKind input;
    int pause;
    bool held;
  } cases[] = {
      {"a terminal", HandleKind::terminal, 30, true},
      {"a pipe or socket", HandleKind::pipe, 30, true},
      {"no pause", HandleKind::terminal, 0, false},
      {"the null device", HandleKind::device, 30, false},
      {"a file", HandleKind::file, 30, false},
      {"closed", HandleKind::closed, 30, false},
  };
  for (const Case& c : cases) {
    FakeDoorHost host;
    host.files["d.sys"] = testing::dropFileBytes(52, "Ann", "20", "10");
    host.standardInput = c.input;
    DoorOptions options = optionsFor("d.sys");
    options.pauseSeconds = c.pause;
    EXPECT_EQ(runDoor(options, host), 0) << c.what;
    EXPECT_EQ(host.sentToCaller, c.held ? std::string(kHoldPrompt) + "\r\n" : "") << c.what;
    EXPECT_EQ(host.keyWaits, c.held ? 1 : 0) << c.what;
  }
}

TEST(RunDoor, KeysTypedBeforeThePromptAreDroppedAndNoneAfterIt) {
  FakeDoorHost host;
  host.files["d.sys"] = testing::dropFileBytes(52, "Ann", "20", "10");
  EXPECT_EQ(runDoor(optionsFor("d.sys"), host), 0);
  EXPECT_EQ(host.keyDrops, 1);
  EXPECT_EQ(host.sentAtKeyDrop, 0u);
  EXPECT_EQ(host.sentAtKeyWait, kHoldPrompt.size());
}

// A run that cannot start tolvy shows the caller one line where the launcher has the
// caller, and holds it as a report is held; the reason is the sysop's.
TEST(RunDoor, ALaunchErrorIsShownAndHeldWhereTheCallerIs) {
  using host::HandleKind;
  constexpr std::string_view kLine = kCannotRunLine;
  struct Case {
    std::string what;
    bool socket;
    HandleKind input;
    HandleKind output;
    int pause;
    std::string shown;
    int keyWaits;
  } cases[] = {
      {"a socket", true, HandleKind::device, HandleKind::device, 30,
       std::string(kLine) + std::string(kHoldPrompt) + "\r\n", 1},
      {"a terminal", false, HandleKind::terminal, HandleKind::terminal, 30,
       std::string(kLine) + std::string(kHoldPrompt) + "\r\n", 1},
      {"pipes", false, HandleKind::pipe, HandleKind::pipe, 30,
       std::string(kLine) + std::string(kHoldPrompt) + "\r\n", 1},
      {"no pause", false, HandleKind::terminal, HandleKind::terminal, 0, std::string(kLine), 0},
      {"no key to read", false, HandleKind::device, HandleKind::terminal, 30, std::string(kLine),
       0},
      {"output to the null device", false, HandleKind::terminal, HandleKind::device, 30, "", 0},
      {"output to a file", false, HandleKind::terminal, HandleKind::file, 30, "", 0},
  };
  for (const Case& c : cases) {
    for (const bool startFails : {false, true}) {
      SCOPED_TRACE(c.what + (startFails ? ", tolvy not started" : ", no drop file"));
      FakeDoorHost host;
      host.standardInput = c.input;
      host.standardOutput = c.output;
      if (startFails) {
        host.files["d.sys"] = testing::dropFileBytes(52, "Ann", "20", "10");
        host.startFails = host::DoorFailure{host::Refusal::system, "tolvy", "Permission denied"};
      }
      DoorOptions options = optionsFor("d.sys");
      options.pauseSeconds = c.pause;
      if (c.socket) options.socket = 5;
      EXPECT_EQ(runDoor(options, host), 2);
      EXPECT_EQ(host.sentToCaller, c.shown);
      EXPECT_EQ(host.keyWaits, c.keyWaits);
      EXPECT_EQ(host.tolvyRuns, 0);
      const std::string reason = startFails ? "cannot start tolvy: Permission denied"
                                            : "cannot read the drop file d.sys: No such file or "
                                              "directory";
      EXPECT_EQ(host.standardError, "tolvy-door: " + reason + "\n");
      ASSERT_EQ(host.logLines.size(), 1u);
      EXPECT_TRUE(host.logLines[0].ends_with(" error=\"" + reason + "\"\n")) << host.logLines[0];
    }
  }
}

// Every line on standard error keeps its bound, and the log the same words.
TEST(RunDoor, ALongPathIsCutInTheLineAndTheLogAlike) {
  FakeDoorHost host;
  const std::string path = "/" + std::string(300, 'd') + "/DOOR.SYS";
  EXPECT_EQ(runDoor(optionsFor(path), host), 2);
  ASSERT_TRUE(host.standardError.ends_with(": No such file or directory\n")) << host.standardError;
  EXPECT_EQ(host.standardError.size(), 161u);
  const std::string message = host.standardError.substr(12, 148);
  ASSERT_EQ(host.logLines.size(), 1u);
  EXPECT_TRUE(host.logLines[0].ends_with(" error=\"" + message + "\"\n")) << host.logLines[0];
}

// On a pipe route tolvy's lines clear nothing: the caller's screen is cleared before them,
// through the connection's rules, and held after them.
TEST(RunDoor, OnAPipeRouteTheCallersScreenIsClearedBeforeTolvysLines) {
  FakeDoorHost host;
  host.files["d.sys"] = testing::dropFileBytes(52, "Ann", "20", "10");
  host.route = host::ConnectionRoute::pipe;
  host.tolvyWrites = "lines\xFF\r\n";
  DoorOptions options = optionsFor("d.sys");
  options.socket = 5;
  options.telnet = true;
  EXPECT_EQ(runDoor(options, host), 0);
  EXPECT_EQ(host.sentToCaller,
            "\x1b[2J\x1b[Hlines\xFF\xFF\r\n" + std::string(kHoldPrompt) + "\r\n");
  host.route = host::ConnectionRoute::terminal;
  host.sentToCaller.clear();
  EXPECT_EQ(runDoor(options, host), 0);
  EXPECT_EQ(host.sentToCaller, "lines\xFF\xFF\r\n" + std::string(kHoldPrompt) + "\r\n");
}

// Tolvy clears a terminal of the host's own at its start, but its redirected lines on a pipe
// clear nothing: that caller's screen is cleared before them, unless the caller asked for
// plain text (DOOR32.SYS emulation 0), whose terminal would show the sequence as it stands.
TEST(RunDoor, ACallerSeesTolvysScreenStartOnACleanScreen) {
  using host::ConnectionRoute;
  struct Case {
    std::string what;
    ConnectionRoute route;
    std::string emulation;
    std::string shown;
  } cases[] = {
      {"a pipe, ANSI", ConnectionRoute::pipe, "1", "\x1b[2J\x1b[Hlines\r\n"},
      {"a pipe, plain text", ConnectionRoute::pipe, "0", "lines\r\n"},
      {"a terminal, ANSI", ConnectionRoute::terminal, "1", "lines\r\n"},
      {"a terminal, plain text", ConnectionRoute::terminal, "0", "lines\r\n"},
  };
  for (const Case& c : cases) {
    FakeDoorHost host;
    host.files["d.sys"] = testing::dropFileBytes(52, "Ann", "20", "10");
    host.files["door32.sys"] =
        "2\r\n5\r\n38400\r\nBoard\r\n1\r\nAnn\r\nAnn\r\n10\r\n60\r\n" + c.emulation + "\r\n1\r\n";
    host.route = c.route;
    host.tolvyWrites = "lines\r\n";
    DoorOptions options = optionsFor("d.sys");
    options.door32 = "door32.sys";
    EXPECT_EQ(runDoor(options, host), 0) << c.what;
    EXPECT_EQ(host.sentToCaller, c.shown + std::string(kHoldPrompt) + "\r\n") << c.what;
  }
}

// A failure report on a pipe is held by the launcher, as on every route.
TEST(RunDoor, OnAPipeRouteAFailureReportIsHeldByTheLauncher) {
  FakeDoorHost host;
  host.files["d.sys"] = testing::dropFileBytes(52, "Ann", "20", "0");
  host.route = host::ConnectionRoute::pipe;
  host.tolvyEnds = {.exitStatus = 0, .outcome = "error 11 Division by zero"};
  DoorOptions options = optionsFor("d.sys");
  options.socket = 5;
  EXPECT_EQ(runDoor(options, host), 1);
  EXPECT_TRUE(host.sentToCaller.ends_with(std::string(kHoldPrompt) + "\r\n")) << host.sentToCaller;
}

}  // namespace
}  // namespace tolvy::launcher
