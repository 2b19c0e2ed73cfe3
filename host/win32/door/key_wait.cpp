#include "host/win32/door/key_wait.h"

#include <windows.h>

#include <string>

#include "host/win32/console_keys.h"
#include "host/win32/door/caller_link.h"
#include "host/win32/door/wait_time.h"

namespace tolvy::host {
namespace {

using Clock = std::chrono::steady_clock;

// An anonymous pipe can be waited for by no call, so the wait looks at it between slices
// this short.
constexpr auto kSlice = std::chrono::milliseconds(20);
constexpr int kDropRounds = 64;

// The console read one key at a time without echo, Ctrl-C a key like any other; its mode
// given back however the wait ends.
class RawConsole {
 public:
  explicit RawConsole(HANDLE input) : input_(input), saved_(::GetConsoleMode(input, &mode_) != 0) {
    if (!saved_) return;
    ::SetConsoleMode(input_, mode_ & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                                         ENABLE_PROCESSED_INPUT));
  }
  ~RawConsole() {
    if (!saved_) return;
    ::FlushConsoleInputBuffer(input_);  // the rest of a key's sequence goes too
    ::SetConsoleMode(input_, mode_);
  }
  RawConsole(const RawConsole&) = delete;
  RawConsole& operator=(const RawConsole&) = delete;

 private:
  HANDLE input_;
  DWORD mode_ = 0;
  bool saved_;
};

KeyWaitEnd waitOnConsole(HANDLE input, Clock::time_point deadline, EndEvents& events) {
  const RawConsole raw(input);
  for (;;) {
    const HANDLE waits[2] = {events.signalled(), input};
    const DWORD waited = ::WaitForMultipleObjects(2, waits, FALSE, millisecondsUntil(deadline));
    if (waited == WAIT_OBJECT_0) return KeyWaitEnd::signalled;
    if (waited == WAIT_TIMEOUT) return KeyWaitEnd::timedOut;
    if (waited != WAIT_OBJECT_0 + 1) return KeyWaitEnd::inputEnded;
    INPUT_RECORD records[16];
    DWORD count = 0;
    if (!::ReadConsoleInputW(input, records, 16, &count)) return KeyWaitEnd::inputEnded;
    for (DWORD i = 0; i < count; ++i) {
      if (isKeyPress(records[i])) return KeyWaitEnd::key;
    }
  }
}

// What a pipe already holds was typed before now; it is dropped.
void dropWaitingBytes(HANDLE pipe) {
  char buffer[512];
  for (int round = 0; round < kDropRounds; ++round) {
    DWORD waiting = 0;
    if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr) || waiting == 0) return;
    DWORD got = 0;
    if (!::ReadFile(pipe, buffer, std::min<DWORD>(waiting, sizeof buffer), &got, nullptr)) return;
  }
}

KeyWaitEnd waitOnPipe(HANDLE pipe, Clock::time_point deadline, ConnectionRules& rules,
                      EndEvents& events) {
  char buffer[256];
  for (;;) {
    DWORD waiting = 0;
    if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr)) {
      return KeyWaitEnd::inputEnded;  // the board closed its end
    }
    if (waiting > 0) {
      DWORD got = 0;
      if (!::ReadFile(pipe, buffer, std::min<DWORD>(waiting, sizeof buffer), &got, nullptr) ||
          got == 0) {
        return KeyWaitEnd::inputEnded;
      }
      std::string typed;
      rules.fromCaller(std::string_view(buffer, got), typed);
      if (!typed.empty()) return KeyWaitEnd::key;
      continue;
    }
    const DWORD slice =
        std::min<DWORD>(millisecondsUntil(deadline), static_cast<DWORD>(kSlice.count()));
    if (::WaitForSingleObject(events.signalled(), slice) == WAIT_OBJECT_0) {
      return KeyWaitEnd::signalled;
    }
    if (Clock::now() >= deadline) return KeyWaitEnd::timedOut;
  }
}

}  // namespace

KeyWaitEnd waitForKeyOnLink(CallerLink& link, std::chrono::milliseconds pause,
                            ConnectionRules& rules, EndEvents& events) {
  const Clock::time_point deadline = Clock::now() + pause;
  for (;;) {
    std::string bytes;
    switch (link.receive(bytes, deadline, events.signalled())) {
      case Received::bytes: {
        std::string typed;
        rules.fromCaller(bytes, typed);
        if (!typed.empty()) return KeyWaitEnd::key;
        break;
      }
      case Received::timedOut:
        return KeyWaitEnd::timedOut;
      case Received::ended:
        return KeyWaitEnd::inputEnded;
      case Received::signalled:
        return KeyWaitEnd::signalled;
    }
  }
}

void dropTypedKeysOnStandardInput() {
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  switch (kindOfHandle(input)) {
    case HandleKind::terminal:
      ::FlushConsoleInputBuffer(input);
      return;
    case HandleKind::pipe: {
      DWORD waiting = 0;
      if (::PeekNamedPipe(input, nullptr, 0, nullptr, &waiting, nullptr)) {
        dropWaitingBytes(input);
        return;
      }
      if (::GetLastError() == ERROR_BROKEN_PIPE) return;
      CallerLink(input).dropWaiting();
      return;
    }
    default:
      return;
  }
}

KeyWaitEnd waitForKeyOnStandardInput(std::chrono::milliseconds pause, ConnectionRules& rules,
                                     EndEvents& events) {
  const Clock::time_point deadline = Clock::now() + pause;
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  switch (kindOfHandle(input)) {
    case HandleKind::terminal:
      return waitOnConsole(input, deadline, events);
    case HandleKind::pipe: {
      DWORD waiting = 0;
      if (::PeekNamedPipe(input, nullptr, 0, nullptr, &waiting, nullptr) ||
          ::GetLastError() == ERROR_BROKEN_PIPE) {
        return waitOnPipe(input, deadline, rules, events);
      }
      // A socket as standard input: read as the caller's connection.
      CallerLink link(input);
      return waitForKeyOnLink(link, pause, rules, events);
    }
    default:
      return KeyWaitEnd::inputEnded;
  }
}

}  // namespace tolvy::host
