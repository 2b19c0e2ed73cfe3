/*
 * Checks what runInFrame does around a program's run, using a fake host that records terminal and
 * system state. The body passed in runs between the start steps and the clean-up, so state that
 * holds only for the run is copied out inside it and compared with the state after the return.
 */
#include "runtime/run_frame.h"

#include <gtest/gtest.h>

#include "runtime/console/teletype.h"
#include "tests/support/fake_host.h"

namespace tolvy {
namespace {

// Leading blanks of the value are dropped and trailing ones kept; a value of blanks shows nothing,
// not even a line end. The name must match in case and from the start of the entry, and the first
// match wins.
TEST(StartSteps, ShowTheNo87ValueFirstOfAllOutput) {
  struct Case {
    std::vector<std::string> environment;
    std::string_view first;
  } cases[] = {
      {{}, "before"},
      {{"NO87="}, "before"},
      {{"NO87=   "}, "before"},
      {{"NO87=  Using emulation "}, "Using emulation \r\nbefore"},
      {{"PATH=/bin", "NO87=x", "NO87=second"}, "x\r\nbefore"},
      {{"no87=lower case"}, "before"},
      {{"XNO87=not at the start"}, "before"},
  };
  for (const Case& c : cases) {
    testing::FakeHost fake;
    fake.terminal.outputIsConsole = false;
    fake.system.environmentEntries = c.environment;
    EXPECT_EQ(runInFrame(fake.host(),
                         [](RunState& run) {
                           writeThroughDos(run.console, "before");
                           normalEnd(run, "report");
                         }),
              0);
    EXPECT_EQ(fake.terminal.standardOutput, c.first) << ::testing::PrintToString(c.environment);
  }
}

TEST(StartSteps, TurnBreakCheckingOffOnlyForTheRun) {
  testing::FakeHost fake;
  // Starts as false, so the test also fails if the body never runs.
  bool offDuringRun = false;
  runInFrame(fake.host(), [&](RunState& run) {
    offDuringRun = fake.system.breakCheckingOff;
    normalEnd(run, "report");
  });
  EXPECT_TRUE(offDuringRun);
  EXPECT_FALSE(fake.system.breakCheckingOff);
}

TEST(StartSteps, HoldTheProgramModeOnlyForTheRun) {
  testing::FakeHost fake;
  bool programModeDuringRun = false;
  runInFrame(fake.host(), [&](RunState& run) {
    programModeDuringRun = fake.terminal.programMode;
    normalEnd(run, "report");
  });
  EXPECT_TRUE(programModeDuringRun);
  EXPECT_FALSE(fake.terminal.programMode);
}

}  // namespace
}  // namespace tolvy
