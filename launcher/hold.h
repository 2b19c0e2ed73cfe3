#pragma once

// The hold: after tolvy has ended, the caller's screen stays as tolvy left it, with one line
// below, until the caller presses a key or the pause is over, so that a board that clears
// the screen the moment its door ends cannot take the report away unread.

#include <optional>
#include <string_view>

#include "host/door_host.h"

namespace tolvy::launcher {

/// The line shown below tolvy's output: 7-bit ASCII, for any terminal. Not tolvy's own
/// closing prompt, which a caller has just seen after a failure report.
inline constexpr std::string_view kHoldPrompt = "Press any key to return to the board";

struct HoldFacts {
  int pauseSeconds = 0;
  bool tolvyWaitedForKey = false;  // tolvy showed its own closing prompt and read a key
  host::HandleKind keySource = host::HandleKind::closed;  // where the key would come from
};

/// True when the caller's screen is to be held: there is a pause, tolvy did not wait for a
/// key itself, and the key can come from somewhere (a terminal, a pipe or a socket, not the
/// null device or a file).
bool holdsScreen(const HoldFacts& facts);

/// True when tolvy waited for a key itself: after its failure report, when neither its
/// standard input nor its standard output was redirected (a terminal whose TERM is "dumb"
/// counts as redirected output).
bool tolvyWaitsForKey(bool failureReport, host::HandleKind input, host::HandleKind output,
                      std::optional<std::string_view> term);

}  // namespace tolvy::launcher
