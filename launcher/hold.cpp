/*
 * Decides from plain facts whether the launcher waits for a key after tolvy's end.
 */
#include "launcher/hold.h"

namespace tolvy::launcher {

bool holdsScreen(const HoldFacts& facts) {
  if (facts.pauseSeconds <= 0 || facts.tolvyWaitedForKey) return false;
  return facts.keySource == host::HandleKind::terminal || facts.keySource == host::HandleKind::pipe;
}

bool tolvyWaitsForKey(bool failureReport, host::HandleKind input, host::HandleKind output,
                      std::optional<std::string_view> term) {
  // A missing TERM differs from "dumb", so it does not count as redirected output.
  return failureReport && input == host::HandleKind::terminal &&
         output == host::HandleKind::terminal && term != std::optional<std::string_view>("dumb");
}

}  // namespace tolvy::launcher
