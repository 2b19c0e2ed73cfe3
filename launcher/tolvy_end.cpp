/*
 * Judges how a run of tolvy ended from its outcome line, its signal and its exit status.
 * describeEnd starts from a failure and makes it a normal end in one place only, for a report
 * whose ledger was replaced; unsavedSwap words the other results of the swap. Fields are added in
 * the order in which they are to be logged.
 */
#include "launcher/tolvy_end.h"

#include <string_view>

#include "text/outcome_line.h"

namespace tolvy::launcher {
namespace {

using text::LedgerSwap;

// What the swap left, as tolvy saw it afterwards, when that is no lasting replacement.
std::string unsavedSwap(std::optional<LedgerSwap> ledger) {
  // An empty optional equals none of the enumerators, so it passes every test here and reaches the
  // last return.
  if (ledger == LedgerSwap::unchanged) {
    return "the ledger was not replaced: tolvy.dat is as it was, the update is left in tolvy.tmp";
  }
  if (ledger == LedgerSwap::missing) {
    return "the ledger was not replaced: there is no tolvy.dat, the update is left in "
           "tolvy.tmp for the next run";
  }
  if (ledger == LedgerSwap::unchecked) {
    return "tolvy could not look at the directory after the swap: whether the ledger was "
           "replaced is not known, see tolvy.dat and tolvy.tmp";
  }
  if (ledger == LedgerSwap::unsynced) {
    return "the ledger was replaced, but the directory could not be written to the disk: the "
           "update may be lost if the system stops before it gets there";
  }
  return "tolvy did not say whether the ledger was replaced";
}

constexpr std::string_view kNoLockWarning =
    "the file system of the ledger directory cannot lock: nodes running at once may lose "
    "updates";

}  // namespace

EndMeaning describeEnd(const host::TolvyEnd& end, const std::string& signalName) {
  EndMeaning meaning;
  const text::OutcomeLine outcome = text::readOutcomeLine(end.outcome.value_or(""));
  if (outcome.kind == text::OutcomeLine::Kind::report) {
    if (outcome.lock == text::LedgerLock::none) {
      meaning.fields.emplace_back("warning", std::string(kNoLockWarning));
    }
    meaning.fields.emplace_back("report", outcome.figures);
    if (outcome.ledger == LedgerSwap::replaced) {
      meaning.status = kNormalEnd;
    } else {
      // The figures stay in the log beside the failure, while the status remains kFailureReport.
      meaning.fields.emplace_back("failure", unsavedSwap(outcome.ledger));
    }
  } else if (outcome.kind == text::OutcomeLine::Kind::error) {
    meaning.fields.emplace_back("failure", outcome.errorText);
    // Set for an error line only: an unsaved ledger gives the same status with this left false.
    meaning.failureReport = true;
  } else if (end.signal == 0) {
    meaning.fields.emplace_back("failure", "tolvy ended with exit status " +
                                               std::to_string(end.exitStatus) +
                                               " and said nothing of its run");
  }
  // Kept apart from the branches above, since a signal can also follow a report or an error
  // already handed over; the status stays as they set it.
  if (end.signal != 0) meaning.fields.emplace_back("signal", signalName);
  return meaning;
}

}  // namespace tolvy::launcher
