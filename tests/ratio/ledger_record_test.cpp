/*
 * Fixes the text form of a ledger line and the rule that finds a user's line again.
 * buildLedgerRecord joins the name with four figures. isRecordOf accepts a line only when the
 * whole of it has that form and the name agrees, so what the first writes the second must
 * recognise.
 */
#include "ratio/ledger_record.h"

#include <gtest/gtest.h>

#include "tests/support/run_error_assert.h"

namespace tolvy::ratio {
namespace {

// A blank precedes each figure, which then brings its own sign column: two blanks before a
// positive number, a blank and a minus before a negative one. The counts are written in reverse,
// so 10 and 30 end the record as 30 and 10.
TEST(BuildLedgerRecord, JoinsTheNameAndFourNumberTexts) {
  struct Case {
    CallerFigures caller;
    RatioFigures ratios;
    std::string_view record;
  } cases[] = {
      {{"Ann Lee", 20, 20}, {1, 1}, "Ann Lee  1  1  20  20"},
      {{"Bob", 10, 30}, {3, 1.0f / 3}, "Bob  3  .3333333  30  10"},
      {{"Neg", -4, 2}, {-0.5f, -2}, "Neg -.5 -2  2 -4"},
      {{"", 150, 37}, {37.0f / 150, 150.0f / 37}, "  .2466667  4.054054  37  150"},
  };
  for (const Case& c : cases) EXPECT_EQ(buildLedgerRecord(c.caller, c.ratios), c.record);
}

TEST(BuildLedgerRecord, RefusesARecordLongerThanTheLongestLineThatReadsBack) {
  const RatioFigures ratios{1, 1};
  // Four figures of " 1" and their blanks take 12 bytes.
  EXPECT_EQ(buildLedgerRecord({std::string(32766 - 12, 'n'), 1, 1}, ratios).size(), 32766u);
  // With these figures a name of 32754 bytes is the longest that fits; 32755 is refused.
  for (const std::size_t length : {32767u, 32768u}) {
    EXPECT_RUN_ERROR(buildLedgerRecord({std::string(length - 12, 'n'), 1, 1}, ratios),
                     ErrorNumber::illegalFunctionCall);
  }
}

// The name must stand at the very start, followed by exactly four figures and nothing more. A
// figure needs its sign column, and the exponent form needs a single leading digit and two
// exponent digits: 1E+07 is a figure, 1E+7 and 12E+07 are not.
TEST(IsRecordOf, TellsTheUsersOwnRecordFromLinesThatOnlyContainTheName) {
  struct Case {
    std::string_view line;
    std::string_view name;
    bool record;
  } cases[] = {
      {"Ann Lee  1  1  20  20", "Ann Lee", true},
      {"ANN LEE  1  1  20  20", "ann lee", true},
      {"Ann  .5  2  10  20", "Ann", true},
      {"Ann -.5 -2  10 -20", "Ann", true},
      {"Ann  1.234568E+07  8.1E-08  1E+07  1", "Ann", true},
      {"Joanne  1  1  2  2", "Ann", false},
      {"Ann Lee  1  1  20  20", "Ann", false},  // another user whose name begins with Ann
      {"Bob  1  1  2  2", "1", false},          // the name inside the figures
      {"Bob  1  1  2  2", "", false},           // an empty name matches only its own record
      {"  1  1  2  2", "", true},
      {"", "", false},
      {"Ann", "Ann", false},
      {"Ann  1  1  2", "Ann", false},
      {"Ann  1  1  2  2  2", "Ann", false},
      {"Ann  1  1  2  2 ", "Ann", false},
      {"Ann 1  1  2  2", "Ann", false},
      {"Ann  1  x  2  2", "Ann", false},
      {"Ann  .  1  2  2", "Ann", false},
      {"Ann  1E+7  1  2  2", "Ann", false},
      {"Ann  12E+07  1  2  2", "Ann", false},
      {"Ann\x82  1  1  2  2", "Ann\xA2", false},  // only the ASCII letters fold
      // Names of eight bytes and more are compared eight at a time, the last eight too.
      {"CORPORAL CLEGG  1  1  2  2", "Corporal Clegg", true},
      {"Corporal Clegx  1  1  2  2", "Corporal Clegg", false},
      {"Xorporal Clegg  1  1  2  2", "Corporal Clegg", false},
      {"ann leeds  1  1  2  2", "Ann Leeds", true},
      {"ann leedz  1  1  2  2", "Ann Leeds", false},
      {"Sixteen Letters!  1  1  2  2", "sixteen letters!", true},
      {"Ann Lee\xC1  1  1  2  2", "Ann Lee\xE1", false},
      {"Ann Lee@  1  1  2  2", "Ann Lee`", false},
      {"Ann Lee[  1  1  2  2", "Ann Lee{", false},
      {"Ann Lee Z  1  1  2  2", "ann lee z", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isRecordOf(c.line, c.name), c.record)
        << '"' << c.line << "\" for \"" << c.name << '"';
  }
}

}  // namespace
}  // namespace tolvy::ratio
