/*
 * Checks the one line a run hands to its launcher at the end, either the error of a failed run or
 * the program's own report. The runs go through runInFrame on a fake host, which collects the
 * lines and notes whether end signals were held at that moment.
 */
#include "runtime/run_outcome.h"

#include <gtest/gtest.h>

#include "runtime/run_frame.h"
#include "tests/support/fake_host.h"

namespace tolvy {
namespace {

TEST(RunOutcome, AFailureHandsTheLauncherItsErrorLine) {
  struct Case {
    const char* what;
    RunTimeError failure;
    std::string line;
  } cases[] = {
      {"a failure", RunTimeError(ErrorNumber::divisionByZero, {6, 1}),
       "error 11 Division by zero in module TOLVY10  at address 0006:0001"},
      {"a failure without a place", RunTimeError(ErrorNumber::dosMemoryArenaError, {1, 2}),
       "error 38915 DOS memory-arena error"},
  };
  for (const Case& c : cases) {
    testing::FakeHost fake;
    fake.terminal.outputIsConsole = false;
    // The raised error must end the body: the comparison with a single line fails if normalEnd
    // adds its report.
    runInFrame(fake.host(), [&](RunState& run) {
      raiseRunTimeError(c.failure.number(), c.failure.place());
      normalEnd(run, "report");
    });
    EXPECT_EQ(fake.system.outcomes, std::vector<std::string>{c.line}) << c.what;
  }
}

TEST(RunOutcome, ANormalEndHandsTheProgramsLineBeforeHeldSignalsAreLetGo) {
  testing::FakeHost fake;
  fake.terminal.outputIsConsole = false;
  runInFrame(fake.host(), [&](RunState& run) {
    run.host.system.holdEndSignals(true);
    // The guard slot releases the signals during the end of the run. The outcome has to be handed
    // over before that, while a signal still cannot cut the run short.
    run.guardSlot = [](const host::Host& host) { host.system.holdEndSignals(false); };
    normalEnd(run, "report .5 2 ledger=replaced");
  });
  EXPECT_EQ(fake.system.outcomes, std::vector<std::string>{"report .5 2 ledger=replaced"});
  EXPECT_TRUE(fake.system.signalsHeldAtOutcome);
  EXPECT_FALSE(fake.system.endSignalsHeld);
}

// The blank is the sign column of a number's text; a minus in that place stays.
TEST(RunOutcome, AFigureLosesItsLeadingBlank) {
  EXPECT_EQ(outcomeFigure(" 4.854369E-03"), "4.854369E-03");
  EXPECT_EQ(outcomeFigure("-.5"), "-.5");
}

}  // namespace
}  // namespace tolvy
