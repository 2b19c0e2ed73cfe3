#include "host/win32/door/key_wait.h"

#include <windows.h>

#include <string>

#include "host/win32/console_keys.h"
#include "host/win32/door/wait_time.h"

namespace tolvy::host {
namespace {

using Clock = std::chrono::steady_clock;

// The console read one key at a time without echo, Ctrl-C a key like any other; its mode
// given back however the wait ends, and the rest of what the key sent (its release) kept
// from the board.
class RawConsole {
 public:
  explicit RawConsole(HANDLE input) : input_(input), saved_(::GetConsoleMode(input, &mode_) != 0) {
    if (!saved_) return;
    ::SetConsoleMode(input_, mode_ & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                                         ENABLE_PROCESSED_INPUT));
  }
  ~RawConsole() {
    if (!saved_) return;
    ::FlushConsoleInputBuffer(input_);
    ::SetConsoleMode(input_, mode_);
  }
  RawConsole(const RawConsole&) = delete;
  RawConsole& operator=(const RawConsole&) = delete;

 private:
  HANDLE input_;
  DWORD mode_ = 0;
  bool saved_;
};

}  // namespace

KeyWaitEnd waitForKeyOnConsole(HANDLE input, std::chrono::milliseconds pause, EndEvents& events) {
  const Clock::time_point deadline = Clock::now() + pause;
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

}  // namespace tolvy::host
