#pragma once

// The console's events that end a launcher from outside: the console closed, the user
// logging off, the system shutting down. Ctrl-C and Ctrl-Break are keys of the local
// console, ignored as tolvy ignores them. tolvy shares the launcher's console, so the same
// event reaches it too, and it does what it does with it (held through the ledger swap,
// then its end); the launcher waits for it, writes its log line, removes its copy and ends.

#include <windows.h>

#include <atomic>
#include <string>

#include "host/win32/door/owned_handle.h"

namespace tolvy::host {

/// The number a console event stands under in the launcher (CTRL_CLOSE_EVENT,
/// CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT); 0 for one that ends nothing.
int endEventOf(DWORD type);

/// "CTRL_CLOSE_EVENT", "CTRL_LOGOFF_EVENT", "CTRL_SHUTDOWN_EVENT"; "event N" for another.
std::string endEventName(int event);

/// How Windows ends a process on a console event that its own handler takes.
inline constexpr UINT kEndedByConsoleEvent = 0xC000013A;

/// The events, taken from construction on by a handler that records them and keeps Windows
/// from ending the process before the launcher has: Windows waits a few seconds for a
/// handler that has not returned, time enough for a run of tolvy to end.
class EndEvents {
 public:
  EndEvents();
  ~EndEvents();
  EndEvents(const EndEvents&) = delete;
  EndEvents& operator=(const EndEvents&) = delete;

  /// Signalled from the moment an ending event has come.
  HANDLE signalled() const { return came_.get(); }
  /// The event that came, without taking it; 0 when none.
  int pending() const { return pending_; }
  /// The event that came, taken; 0 when none came, or it was taken already.
  int take();
  /// What the handler does with an event: records one that ends the launcher and says
  /// whether it did.
  bool record(DWORD type);

 private:
  OwnedHandle came_;
  std::atomic<int> pending_{0};
};

}  // namespace tolvy::host
