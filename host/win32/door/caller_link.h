#pragma once

// The caller's socket as the board hands it over, an inherited handle: through Winsock, as
// Windows documents it; where the handle is no socket to Winsock in this process (Wine gives
// WSAENOTSOCK for an inherited one), through reads and writes of the handle itself, which
// work on the same connection.

#include <winsock2.h>

#include <chrono>
#include <string>
#include <string_view>

#include "host/door_host.h"

namespace tolvy::host {

/// What Winsock makes of the handle: a socket, or no socket it knows.
bool isWinsockSocket(HANDLE handle);

/// What the handle is, for a connection: a socket or pipe, a device, a disk file, or
/// HandleKind::closed when it names nothing open.
HandleKind kindOfHandle(HANDLE handle);

enum class Received {
  bytes,
  timedOut,
  ended,      // the caller hung up, or the connection failed
  signalled,  // the event given was signalled
};

class CallerLink {
 public:
  using Clock = std::chrono::steady_clock;

  explicit CallerLink(HANDLE handle);

  /// The bytes sent whole, or the failure once the deadline has passed.
  DoorStatus send(std::string_view bytes, Clock::time_point deadline);
  /// Waits until bytes come (appended to `out`), the connection ends, `stop` is signalled or
  /// the deadline passes.
  Received receive(std::string& out, Clock::time_point deadline, HANDLE stop);
  /// What the caller sent before now, read and dropped.
  void dropWaiting();

 private:
  HANDLE handle_;
  bool winsock_;
};

}  // namespace tolvy::host
