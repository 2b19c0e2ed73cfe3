/*
 * Moves bytes to and from a caller over one handle, each transfer bounded by a deadline. The
 * constructor settles whether the handle is a Winsock socket, and send and receive branch on that:
 * a socket is polled with select in short slices, while other handles start an overlapped transfer
 * that finish waits for or cancels. A stop event can end receive early, but send takes none.
 * dropWaiting empties the input through receive, with a deadline that has already come.
 */
#include "host/win32/door/caller_link.h"

#include <algorithm>

#include "host/win32/door/owned_handle.h"
#include "host/win32/door/wait_time.h"

namespace tolvy::host {
namespace {

using Clock = CallerLink::Clock;

// select cannot wait for an event as well, and the board's socket keeps the mode the board
// gave it, so a wait looks at `stop` between slices this short.
constexpr auto kSlice = std::chrono::milliseconds(50);
constexpr DWORD kChunk = 4096;
constexpr int kDropRounds = 64;

// The time select may wait: what is left to the deadline, at most one slice and never negative.
// With 3 s left it is {0, 50000}, with 20 ms {0, 20000}; past the deadline it is zero, which makes
// select look once without waiting.
timeval sliceUntil(Clock::time_point deadline) {
  const auto left = std::min<long long>(
      std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count(),
      std::chrono::duration_cast<std::chrono::microseconds>(kSlice).count());
  const long long wait = left < 0 ? 0 : left;
  return timeval{static_cast<long>(wait / 1000000), static_cast<long>(wait % 1000000)};
}

SOCKET socketOf(HANDLE handle) {
  return reinterpret_cast<SOCKET>(handle);  // NOLINT: a socket is its handle
}

// 1 ready, 0 not yet, -1 failed.
int waitForSocket(SOCKET socket, bool forWriting, Clock::time_point deadline) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(socket, &set);
  timeval wait = sliceUntil(deadline);
  const int ready =
      ::select(0, forWriting ? nullptr : &set, forWriting ? &set : nullptr, nullptr, &wait);
  return ready == SOCKET_ERROR ? -1 : (ready > 0 ? 1 : 0);
}

// One transfer of the handle as a file, overlapped so that it can be waited for with a
// deadline and given up; a handle opened for synchronous use completes it at once.
struct Transfer {
  OVERLAPPED overlapped{};
  // Manual reset, so the wait in finish does not clear it before GetOverlappedResult waits on the
  // same event.
  OwnedHandle done{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  Transfer() { overlapped.hEvent = done.get(); }
};

enum class Completed { yes, no, failed };

Completed finish(HANDLE handle, Transfer& transfer, BOOL started, DWORD& count,
                 Clock::time_point deadline, HANDLE stop, bool& stopped) {
  if (!started && ::GetLastError() != ERROR_IO_PENDING) return Completed::failed;
  const HANDLE waits[2] = {transfer.done.get(), stop};
  const DWORD waited =
      ::WaitForMultipleObjects(stop != nullptr ? 2 : 1, waits, FALSE, millisecondsUntil(deadline));
  if (waited != WAIT_OBJECT_0) {
    // Index 1 is stop. When both events are set the lower index wins, so a finished transfer is
    // not reported as stopped.
    stopped = waited == WAIT_OBJECT_0 + 1;
    ::CancelIoEx(handle, &transfer.overlapped);
  }
  // Waited for in any case: the transfer owns its buffer until it is over, cancelled or not.
  if (!::GetOverlappedResult(handle, &transfer.overlapped, &count, TRUE)) {
    return ::GetLastError() == ERROR_OPERATION_ABORTED ? Completed::no : Completed::failed;
  }
  // Also reached when the transfer finished just before the cancel took hold: its bytes count,
  // even with stopped set.
  return Completed::yes;
}

DoorFailure callerGone() {
  return DoorFailure{Refusal::system, "the caller's screen", "the caller reads nothing"};
}

}  // namespace

// Winsock must be started first, or getsockopt fails for a socket too and the handle is then
// treated as a file.
bool isWinsockSocket(HANDLE handle) {
  int type = 0;
  int length = sizeof type;
  return ::getsockopt(socketOf(handle), SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type),
                      &length) == 0;
}

HandleKind kindOfHandle(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return HandleKind::closed;
  if (isWinsockSocket(handle)) return HandleKind::pipe;
  const DWORD type = ::GetFileType(handle);
  switch (type) {
    case FILE_TYPE_PIPE:
      return HandleKind::pipe;
    case FILE_TYPE_DISK:
      return HandleKind::file;
    case FILE_TYPE_CHAR: {
      DWORD mode = 0;
      return ::GetConsoleMode(handle, &mode) ? HandleKind::terminal : HandleKind::device;
    }
    default:
      return HandleKind::closed;  // no handle, or one of no file: an event, a process
  }
}

CallerLink::CallerLink(HANDLE handle) : handle_(handle), winsock_(isWinsockSocket(handle)) {}

// The deadline covers all the bytes, not each piece. 10000 bytes are offered as 4096, 4096 and
// 1808 when each piece is taken whole, and a failure can come after some were sent.
DoorStatus CallerLink::send(std::string_view bytes, Clock::time_point deadline) {
  while (!bytes.empty()) {
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), kChunk));
    DWORD put = 0;
    if (winsock_) {
      const int ready = waitForSocket(socketOf(handle_), true, deadline);
      if (ready < 0) return callerGone();
      if (ready == 0) {
        if (Clock::now() >= deadline) return callerGone();
        continue;
      }
      const int sent = ::send(socketOf(handle_), bytes.data(), static_cast<int>(wanted), 0);
      if (sent <= 0) return callerGone();
      put = static_cast<DWORD>(sent);
    } else {
      Transfer transfer;
      bool stopped = false;
      const BOOL started =
          ::WriteFile(handle_, bytes.data(), wanted, nullptr, &transfer.overlapped);
      // A write that succeeds with no bytes counts as a failure, since the loop would otherwise
      // make no progress.
      if (finish(handle_, transfer, started, put, deadline, nullptr, stopped) != Completed::yes ||
          put == 0) {
        return callerGone();
      }
    }
    bytes.remove_prefix(put);
  }
  return std::nullopt;
}

Received CallerLink::receive(std::string& out, Clock::time_point deadline, HANDLE stop) {
  char buffer[kChunk];
  if (!winsock_) {
    Transfer transfer;
    DWORD got = 0;
    bool stopped = false;
    const BOOL started = ::ReadFile(handle_, buffer, sizeof buffer, nullptr, &transfer.overlapped);
    switch (finish(handle_, transfer, started, got, deadline, stop, stopped)) {
      case Completed::yes:
        if (got == 0) return Received::ended;
        out.append(buffer, got);
        return Received::bytes;
      case Completed::no:
        return stopped ? Received::signalled : Received::timedOut;
      case Completed::failed:
        return Received::ended;
    }
  }
  for (;;) {
    if (stop != nullptr && ::WaitForSingleObject(stop, 0) == WAIT_OBJECT_0) {
      return Received::signalled;
    }
    const int ready = waitForSocket(socketOf(handle_), false, deadline);
    if (ready < 0) return Received::ended;
    if (ready > 0) {
      const int got = ::recv(socketOf(handle_), buffer, sizeof buffer, 0);
      if (got <= 0) return Received::ended;
      out.append(buffer, static_cast<std::size_t>(got));
      return Received::bytes;
    }
    // Checked after the look at the socket, so bytes already there are taken even when the
    // deadline has passed; dropWaiting relies on this.
    if (Clock::now() >= deadline) return Received::timedOut;
  }
}

void CallerLink::dropWaiting() {
  std::string dropped;
  // At most 64 rounds of 4096 bytes, 262144 in all, so a caller who keeps sending cannot hold the
  // program here.
  for (int round = 0; round < kDropRounds; ++round) {
    dropped.clear();
    if (winsock_) {
      u_long waiting = 0;
      if (::ioctlsocket(socketOf(handle_), FIONREAD, &waiting) != 0 || waiting == 0) return;
    }
    if (receive(dropped, Clock::now(), nullptr) != Received::bytes) return;
  }
}

}  // namespace tolvy::host
