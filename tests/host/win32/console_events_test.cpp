/*
 * Checks how a console event is answered from two pieces of state: whether break checking is off
 * and whether a hold is on. onEvent answers at once with ignored, endsRun or held; release then
 * ends the hold and says whether a held event ends the run.
 */
#include "host/win32/console_events.h"

#include <gtest/gtest.h>

#include <string>

namespace tolvy::host {
namespace {

TEST(ConsoleEventRule, DecidesEachEventByWhereTheRunIs) {
  struct Case {
    std::string title;
    bool breakCheckingOff;
    bool held;
    ConsoleEvent event;
    EventOutcome outcome;
    bool endsAtRelease;  // when the hold ends, or on its own when there is none
  } cases[] = {
      {"Ctrl-C during the run", true, false, ConsoleEvent::interrupt, EventOutcome::ignored, false},
      {"Ctrl-C inside an interpreter", false, false, ConsoleEvent::interrupt, EventOutcome::endsRun,
       true},
      {"Ctrl-C inside a swap command", false, true, ConsoleEvent::interrupt, EventOutcome::held,
       false},
      {"close during the run", true, false, ConsoleEvent::close, EventOutcome::endsRun, true},
      {"close during the swap", true, true, ConsoleEvent::close, EventOutcome::held, true},
      {"close inside a swap command", false, true, ConsoleEvent::close, EventOutcome::held, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    ConsoleEventRule rule;
    rule.setBreakCheckingOff(c.breakCheckingOff);
    if (c.held) rule.hold();
    EXPECT_EQ(rule.onEvent(c.event), c.outcome);
    // Break checking is off again by the time a swap command has ended.
    rule.setBreakCheckingOff(true);
    // Without a hold, release is not called and endsAtRelease goes unchecked. A held interrupt is
    // dropped here because break checking is off by now, while a held close still ends the run.
    if (c.held) {
      EXPECT_EQ(rule.release(), c.endsAtRelease);
    }
  }
}

TEST(ConsoleEventRule, AHeldInterruptEndsTheRunWhereBreakCheckingIsOnAtRelease) {
  ConsoleEventRule rule;
  rule.hold();
  EXPECT_EQ(rule.onEvent(ConsoleEvent::interrupt), EventOutcome::held);
  // Break checking was not turned off here, so the held interrupt that the table drops ends the
  // run.
  EXPECT_TRUE(rule.release());
  EXPECT_FALSE(rule.release());  // once
}

TEST(ConsoleEventRule, ASwapWithoutEventsEndsNothing) {
  ConsoleEventRule rule;
  rule.setBreakCheckingOff(true);
  rule.hold();
  EXPECT_FALSE(rule.release());
  EXPECT_EQ(rule.onEvent(ConsoleEvent::interrupt), EventOutcome::ignored);
}

}  // namespace
}  // namespace tolvy::host
