/*
 * Waits for a caller's keys and sends the caller bytes over a descriptor, which may be a terminal,
 * a pipe or a socket. Reads and writes on it come only after a poll, and both the key wait and the
 * send measure their time on the steady clock, so a change of the system's time does not move
 * their deadlines. The key wait polls the signal descriptor beside the caller's, so a signal wakes
 * it as a key does. Terminal modes are changed by objects that put the old mode back when they go.
 */
#include "host/posix/door/key_wait.h"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "host/posix/door/board_files.h"

namespace tolvy::host {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kSendTime = std::chrono::seconds(5);

// The terminal read one key at a time without echo, Ctrl-C a key like any other; its mode
// given back however the wait ends.
class RawKeys {
 public:
  explicit RawKeys(int fd) : fd_(fd), saved_(::tcgetattr(fd, &mode_) == 0) {
    if (!saved_) return;
    // The change is made on a copy, as the destructor needs mode_ as it was found.
    termios raw = mode_;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(fd_, TCSANOW, &raw);
  }
  ~RawKeys() {
    if (!saved_) return;
    ::tcflush(fd_, TCIFLUSH);  // the rest of a key's escape sequence goes too
    ::tcsetattr(fd_, TCSANOW, &mode_);
  }
  RawKeys(const RawKeys&) = delete;
  RawKeys& operator=(const RawKeys&) = delete;

 private:
  int fd_;
  termios mode_{};
  bool saved_;
};

int millisecondsUntil(Clock::time_point deadline) {
  // The cast cuts towards zero: with 0.4 ms left, poll gets 0 and returns at once.
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

// A pipe or socket is read only while poll says it holds bytes, so that no read blocks; a
// caller who types on and on cannot keep the launcher here.
void dropTypedKeysOn(int fd) {
  if (::isatty(fd) == 1) {
    ::tcflush(fd, TCIFLUSH);
    return;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !(S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode))) {
    return;
  }
  char buffer[512];
  // At most 64 reads of 512 bytes, 32768 bytes in all, are dropped.
  for (int rounds = 0; rounds < 64; ++rounds) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, 0) <= 0 || (ready.revents & POLLIN) == 0) return;
    if (::read(fd, buffer, sizeof buffer) <= 0) return;
  }
}

int takeEndingSignal(EndSignals& signals) {
  for (;;) {
    const int signal = signals.takeEnding();
    if (signal != SIGINT) return signal;
  }
}

KeyWaitEnd waitForKeyOn(int fd, std::chrono::milliseconds pause, ConnectionRules& rules,
                        EndSignals& signals) {
  if (takeEndingSignal(signals) != 0) return KeyWaitEnd::signalled;
  const RawKeys rawKeys(fd);
  const Clock::time_point deadline = Clock::now() + pause;
  char buffer[256];
  for (;;) {
    pollfd fds[2] = {{signals.descriptor(), POLLIN, 0}, {fd, POLLIN, 0}};
    const int ready = ::poll(fds, 2, millisecondsUntil(deadline));
    if (ready < 0 && errno != EINTR) return KeyWaitEnd::inputEnded;
    if (takeEndingSignal(signals) != 0) return KeyWaitEnd::signalled;
    // A hang-up or an error leads to a read too: bytes sent before it still count, and the read
    // then tells that the input has ended.
    if ((fds[1].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (got <= 0) return KeyWaitEnd::inputEnded;
      std::string typed;
      rules.fromCaller(std::string_view(buffer, static_cast<std::size_t>(got)), typed);
      // The rules may leave nothing of what was read; the wait then goes on towards the same
      // deadline.
      if (!typed.empty()) return KeyWaitEnd::key;
    }
    // Checked last, so a pause of 0 still polls once and takes a key already waiting.
    if (Clock::now() >= deadline) return KeyWaitEnd::timedOut;
  }
}

DoorStatus sendAll(int fd, std::string_view bytes) {
  // Set once for all the bytes, so a reader who takes a few at a time gains no new five seconds
  // with each write.
  const Clock::time_point deadline = Clock::now() + kSendTime;
  while (!bytes.empty()) {
    pollfd ready{fd, POLLOUT, 0};
    const int polled = ::poll(&ready, 1, millisecondsUntil(deadline));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0 || (ready.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
      return DoorFailure{Refusal::system, "the caller's screen", "the caller reads nothing"};
    }
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (written <= 0) return systemFailure("the caller's screen", errno);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return std::nullopt;
}

QuietTerminal::QuietTerminal(int fd) : fd_(fd), saved_(::tcgetattr(fd, &mode_) == 0) {
  if (!saved_) return;
  termios quiet = mode_;
  // ECHONL can echo a newline even with ECHO off, so both are cleared.
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
  ::tcsetattr(fd_, TCSANOW, &quiet);
}

QuietTerminal::~QuietTerminal() {
  if (saved_) ::tcsetattr(fd_, TCSANOW, &mode_);
}

}  // namespace tolvy::host
