#include "runtime/run_outcome.h"

#include <gtest/gtest.h>

#include "runtime/run_frame.h"
#include "tests/support/fake_host.h"

namespace tolvy {
namespace {

TEST(RunOutcome, HandsTheLauncherOneLineSayingHowTheRunEnded) {
  struct Case {
    const char* what;
    std::vector<float> figures;
    std::optional<RunTimeError> failure;
    std::string line;
  } cases[] = {
      {"two figures", {10.0f / 2060.0f, 206.0f}, {}, "report 4.854369E-03 206"},
      {"negative figures", {-2.0f, -0.5f}, {}, "report -2 -.5"},
      {"no figures", {}, {}, "report"},
      {"a failure",
       {1.0f},
       RunTimeError(ErrorNumber::divisionByZero, {6, 1}),
       "error 11 Division by zero in module TOLVY10  at address 0006:0001"},
      {"a failure without a place",
       {},
       RunTimeError(ErrorNumber::dosMemoryArenaError, {1, 2}),
       "error 38915 DOS memory-arena error"},
  };
  for (const Case& c : cases) {
    testing::FakeHost fake;
    fake.terminal.outputIsConsole = false;
    runInFrame(fake.host(), [&](RunState& run) {
      run.reportedFigures = c.figures;
      if (c.failure) raiseRunTimeError(c.failure->number(), c.failure->place());
      normalEnd(run);
    });
    EXPECT_EQ(fake.system.outcomes, std::vector<std::string>{c.line}) << c.what;
  }
}

}  // namespace
}  // namespace tolvy
