#pragma once

// The hold: after tolvy has ended, the caller's screen stays as tolvy left it, with one line
// below, until the caller presses a key or the pause is over, so that a board that clears
// the screen the moment its door ends cannot take the report away unread. A run that could
// not start tolvy is held the same way, below a line that says so.

#include <string_view>

#include "host/door_host.h"

namespace tolvy::launcher {

/// The line shown below tolvy's output: 7-bit ASCII, for any terminal. Not tolvy's own
/// closing prompt, which a caller has just seen after a failure report.
inline constexpr std::string_view kHoldPrompt = "Press any key to return to the board";

/// What a caller is shown when tolvy could not be run, on a line of its own: the reason is
/// the sysop's business, in the log and on standard error.
inline constexpr std::string_view kCannotRunLine =
    "\r\nThe door cannot run now. Please tell the sysop.\r\n";

struct HoldFacts {
  int pauseSeconds = 0;
  host::HandleKind keySource = host::HandleKind::closed;  // where the key would come from
};

/// True when the caller's screen is to be held: there is a pause, and the key can come
/// from somewhere (a terminal, a pipe or a socket, not the null device or a file).
bool holdsScreen(const HoldFacts& facts);

/// True when a handle of that kind is a caller's screen: a terminal, a pipe or a socket.
bool isCallersScreen(host::HandleKind kind);

}  // namespace tolvy::launcher
