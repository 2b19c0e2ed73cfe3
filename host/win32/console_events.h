#pragma once

// What a console event does to the run. Ctrl-C and Ctrl-Break are ignored while break
// checking is off; a console close, logoff or shutdown ends the run as a hang-up does on
// POSIX. During the ledger swap both are held, and take effect right after it, so that no
// event leaves the board without a ledger.

#include <atomic>

namespace tolvy::host {

enum class ConsoleEvent {
  interrupt,  // Ctrl-C, Ctrl-Break
  close,      // the console closed, logoff, shutdown
};

enum class EventOutcome {
  ignored,
  held,     // it takes effect when the hold ends
  endsRun,  // now
};

/// The decision, shared by the program's thread and the thread Windows calls the handler on.
class ConsoleEventRule {
 public:
  void setBreakCheckingOff(bool off) { breakCheckingOff_ = off; }
  void hold() { held_ = true; }
  EventOutcome onEvent(ConsoleEvent event);
  /// Ends the hold; true when an event held meanwhile ends the run now.
  bool release();

 private:
  std::atomic<bool> breakCheckingOff_{false};
  std::atomic<bool> held_{false};
  std::atomic<bool> interruptHeld_{false};
  std::atomic<bool> closeHeld_{false};
};

}  // namespace tolvy::host
