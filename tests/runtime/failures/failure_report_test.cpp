/*
 * Checks what a program shows and does when it stops: the report text built from an error number
 * and a place, the table that turns numbers into messages, and the wait for a key at the end. The
 * first two are compared as plain strings. The last runs a whole frame on a fake host, whose
 * terminal and system state are read once the run has returned.
 */
#include "runtime/failures/failure_report.h"

#include <gtest/gtest.h>

#include "runtime/failures/message_table.h"
#include "runtime/run_frame.h"
#include "tests/support/fake_host.h"

namespace tolvy {
namespace {

TEST(FailureReport, ComposesEachGroupByteForByte) {
  // Segment and offset print as four upper-case hex digits, so 0x00EF becomes 00EF. The 0x9803 and
  // 0x9800 rows pass a nonzero place to show that these reports leave out module and address.
  struct Case {
    ErrorNumber number;
    FailurePlace place;
    std::string_view report;
  } cases[] = {
      {ErrorNumber{53},
       {0x0004, 0x0001},
       "\r\nFile not found in module TOLVY10  at address 0004:0001\r\n"},
      {ErrorNumber{11},
       {0xABCD, 0x00EF},
       "\r\nDivision by zero in module TOLVY10  at address ABCD:00EF\r\n"},
      {ErrorNumber{200},
       {0x0001, 0x0002},
       "\r\nUnprintable error in module TOLVY10  at address 0001:0002\r\n"},
      {ErrorNumber{0x9000},
       {0, 0},
       "\r\nString space corrupt in module TOLVY10  at address 0000:0000\r\n"},
      {ErrorNumber{0x9803}, {0x0A, 0x0B}, "\r\nDOS memory-arena error\r\n"},
      {ErrorNumber{0x9800}, {0x1234, 0x5678}, "\r\nRequires DOS 2.10 or later\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(runTimeErrorReport(c.number, c.place), c.report)
        << "error " << static_cast<int>(c.number);
  }
}

TEST(MessageTable, FindsEveryEntryByItsNumber) {
  // The fixed size keeps the loop below from passing on an empty or shortened table.
  EXPECT_EQ(messageTable().size(), 74u);
  for (const MessageEntry& entry : messageTable()) EXPECT_EQ(messageText(entry.number), entry.text);
  EXPECT_EQ(messageText(0x8001), "Bytes free\r");
  EXPECT_EQ(messageText(0x9A00), "R6000\r\n- stack overflow\r\n");
}

TEST(MessageTable, CallsAnyOtherNumberAnUnprintableError) {
  EXPECT_EQ(messageText(0x1001), "Unprintable error");
  EXPECT_EQ(messageText(0xFFFF), "Unprintable error");
}

struct PromptCase {
  bool inputIsConsole;
  bool outputIsConsole;
  bool fails;
  int keysAwaited;
};

class ClosingPrompt : public ::testing::TestWithParam<PromptCase> {};

TEST_P(ClosingPrompt, WaitsForAKeyOnlyAfterAFailureOnAnUnredirectedConsole) {
  const PromptCase c = GetParam();
  testing::FakeHost fake;
  fake.terminal.inputIsConsole = c.inputIsConsole;
  fake.terminal.outputIsConsole = c.outputIsConsole;
  auto host = fake.host();
  const int exitCode = runInFrame(host, [&](RunState& run) {
    if (c.fails) raiseRunTimeError(ErrorNumber::fileNotFound, {4, 1});
    normalEnd(run, "report");
  });
  // A run that ends in a failure still returns 0, so the exit code cannot tell the rows apart.
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(fake.terminal.keysAwaited, c.keysAwaited);
  // These two must hold on every route, failure or not.
  EXPECT_FALSE(fake.terminal.programMode);
  EXPECT_FALSE(fake.system.breakCheckingOff);
}

INSTANTIATE_TEST_SUITE_P(Routes, ClosingPrompt,
                         ::testing::Values(PromptCase{true, true, true, 1},
                                           PromptCase{false, true, true, 0},
                                           PromptCase{true, false, true, 0},
                                           PromptCase{false, false, true, 0},
                                           PromptCase{true, true, false, 0}),
                         [](const ::testing::TestParamInfo<PromptCase>& row) {
                           // Test names must be unique and free of punctuation; {false, true,
                           // true, 0} gives RedirectedInConsoleOutFailure.
                           const PromptCase& c = row.param;
                           return std::string(c.inputIsConsole ? "ConsoleIn" : "RedirectedIn") +
                                  (c.outputIsConsole ? "ConsoleOut" : "RedirectedOut") +
                                  (c.fails ? "Failure" : "NormalEnd");
                         });

}  // namespace
}  // namespace tolvy
