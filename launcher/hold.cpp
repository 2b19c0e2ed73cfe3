#include "launcher/hold.h"

namespace tolvy::launcher {

bool holdsScreen(const HoldFacts& facts) {
  return facts.pauseSeconds > 0 && isCallersScreen(facts.keySource);
}

bool isCallersScreen(host::HandleKind kind) {
  return kind == host::HandleKind::terminal || kind == host::HandleKind::pipe;
}

}  // namespace tolvy::launcher
