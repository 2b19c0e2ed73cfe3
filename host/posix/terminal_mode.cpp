#include "host/posix/terminal_mode.h"

#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

#include "text/terminal_sequences.h"

namespace tolvy::host {
namespace {

// A signal handler can reach nothing else: the one process-wide record of the terminal to
// give back.
struct TakenTerminal {
  termios savedMode{};
  bool hasSavedMode = false;
  int inputFd = -1;
  int displayFd = -1;
};
TakenTerminal gTaken;
std::atomic<bool> gIsTaken{false};
bool gHandlersInstalled = false;
static_assert(std::atomic<bool>::is_always_lock_free);

// Async-signal-safe: tcsetattr, write, sigprocmask and raise only.
void endBySignal(int signal) {
  if (gIsTaken.load()) {
    if (gTaken.hasSavedMode) ::tcsetattr(gTaken.inputFd, TCSANOW, &gTaken.savedMode);
    if (gTaken.displayFd >= 0) writeAll(gTaken.displayFd, text::kShowCursor);
  }
  // SA_RESETHAND has put the default disposition back: the process ends by this signal.
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
}

// A signal the process was started with ignored (nohup) stays ignored.
void installEndHandler(int signal) {
  struct sigaction current {};
  if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) return;
  struct sigaction handler {};
  handler.sa_handler = endBySignal;
  handler.sa_flags = SA_RESETHAND;
  sigemptyset(&handler.sa_mask);
  sigaddset(&handler.sa_mask, SIGHUP);
  sigaddset(&handler.sa_mask, SIGTERM);
  ::sigaction(signal, &handler, nullptr);
}

}  // namespace

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // a refused or shortened write loses those bytes
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void takeTerminal(int inputFd, int displayFd) {
  if (gIsTaken.load()) giveTerminalBack();
  gTaken = TakenTerminal{};
  gTaken.inputFd = inputFd;
  gTaken.displayFd = displayFd;
  termios mode{};
  gTaken.hasSavedMode = inputFd >= 0 && ::tcgetattr(inputFd, &mode) == 0;
  if (gTaken.hasSavedMode) gTaken.savedMode = mode;
  if (!gHandlersInstalled) {
    installEndHandler(SIGTERM);
    installEndHandler(SIGHUP);
    gHandlersInstalled = true;
  }
  gIsTaken.store(true);
  if (gTaken.hasSavedMode) {
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
    ::tcsetattr(inputFd, TCSANOW, &mode);
  }
}

void giveTerminalBack() {
  if (!gIsTaken.load()) return;
  if (gTaken.hasSavedMode) ::tcsetattr(gTaken.inputFd, TCSANOW, &gTaken.savedMode);
  gIsTaken.store(false);
}

}  // namespace tolvy::host
