/*
 * Turns the way tolvy ended into an exit status and log fields. The outcome line is read first, as
 * a report or as an error; the exit status is quoted only when it was neither and no signal came.
 * The status starts as a failure, and a report with a replaced ledger is the one case that clears
 * it.
 */
#include "launcher/tolvy_end.h"

#include <string_view>

namespace tolvy::launcher {
namespace {

// What the swap left, as tolvy saw it afterwards: only "replaced" saved the update.
std::string unsavedSwap(std::string_view ledger) {
  if (ledger == "unchanged") {
    return "the ledger was not replaced: tolvy.dat is as it was, the update is left in tolvy.tmp";
  }
  if (ledger == "missing") {
    return "the ledger was not replaced: there is no tolvy.dat, the update is left in "
           "tolvy.tmp for the next run";
  }
  return "tolvy did not say whether the ledger was replaced";
}

}  // namespace

EndMeaning describeEnd(const host::TolvyEnd& end, const std::string& signalName) {
  EndMeaning meaning;
  // value_or makes a temporary; this reference keeps it alive for the views taken below.
  const std::string& outcome = end.outcome.value_or("");
  if (outcome == "report" || outcome.starts_with("report ")) {
    std::string_view figures = std::string_view(outcome).substr(std::string_view("report").size());
    std::string_view ledger;
    // From "report 4.854369E-03 206 ledger=replaced" the ledger word is "replaced"; it must be
    // taken before figures is cut back to " 4.854369E-03 206".
    if (const std::size_t at = figures.rfind(" ledger="); at != std::string_view::npos) {
      ledger = figures.substr(at + std::string_view(" ledger=").size());
      figures = figures.substr(0, at);
    }
    if (figures.starts_with(' ')) figures.remove_prefix(1);
    meaning.fields.emplace_back("report", std::string(figures));
    if (ledger == "replaced") {
      meaning.status = kNormalEnd;
    } else {
      meaning.fields.emplace_back("failure", unsavedSwap(ledger));
    }
  } else if (outcome.starts_with("error ")) {
    // "error 11 Division by zero in module ...": the report's text after the number.
    const std::size_t text = outcome.find(' ', 6);
    meaning.fields.emplace_back("failure",
                                text == std::string::npos ? outcome : outcome.substr(text + 1));
    meaning.failureReport = true;
  } else if (end.signal == 0) {
    meaning.fields.emplace_back("failure", "tolvy ended with exit status " +
                                               std::to_string(end.exitStatus) +
                                               " and said nothing of its run");
  }
  // A signal joins the other fields without touching the status, so a saved update stays a normal
  // end.
  if (end.signal != 0) meaning.fields.emplace_back("signal", signalName);
  return meaning;
}

}  // namespace tolvy::launcher
