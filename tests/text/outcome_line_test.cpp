/*
 * Holds the writer and the reader of the outcome line to each other and to fixed text. The first
 * test compares written lines with literals, then sends each swap and lock pair through both
 * functions. The second feeds the reader a table of lines, among them some the writer does not
 * produce, such as a bare "report".
 */
#include "text/outcome_line.h"

#include <gtest/gtest.h>

namespace tolvy::text {
namespace {

TEST(OutcomeLine, IsWrittenAsItsReaderReadsIt) {
  // A held lock leaves no field on the line; only its absence is written, as the next case shows.
  EXPECT_EQ(reportOutcomeLine("4.854369E-03 206", LedgerSwap::replaced, LedgerLock::held),
            "report 4.854369E-03 206 ledger=replaced");
  EXPECT_EQ(reportOutcomeLine(".5 2", LedgerSwap::unsynced, LedgerLock::none),
            "report .5 2 ledger=unsynced lock=none");
  EXPECT_EQ(errorOutcomeLine(11, "Division by zero"), "error 11 Division by zero");
  // All ten pairs make the round trip, so a swap word that the reader maps to another enumerator,
  // or a lock field it leaves in the figures, fails here.
  for (const LedgerSwap swap : {LedgerSwap::replaced, LedgerSwap::unchanged, LedgerSwap::missing,
                                LedgerSwap::unchecked, LedgerSwap::unsynced}) {
    for (const LedgerLock lock : {LedgerLock::held, LedgerLock::none}) {
      const OutcomeLine read = readOutcomeLine(reportOutcomeLine("1 1", swap, lock));
      EXPECT_EQ(read.kind, OutcomeLine::Kind::report);
      EXPECT_EQ(read.figures, "1 1");
      EXPECT_EQ(read.ledger, swap);
      EXPECT_EQ(read.lock, lock);
    }
  }
}

// The expected fields show what the reader leaves at its defaults: an error line has no figures
// and no ledger, and its number is not part of the error text. With "lock=maybe" the ledger is
// lost too, since everything after "ledger=" is taken as one word. "reported" is unknown because a
// blank must follow "report".
TEST(OutcomeLine, ReadsEveryLineTolvyMayHandOver) {
  using Kind = OutcomeLine::Kind;
  struct Case {
    const char* line;
    Kind kind;
    const char* figures;
    std::optional<LedgerSwap> ledger;
    LedgerLock lock;
    const char* errorText;
  } cases[] = {
      {"report 4.854369E-03 206 ledger=replaced", Kind::report, "4.854369E-03 206",
       LedgerSwap::replaced, LedgerLock::held, ""},
      {"report .5 2 ledger=replaced lock=none", Kind::report, ".5 2", LedgerSwap::replaced,
       LedgerLock::none, ""},
      {"report 1 1 ledger=unchanged", Kind::report, "1 1", LedgerSwap::unchanged, LedgerLock::held,
       ""},
      {"report 1 1 ledger=missing lock=none", Kind::report, "1 1", LedgerSwap::missing,
       LedgerLock::none, ""},
      {"report 1 1 ledger=unchecked", Kind::report, "1 1", LedgerSwap::unchecked, LedgerLock::held,
       ""},
      {"report 1 1 ledger=unsynced", Kind::report, "1 1", LedgerSwap::unsynced, LedgerLock::held,
       ""},
      // Words it does not know say nothing of the ledger.
      {"report 1 1 ledger=saved", Kind::report, "1 1", std::nullopt, LedgerLock::held, ""},
      {"report 1 1 ledger=replaced lock=maybe", Kind::report, "1 1", std::nullopt, LedgerLock::held,
       ""},
      {"report 1 1", Kind::report, "1 1", std::nullopt, LedgerLock::held, ""},
      {"report", Kind::report, "", std::nullopt, LedgerLock::held, ""},
      {"error 11 Division by zero in module TOLVY10  at address 0006:0001", Kind::error, "",
       std::nullopt, LedgerLock::held, "Division by zero in module TOLVY10  at address 0006:0001"},
      {"error 70 Permission denied in module TOLVY10  at address 0009:000A", Kind::error, "",
       std::nullopt, LedgerLock::held, "Permission denied in module TOLVY10  at address 0009:000A"},
      {"reported 1 1 ledger=replaced", Kind::unknown, "", std::nullopt, LedgerLock::held, ""},
      {"", Kind::unknown, "", std::nullopt, LedgerLock::held, ""},
  };
  for (const Case& c : cases) {
    // The checks are the same for every case, so a failure needs the line to tell which one it
    // came from.
    SCOPED_TRACE(c.line);
    const OutcomeLine read = readOutcomeLine(c.line);
    EXPECT_EQ(read.kind, c.kind);
    EXPECT_EQ(read.figures, c.figures);
    EXPECT_EQ(read.ledger, c.ledger);
    EXPECT_EQ(read.lock, c.lock);
    EXPECT_EQ(read.errorText, c.errorText);
  }
}

}  // namespace
}  // namespace tolvy::text
