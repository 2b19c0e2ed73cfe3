#include "host/win32/door/caller_link.h"

#include <algorithm>
#include <atomic>

#include "host/win32/door/owned_handle.h"
#include "host/win32/door/wait_time.h"

namespace tolvy::host {
namespace {

using Clock = CallerLink::Clock;

// select cannot wait for an event as well, nor can an anonymous pipe be waited on, and the
// board's handle keeps the mode the board gave it: such a wait looks at `stop` between
// slices this short.
constexpr auto kSlice = std::chrono::milliseconds(20);
constexpr DWORD kChunk = 4096;
constexpr int kDropRounds = 64;
// How long a read on its own thread is given to bring what the connection already holds,
// when typed keys are dropped.
constexpr auto kDropWindow = std::chrono::milliseconds(100);

SOCKET socketOf(HANDLE handle) {
  return reinterpret_cast<SOCKET>(handle);  // NOLINT: a socket is its handle
}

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

// 1 ready, 0 not yet, -1 failed.
int waitForSocket(SOCKET socket, bool forWriting, timeval wait) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(socket, &set);
  const int ready =
      ::select(0, forWriting ? nullptr : &set, forWriting ? &set : nullptr, nullptr, &wait);
  return ready == SOCKET_ERROR ? -1 : (ready > 0 ? 1 : 0);
}

// A disk file or a character device is read and written at its own position, which an
// OVERLAPPED structure would replace by the structure's offset; every other handle is given
// one, so that a transfer on a handle opened for overlapped use is waited for.
bool takesOverlapped(HANDLE handle) {
  const DWORD type = ::GetFileType(handle);
  return type != FILE_TYPE_DISK && type != FILE_TYPE_CHAR;
}

DoorFailure callerGone() {
  return DoorFailure{Refusal::system, "the caller's screen", "the caller reads nothing"};
}

}  // namespace

// One read or write of the handle on a thread of its own. The thread and the link share it;
// the last to let go frees it, so that the buffer outlives a transfer the link stopped
// waiting for.
struct Transfer {
  HANDLE handle = nullptr;
  bool winsock = false;
  std::string bytes;  // to write, or what was read
  OVERLAPPED overlapped{};
  OwnedHandle transferDone{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  OwnedHandle finished{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  OwnedHandle thread;
  std::atomic<bool> abandoned{false};
  // Set by the thread before `finished`.
  DWORD count = 0;
  bool ok = false;
  DWORD error = 0;

  Transfer(HANDLE transferred, bool isSocket) : handle(transferred), winsock(isSocket) {
    overlapped.hEvent = transferDone.get();
  }

  // One transfer, as the handle takes it: overlapped or not, it is over when this returns.
  bool transfer(bool writing, char* buffer, DWORD wanted) {
    ::ResetEvent(transferDone.get());
    overlapped = OVERLAPPED{};
    overlapped.hEvent = transferDone.get();
    OVERLAPPED* with = takesOverlapped(handle) ? &overlapped : nullptr;
    count = 0;
    const BOOL started = writing ? ::WriteFile(handle, buffer, wanted, &count, with)
                                 : ::ReadFile(handle, buffer, wanted, &count, with);
    if (!started && (with == nullptr || ::GetLastError() != ERROR_IO_PENDING)) {
      error = ::GetLastError();
      return false;
    }
    if (with != nullptr && !::GetOverlappedResult(handle, with, &count, TRUE)) {
      error = ::GetLastError();
      return false;
    }
    return true;
  }

  void write() {
    std::string_view left(bytes);
    while (!left.empty() && !abandoned) {
      const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(left.size(), kChunk));
      DWORD put = 0;
      if (winsock) {
        // A socket the board made non-blocking is waited for here, a blocking one in send.
        if (waitForSocket(socketOf(handle), true, timeval{0, 200000}) == 0) continue;
        const int sent = ::send(socketOf(handle), left.data(), static_cast<int>(wanted), 0);
        if (sent == SOCKET_ERROR && ::WSAGetLastError() == WSAEWOULDBLOCK) continue;
        if (sent <= 0) return;
        put = static_cast<DWORD>(sent);
      } else {
        if (!transfer(true, const_cast<char*>(left.data()), wanted) || count == 0) return;
        put = count;
      }
      left.remove_prefix(put);
    }
    ok = left.empty();
  }

  void read() {
    bytes.resize(kChunk);
    ok = transfer(false, bytes.data(), kChunk);
    bytes.resize(ok ? count : 0);
  }

  // Asks the system to end the transfer now; it still ends on its own thread.
  void cancel() {
    abandoned = true;
    ::CancelIoEx(handle, winsock ? nullptr : &overlapped);
    if (thread) ::CancelSynchronousIo(thread.get());
  }
};

namespace {

using Job = std::shared_ptr<Transfer>;

template <bool writing>
DWORD WINAPI transferOnItsOwn(LPVOID parameter) {
  const std::unique_ptr<Job> job(static_cast<Job*>(parameter));
  if (writing) {
    (*job)->write();
  } else {
    (*job)->read();
  }
  ::SetEvent((*job)->finished.get());
  return 0;
}

// The job, begun on its thread; nothing when no thread could be made.
template <bool writing>
Job begin(HANDLE handle, bool winsock, std::string bytes = {}) {
  auto job = std::make_shared<Transfer>(handle, winsock);
  job->bytes = std::move(bytes);
  if (!job->transferDone || !job->finished) return nullptr;
  auto* parameter = new Job(job);
  const HANDLE thread =
      ::CreateThread(nullptr, 0, transferOnItsOwn<writing>, parameter, 0, nullptr);
  if (thread == nullptr) {
    delete parameter;
    return nullptr;
  }
  job->thread.reset(thread);
  return job;
}

bool peekPipe(HANDLE handle, DWORD& waiting) {
  waiting = 0;
  return ::PeekNamedPipe(handle, nullptr, 0, nullptr, &waiting, nullptr) != 0;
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

CallerLink::CallerLink(HANDLE handle) : handle_(handle), way_(Way::handle) {
  DWORD waiting = 0;
  if (isWinsockSocket(handle)) {
    way_ = Way::winsock;
  } else if (::GetFileType(handle) == FILE_TYPE_PIPE &&
             (peekPipe(handle, waiting) || ::GetLastError() == ERROR_BROKEN_PIPE)) {
    way_ = Way::pipe;
  }
}

// A read still outstanding is left to its thread, which ends with it or with the process.
CallerLink::~CallerLink() {
  if (reading_) reading_->cancel();
}

DoorStatus CallerLink::send(std::string_view bytes, Clock::time_point deadline) {
  if (gone_) return callerGone();
  if (bytes.empty()) return std::nullopt;
  // A handle made for synchronous use takes one transfer at a time.
  stopReading();
  const Job job = begin<true>(handle_, way_ == Way::winsock, std::string(bytes));
  if (!job) {
    gone_ = true;
    return callerGone();
  }
  if (::WaitForSingleObject(job->finished.get(), millisecondsUntil(deadline)) != WAIT_OBJECT_0) {
    job->cancel();
    gone_ = true;
    return callerGone();
  }
  if (!job->ok) {
    gone_ = true;
    return callerGone();
  }
  return std::nullopt;
}

Received CallerLink::receive(std::string& out, Clock::time_point deadline, HANDLE stop) {
  if (ended_) return Received::ended;
  switch (way_) {
    case Way::pipe:
      return receiveOnPipe(out, deadline, stop);
    case Way::handle:
      return receiveOnThread(out, deadline, stop);
    case Way::winsock:
      break;
  }
  char buffer[kChunk];
  for (;;) {
    if (stop != nullptr && ::WaitForSingleObject(stop, 0) == WAIT_OBJECT_0) {
      return Received::signalled;
    }
    const int ready = waitForSocket(socketOf(handle_), false, sliceUntil(deadline));
    if (ready > 0) {
      const int got = ::recv(socketOf(handle_), buffer, sizeof buffer, 0);
      if (got == SOCKET_ERROR && ::WSAGetLastError() == WSAEWOULDBLOCK) continue;
      if (got > 0) {
        out.append(buffer, static_cast<std::size_t>(got));
        return Received::bytes;
      }
    }
    if (ready != 0) {
      ended_ = true;
      return Received::ended;
    }
    if (Clock::now() >= deadline) return Received::timedOut;
  }
}

Received CallerLink::receiveOnPipe(std::string& out, Clock::time_point deadline, HANDLE stop) {
  char buffer[kChunk];
  for (;;) {
    DWORD waiting = 0;
    if (!peekPipe(handle_, waiting)) {
      ended_ = true;  // the board closed its end
      return Received::ended;
    }
    if (waiting > 0) {
      DWORD got = 0;
      if (!::ReadFile(handle_, buffer, std::min(waiting, kChunk), &got, nullptr) || got == 0) {
        ended_ = true;
        return Received::ended;
      }
      out.append(buffer, got);
      return Received::bytes;
    }
    if (Clock::now() >= deadline) return Received::timedOut;
    const DWORD slice =
        std::min<DWORD>(millisecondsUntil(deadline), static_cast<DWORD>(kSlice.count()));
    if (stop == nullptr) {
      ::Sleep(slice);
    } else if (::WaitForSingleObject(stop, slice) == WAIT_OBJECT_0) {
      return Received::signalled;
    }
  }
}

Received CallerLink::receiveOnThread(std::string& out, Clock::time_point deadline, HANDLE stop) {
  for (;;) {
    if (!reading_) reading_ = begin<false>(handle_, false);
    if (!reading_) {
      ended_ = true;
      return Received::ended;
    }
    const HANDLE waits[2] = {reading_->finished.get(), stop};
    const DWORD waited = ::WaitForMultipleObjects(stop != nullptr ? 2 : 1, waits, FALSE,
                                                  millisecondsUntil(deadline));
    if (waited == WAIT_OBJECT_0 + 1) return Received::signalled;
    // The read stays outstanding: what it brings is the next call's.
    if (waited != WAIT_OBJECT_0) return Received::timedOut;
    const Received got = takeRead(out);
    if (got != Received::timedOut) return got;
    // A read that was cancelled brought nothing; another one is begun.
    if (Clock::now() >= deadline) return Received::timedOut;
  }
}

// What the finished read brought; Received::timedOut for a read cancelled before anything
// came.
Received CallerLink::takeRead(std::string& out) {
  const Job job = std::move(reading_);
  reading_.reset();
  if (job->ok && !job->bytes.empty()) {
    out += job->bytes;
    return Received::bytes;
  }
  if (!job->ok && job->error == ERROR_OPERATION_ABORTED) return Received::timedOut;
  ended_ = true;
  return Received::ended;
}

void CallerLink::stopReading() {
  if (reading_ && ::WaitForSingleObject(reading_->finished.get(), 0) != WAIT_OBJECT_0) {
    reading_->cancel();
  }
}

void CallerLink::dropWaiting() {
  std::string dropped;
  for (int round = 0; round < kDropRounds && !ended_; ++round) {
    dropped.clear();
    switch (way_) {
      case Way::winsock: {
        u_long waiting = 0;
        if (::ioctlsocket(socketOf(handle_), FIONREAD, &waiting) != 0 || waiting == 0) return;
        if (receive(dropped, Clock::now(), nullptr) != Received::bytes) return;
        break;
      }
      case Way::pipe: {
        DWORD waiting = 0;
        if (!peekPipe(handle_, waiting) || waiting == 0) return;
        if (receiveOnPipe(dropped, Clock::now(), nullptr) != Received::bytes) return;
        break;
      }
      case Way::handle:
        // What the connection holds comes at once; a read that brings nothing within the
        // window stays outstanding, for the keys typed after it.
        if (receiveOnThread(dropped, Clock::now() + kDropWindow, nullptr) != Received::bytes) {
          return;
        }
        break;
    }
  }
}

}  // namespace tolvy::host
