#pragma once

// The hold: after tolvy has ended, the caller's screen stays as tolvy left it, with one line
// below, until the caller presses a key or the pause is over, so that a board that clears
// the screen the moment its door ends cannot take the report away unread. A run that could
// not start tolvy is held the same way, below a line that says so.

#include <optional>
#include <string_view>

#include "host/door_host.h"
#include "launcher/socket_rules.h"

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

/// Where and how long the caller's screen is held.
struct HoldPlace {
  std::optional<host::Connection> socket;  // the caller's connection, else the standard handles
  int pauseSeconds = 0;
  IacGoingOut iacGoingOut = IacGoingOut::asIs;  // on the socket
};

/// Sends the line, if any, then holds the screen below it when holdsScreen says so: keys
/// typed before the prompt are no answer to it, and every key after it is.
void holdScreen(host::CallerConnection& caller, const HoldPlace& place, std::string_view line);

}  // namespace tolvy::launcher
