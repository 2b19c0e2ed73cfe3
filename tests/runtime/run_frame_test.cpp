/*
 * Drives runInFrame with small lambdas as the program and a FakeHost as the system, then reads
 * from the fake what the frame did before, during and after the run. The lambda gets the RunState
 * and either finishes through normalEnd or simply returns. State that the frame puts back
 * afterwards has to be sampled inside the lambda. Each run gets a fresh fake, so no output or
 * setting carries over.
 */
#include "runtime/run_frame.h"

#include <gtest/gtest.h>

#include "runtime/console/teletype.h"
#include "runtime/files/text_files.h"
#include "tests/support/fake_host.h"

namespace tolvy {
namespace {

// The cases pin how the value is read: blanks in front are dropped and those behind kept, a value
// of blanks alone prints nothing, the first of two entries wins, and the name must match whole and
// in upper case.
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
  bool offDuringRun = false;
  runInFrame(fake.host(), [&](RunState& run) {
    offDuringRun = fake.system.breakCheckingOff;
    normalEnd(run, "report");
  });
  // Both checks are needed: the second alone would also pass for a frame that never touched break
  // checking.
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

// A program that forgets its normal end still gets the end steps: its channels closed, the
// terminal given back, and an outcome that says the run failed, not a report.
TEST(EndSteps, RunForAProgramThatReturnsWithoutItsNormalEnd) {
  testing::FakeHost fake;
  fake.terminal.outputIsConsole = false;
  // The return value is 0 here just as after normalEnd, so only the outcome line and the printed
  // message tell that the run failed.
  EXPECT_EQ(runInFrame(fake.host(),
                       [](RunState& run) {
                         constexpr FailurePlace kAt{9, 1};
                         openTextFile(run.files, "work.tmp", 2, FileMode::output, kAt);
                         writeLine(run.files, 2, "kept", kAt);
                       }),
            0);
  EXPECT_EQ(fake.files.openHandleCount(), 0u);
  EXPECT_EQ(fake.files.files["C:\\WORK.TMP"], "kept\r\n");
  EXPECT_FALSE(fake.terminal.programMode);
  EXPECT_FALSE(fake.system.breakCheckingOff);
  EXPECT_EQ(
      fake.system.outcomes,
      std::vector<std::string>{"error 51 Internal error in module TOLVY10  at address 0000:0020"});
  EXPECT_EQ(fake.terminal.standardOutput,
            "\r\nInternal error in module TOLVY10  at address 0000:0020\r\n");
}

}  // namespace
}  // namespace tolvy
