/*
 * Sends the caller an optional line and, when a key could come, the prompt with it, then waits for
 * that key with the pause as time limit.
 */
#include "launcher/hold.h"

#include <chrono>
#include <string>

namespace tolvy::launcher {

bool holdsScreen(const HoldFacts& facts) {
  return facts.pauseSeconds > 0 && isCallersScreen(facts.keySource);
}

bool isCallersScreen(host::HandleKind kind) {
  return kind == host::HandleKind::terminal || kind == host::HandleKind::pipe;
}

void holdScreen(host::CallerConnection& caller, const HoldPlace& place, std::string_view line) {
  const std::optional<host::Connection> socket = place.socket;
  const HoldFacts facts{
      .pauseSeconds = place.pauseSeconds,
      .keySource = socket ? caller.connectionKind(*socket) : caller.standardHandle(0)};
  const bool holds = holdsScreen(facts);
  // With a pause of 0 a line is still sent, but without prompt or wait.
  if (!holds && line.empty()) return;
  // Both objects must live until the wait ends, since rules refers to one of them.
  SocketRules socketRules(place.iacGoingOut);
  PlainRules plainRules;
  host::ConnectionRules& rules =
      socket ? static_cast<host::ConnectionRules&>(socketRules) : plainRules;
  std::string shown;
  rules.toCaller(line, shown);
  if (holds) {
    // This comes before the prompt is sent; afterwards it could discard a key pressed in answer.
    caller.dropTypedKeys(socket);
    rules.toCaller(kHoldPrompt, shown);
  }
  if (caller.sendToCaller(socket, shown) || !holds) return;
  caller.waitForKey(socket, std::chrono::seconds(place.pauseSeconds), rules);
  // The board's own output starts on a line of its own.
  static_cast<void>(caller.sendToCaller(socket, "\r\n"));
}

}  // namespace tolvy::launcher
