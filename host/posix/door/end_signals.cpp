#include "host/posix/door/end_signals.h"

#include <string.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace tolvy::host {
namespace {

// Left out: those a fault of the process raises itself, those that stop or continue it or
// are ignored by default, and the two that cannot be held.
constexpr int kNotHeld[] = {SIGKILL, SIGSTOP,  SIGCONT, SIGTSTP, SIGTTIN, SIGTTOU,
                            SIGURG,  SIGWINCH, SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,
                            SIGTRAP, SIGSYS,   SIGABRT, SIGPIPE, SIGXFSZ};

bool setDisposition(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  return ::sigaction(signal, &action, nullptr) == 0;
}

}  // namespace

EndSignals::EndSignals() {
  sigfillset(&held_);
  for (const int signal : kNotHeld) sigdelset(&held_, signal);
  // Unheld, or with a closed connection able to end the launcher, the run's end could not be
  // seen to: no descriptor is given then, and no tolvy started.
  if (::sigprocmask(SIG_BLOCK, &held_, nullptr) != 0 || !setDisposition(SIGPIPE, SIG_IGN) ||
      !setDisposition(SIGXFSZ, SIG_IGN)) {
    startError_ = errno;
    return;
  }
  // An ignored signal would never arrive; one the board ignored for its door arrives too (if
  // that is refused, it stays one the launcher never sees).
  for (int signal = 1; signal < NSIG; ++signal) {
    if (sigismember(&held_, signal) == 1) setDisposition(signal, SIG_DFL);
  }
  fd_ = ::signalfd(-1, &held_, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd_ < 0) startError_ = errno;
}

EndSignals::~EndSignals() {
  if (fd_ >= 0) ::close(fd_);
}

int EndSignals::take() {
  signalfd_siginfo info{};
  for (;;) {
    const ssize_t got = ::read(fd_, &info, sizeof info);
    if (got < 0 && errno == EINTR) continue;
    if (got != static_cast<ssize_t>(sizeof info)) return 0;
    return static_cast<int>(info.ssi_signo);
  }
}

int EndSignals::takeEnding() {
  if (kept_ != 0) return std::exchange(kept_, 0);
  for (;;) {
    const int signal = take();
    if (signal != SIGCHLD) return signal;
  }
}

void EndSignals::passedOn(int signal) {
  passedOn_ = signal;
}

void EndSignals::keep(int signal) {
  if (signal != SIGINT && kept_ == 0) kept_ = signal;
}

void EndSignals::keepWhatTolvyOutlived() {
  keep(std::exchange(passedOn_, 0));
}

void EndSignals::endBy(int signal) {
  setDisposition(signal, SIG_DFL);
  ::raise(signal);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  // A signal whose default is not to end a process.
  ::_exit(128 + signal);
}

std::string signalName(int signal) {
  if (signal >= SIGRTMIN && signal <= SIGRTMAX) {
    return signal == SIGRTMIN ? "SIGRTMIN" : "SIGRTMIN+" + std::to_string(signal - SIGRTMIN);
  }
  if (const char* abbreviation = ::sigabbrev_np(signal)) return std::string("SIG") + abbreviation;
  return "signal " + std::to_string(signal);
}

}  // namespace tolvy::host
