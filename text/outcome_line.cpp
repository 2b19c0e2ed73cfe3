/*
 * Writes and reads the one-line outcome of a run, a report or an error. Writer and reader share
 * the same field constants, and the reader takes fields off the end in the reverse of the order
 * they were written.
 */
#include "text/outcome_line.h"

#include <array>

namespace tolvy::text {
namespace {

constexpr std::string_view kReportWord = "report";
constexpr std::string_view kErrorWord = "error ";
constexpr std::string_view kLedgerField = " ledger=";
constexpr std::string_view kNoLockField = " lock=none";

// Indexed by the enumerator's value, so the order must match LedgerSwap; a new enumerator needs
// its word here.
constexpr std::array<std::string_view, 5> kSwapWords{"replaced", "unchanged", "missing",
                                                     "unchecked", "unsynced"};

std::optional<LedgerSwap> swapOfWord(std::string_view word) {
  for (std::size_t i = 0; i < kSwapWords.size(); ++i) {
    if (kSwapWords[i] == word) return static_cast<LedgerSwap>(i);
  }
  return std::nullopt;
}

}  // namespace

std::string_view ledgerSwapWord(LedgerSwap swap) {
  return kSwapWords[static_cast<std::size_t>(swap)];
}

std::string reportOutcomeLine(std::string_view figures, LedgerSwap swap, LedgerLock lock) {
  std::string line(kReportWord);
  line += ' ';
  line += figures;
  line += kLedgerField;
  line += ledgerSwapWord(swap);
  if (lock == LedgerLock::none) line += kNoLockField;
  return line;
}

std::string errorOutcomeLine(unsigned number, std::string_view report) {
  std::string line(kErrorWord);
  line += std::to_string(number);
  line += ' ';
  line += report;
  return line;
}

OutcomeLine readOutcomeLine(std::string_view line) {
  OutcomeLine read;
  // The blank in the constant makes a bare "error" unknown.
  if (line.starts_with(kErrorWord)) {
    read.kind = OutcomeLine::Kind::error;
    const std::size_t text = line.find(' ', kErrorWord.size());
    // For "error 11 Division by zero" the search from 6 finds the blank at 8, and the text starts
    // at 9. Without a second blank the whole line is kept.
    read.errorText = text == std::string_view::npos ? line : line.substr(text + 1);
    return read;
  }
  if (line != kReportWord && !line.starts_with(std::string(kReportWord) + ' ')) return read;
  read.kind = OutcomeLine::Kind::report;
  std::string_view rest = line.substr(kReportWord.size());
  // The lock field comes off first; left on, it would become part of the swap word and no word
  // would match.
  if (rest.ends_with(kNoLockField)) {
    read.lock = LedgerLock::none;
    rest.remove_suffix(kNoLockField.size());
  }
  if (const std::size_t at = rest.rfind(kLedgerField); at != std::string_view::npos) {
    // An unknown word leaves the ledger empty, yet the field is still cut from the figures.
    read.ledger = swapOfWord(rest.substr(at + kLedgerField.size()));
    rest = rest.substr(0, at);
  }
  if (rest.starts_with(' ')) rest.remove_prefix(1);
  read.figures = std::string(rest);
  return read;
}

}  // namespace tolvy::text
