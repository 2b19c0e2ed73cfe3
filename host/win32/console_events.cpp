#include "host/win32/console_events.h"

namespace tolvy::host {

// An event is recorded before the hold is looked at, and the hold ended before the records
// are, so one of the two threads always sees an event that comes as the hold ends.
EventOutcome ConsoleEventRule::onEvent(ConsoleEvent event) {
  if (event == ConsoleEvent::interrupt) {
    if (breakCheckingOff_) return EventOutcome::ignored;
    interruptHeld_ = true;
  } else {
    closeHeld_ = true;
  }
  return held_ ? EventOutcome::held : EventOutcome::endsRun;
}

bool ConsoleEventRule::release() {
  held_ = false;
  const bool interrupted = interruptHeld_.exchange(false);
  if (closeHeld_) return true;
  // An interrupt held through the swap counts only where break checking is on again.
  return interrupted && !breakCheckingOff_;
}

}  // namespace tolvy::host
