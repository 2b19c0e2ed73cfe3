/*
 * Runs one ratio update from the cleared screen to the normal end. Each step feeds the next: drop
 * file, caller's figures, ratios, report, ledger record, then the copy and the swap. Everything
 * that can fail on the caller's own data comes before the ledger is touched.
 */
#include "ratio/run_sequence.h"

#include <array>
#include <string>

#include "ratio/drop_file.h"
#include "ratio/ledger_record.h"
#include "ratio/ratio_figures.h"
#include "ratio/ratio_ledger.h"
#include "runtime/numbers/number_text.h"
#include "runtime/run_frame.h"
#include "runtime/run_outcome.h"
#include "text/outcome_line.h"

namespace tolvy::ratio {
namespace {

// The size is written out: an eighteenth line will not compile until it is raised, and a line
// taken out without lowering it prints as an extra blank line at the end.
constexpr std::array<std::string_view, 17> kBanner{
    "",
    "Tolvy v1.0  (Tolvy10)",
    "Copyright (C) 2026 The Tolvy developers.",
    "Free for every bulletin-board system and its callers.",
    "",
    "One of the Tolvy utilities for sysops.",
    "",
    "Support board: The Tolvy Exchange, node 1",
    "Where every figure adds up.",
    "",
    "If Tolvy serves your board well, please tell other",
    "sysops about it and send us your ideas.",
    "",
    "The Tolvy developers",
    "Post Office Box 1010",
    "Tolvy Harbour",
    "",
};

// The report line's figures and what the swap left, for a launcher to tell a saved update
// from a refused one (text/outcome_line.h).
std::string runOutcome(const RatioFigures& ratios, LedgerSwap swap, text::LedgerLock lock) {
  std::string figures(outcomeFigure(numberText(ratios.messagesPerCall)));
  figures += ' ';
  figures += outcomeFigure(numberText(ratios.callsPerMessage));
  return text::reportOutcomeLine(figures, swap, lock);
}

}  // namespace

void showBanner(Console& console) {
  for (const std::string_view line : kBanner) printText(console, line, PrintEnd::lineEnd);
}

void runRatioUpdate(RunState& run, std::string_view commandTail) {
  clearScreen(run.console);
  showBanner(run.console);
  const std::string path = dropFilePath(commandTail);
  const LineTable lines = readDropFile(run.files, path);
  const CallerFigures caller = pickCallerFigures(lines);
  const RatioFigures ratios = computeRatios(caller);
  showRatioReport(run.console, ratios);
  // Built before the ledger is opened, because a record too long to be read back raises an error
  // here.
  const std::string record = buildLedgerRecord(caller, ratios);
  const text::LedgerLock lock = updateRatioLedger(run, caller.userName, record);
  // The swap needs the work file complete and closed, which updateRatioLedger has done by the time
  // it returns. The lock is still held, and normalEnd must follow to hand over the outcome and
  // give it back.
  const LedgerSwap swap = swapRatioLedger(run);
  normalEnd(run, runOutcome(ratios, swap, lock));
}

}  // namespace tolvy::ratio
