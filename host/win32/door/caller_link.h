#pragma once

// The caller's connection as the board hands it over: an inherited socket, through Winsock,
// as Windows documents it; where the handle is no socket to Winsock in this process (Wine
// gives WSAENOTSOCK for an inherited one), through reads and writes of the handle itself,
// which work on the same connection. Standard handles that are the caller's screen are
// linked the same way.
//
// Every call ends by its deadline, whatever the handle is. A handle made for synchronous use
// (a socket made without WSA_FLAG_OVERLAPPED, the pipe of a board's standard output) can be
// waited on by no call of its own: its read or write runs on a thread of its own, which the
// call stops waiting for at the deadline. A read left so is still outstanding and its bytes
// are the next call's; a write left so means a caller who reads nothing, and the link sends
// nothing more. Nothing ever waits for such a thread: it ends with its transfer, or with the
// process.

#include <winsock2.h>

#include <chrono>
#include <memory>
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

struct Transfer;

class CallerLink {
 public:
  using Clock = std::chrono::steady_clock;

  explicit CallerLink(HANDLE handle);
  ~CallerLink();
  CallerLink(const CallerLink&) = delete;
  CallerLink& operator=(const CallerLink&) = delete;

  HANDLE handle() const { return handle_; }
  /// The bytes sent whole, or the failure once the deadline has passed.
  DoorStatus send(std::string_view bytes, Clock::time_point deadline);
  /// Waits until bytes come (appended to `out`), the connection ends, `stop` is signalled or
  /// the deadline passes.
  Received receive(std::string& out, Clock::time_point deadline, HANDLE stop);
  /// What the caller sent before now, read and dropped, without waiting for more.
  void dropWaiting();

 private:
  enum class Way {
    winsock,  // select, recv and send
    pipe,     // a pipe that tells what it holds: read as far as it holds
    handle,   // anything else: each read on a thread of its own
  };
  Received receiveOnPipe(std::string& out, Clock::time_point deadline, HANDLE stop);
  Received receiveOnThread(std::string& out, Clock::time_point deadline, HANDLE stop);
  Received takeRead(std::string& out);
  void stopReading();

  HANDLE handle_;
  Way way_;
  bool gone_ = false;   // a write was given up or failed: the caller is sent nothing more
  bool ended_ = false;  // the caller hung up, or the connection failed
  std::shared_ptr<Transfer> reading_;  // the read outstanding on its thread, if any
};

}  // namespace tolvy::host
