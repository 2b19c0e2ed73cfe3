// What the launcher makes of the outcomes that say the ledger is in doubt or the run went
// without the lock: no exit status 0 but for a replacement that reached the disk.

#include "launcher/tolvy_end.h"

#include <gtest/gtest.h>

namespace tolvy::launcher {
namespace {

// The status hangs on the ledger= word alone: lock=none adds a warning but leaves the status as it
// is, so the first case still ends normally.
TEST(DescribeEnd, OnlyALastingReplacementIsANormalEnd) {
  using Fields = std::vector<std::pair<std::string, std::string>>;
  const std::string noLock =
      "the file system of the ledger directory cannot lock: nodes running at once may lose "
      "updates";
  // Traced for "report .5 2 ledger=missing lock=none": the numbers become the report field,
  // lock=none the warning, and ledger=missing both the failure text and kFailureReport. An outcome
  // that starts with "error 7" yields no report, and its failure text begins after the number,
  // with the double blank kept.
  struct Case {
    std::string outcome;
    int status;
    // Compared as a vector, so order counts: warning, then report, then failure.
    Fields fields;
  } cases[] = {
      {"report .5 2 ledger=replaced lock=none",
       kNormalEnd,
       {{"warning", noLock}, {"report", ".5 2"}}},
      {"report .5 2 ledger=unsynced",
       kFailureReport,
       {{"report", ".5 2"},
        {"failure",
         "the ledger was replaced, but the directory could not be written to the disk: the "
         "update may be lost if the system stops before it gets there"}}},
      {"report .5 2 ledger=unchecked",
       kFailureReport,
       {{"report", ".5 2"},
        {"failure",
         "tolvy could not look at the directory after the swap: whether the ledger was "
         "replaced is not known, see tolvy.dat and tolvy.tmp"}}},
      {"report .5 2 ledger=missing lock=none",
       kFailureReport,
       {{"warning", noLock},
        {"report", ".5 2"},
        {"failure",
         "the ledger was not replaced: there is no tolvy.dat, the update is left in tolvy.tmp "
         "for the next run"}}},
      {"report .5 2 ledger=kept",
       kFailureReport,
       {{"report", ".5 2"}, {"failure", "tolvy did not say whether the ledger was replaced"}}},
      {"error 7 Out of memory in module TOLVY10  at address 0009:000B",
       kFailureReport,
       {{"failure", "Out of memory in module TOLVY10  at address 0009:000B"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outcome);
    // Only the outcome is set; the other members keep their defaults, so differences between cases
    // come from the outcome text.
    host::TolvyEnd end;
    end.outcome = c.outcome;
    const EndMeaning meaning = describeEnd(end, "");
    EXPECT_EQ(meaning.status, c.status);
    EXPECT_EQ(meaning.fields, c.fields);
  }
}

}  // namespace
}  // namespace tolvy::launcher
