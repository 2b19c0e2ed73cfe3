#pragma once

// The line tolvy hands its launcher at the end of a run, written by the program and read by
// the launcher, so that both hold one grammar:
//
//   report 4.854369E-03 206 ledger=replaced             the report's two figures, the swap
//   report .5 2 ledger=replaced lock=none               the same, run without the lock
//   error 11 Division by zero in module TOLVY10  at address 0006:0001
//
// The ledger word says what tolvy found in the directory after the swap; " lock=none" is there
// only when the file system could not lock at all, so that nodes running at once could lose
// updates.

#include <optional>
#include <string>
#include <string_view>

namespace tolvy::text {

/// What the swap left, as the directory showed it afterwards.
enum class LedgerSwap {
  replaced,   // the work file is gone and the ledger is there: the update is saved
  unchanged,  // the ledger is still there and the work file too: the update waits in it
  missing,    // there is no ledger: the update waits in the work file, for the next run
  unchecked,  // the directory could not be looked at: nobody knows what it holds
  unsynced,   // replaced, but the directory's new entry may not have reached the disk
};

/// Whether the run held the directory's lock through its update.
enum class LedgerLock { held, none };

/// The word of the "ledger=" field.
std::string_view ledgerSwapWord(LedgerSwap swap);

/// "report FIGURES ledger=WORD", with " lock=none" after a run without the lock. figures are
/// the two number texts without their leading blanks, joined by one blank.
std::string reportOutcomeLine(std::string_view figures, LedgerSwap swap, LedgerLock lock);

/// "error NUMBER TEXT": the failure's number and the report's text without its line ends.
std::string errorOutcomeLine(unsigned number, std::string_view report);

/// An outcome line read back. A report's ledger is nothing when the line names no word
/// this grammar knows; an error's text is what follows its number.
struct OutcomeLine {
  enum class Kind { report, error, unknown };
  Kind kind = Kind::unknown;
  std::string figures;                 // report: "4.854369E-03 206"
  std::optional<LedgerSwap> ledger;    // report
  LedgerLock lock = LedgerLock::held;  // report
  std::string errorText;               // error: "Division by zero in module ..."
};

OutcomeLine readOutcomeLine(std::string_view line);

}  // namespace tolvy::text
