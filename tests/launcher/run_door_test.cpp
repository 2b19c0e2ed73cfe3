// The steps of a run that no real system offers on cue, on the fake door host.

#include "launcher/run_door.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(host.sentToCaller, "Press any key to return to the board\r\n");
  ASSERT_EQ(host.keyWaits, 1);
  // A hang-up at the prompt can then cost nothing: both were done before the wait began.
  EXPECT_EQ(host.logLinesAtKeyWait, 1u);
  EXPECT_FALSE(host.copyLeftAtKeyWait);
}

TEST(RunDoor, AFailureReportTolvyWaitedAfterIsNotHeldAgain) {
  FakeDoorHost host;
  host.files["d.sys"] = testing::dropFileBytes(52, "Ann", "20", "0");
  host.tolvyEnds = {.exitStatus = 0, .outcome = "error 11 Division by zero"};
  EXPECT_EQ(runDoor(optionsFor("d.sys"), host), 1);
  EXPECT_EQ(host.sentToCaller, "");
  DoorOptions noWait = optionsFor("d.sys");
  noWait.noWait = true;
  EXPECT_EQ(runDoor(noWait, host), 1);
  EXPECT_EQ(host.sentToCaller, "Press any key to return to the board\r\n");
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
            "\x1b[2J\x1b[Hlines\xFF\xFF\r\nPress any key to return to the board\r\n");
  host.route = host::ConnectionRoute::terminal;
  host.sentToCaller.clear();
  EXPECT_EQ(runDoor(options, host), 0);
  EXPECT_EQ(host.sentToCaller, "lines\xFF\xFF\r\nPress any key to return to the board\r\n");
}

// A failure report on a pipe waits for no key of tolvy's own, so the launcher holds it.
TEST(RunDoor, OnAPipeRouteAFailureReportIsHeldByTheLauncher) {
  FakeDoorHost host;
  host.files["d.sys"] = testing::dropFileBytes(52, "Ann", "20", "0");
  host.route = host::ConnectionRoute::pipe;
  host.tolvyEnds = {.exitStatus = 0, .outcome = "error 11 Division by zero"};
  DoorOptions options = optionsFor("d.sys");
  options.socket = 5;
  EXPECT_EQ(runDoor(options, host), 1);
  EXPECT_TRUE(host.sentToCaller.ends_with("Press any key to return to the board\r\n"))
      << host.sentToCaller;
}

}  // namespace
}  // namespace tolvy::launcher
