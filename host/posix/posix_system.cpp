#include "host/posix/posix_system.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string>

#include "host/outcome_channel.h"
#include "host/posix/errno_map.h"
#include "host/posix/spawn_setup.h"
#include "host/posix/terminal_mode.h"

extern char** environ;

namespace tolvy::host {
namespace {

void ignoreSignal(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
}

// Every signal whose default action ends the process; those that stop, continue or are
// ignored by default are left alone, and SIGKILL and SIGSTOP cannot be held anyway.
sigset_t endSignals() {
  sigset_t signals;
  sigfillset(&signals);
  for (const int other : {SIGCHLD, SIGCONT, SIGSTOP, SIGTSTP, SIGTTIN, SIGTTOU, SIGURG, SIGWINCH}) {
    sigdelset(&signals, other);
  }
  return signals;
}

// The descriptor a launcher named for the run's outcome, or -1. It is kept from the
// command interpreter, which has no business with it.
int outcomeDescriptor() {
  const char* value = std::getenv(std::string(kOutcomeVariable).c_str());
  if (value == nullptr || *value == '\0') return -1;
  const std::string_view text(value);
  int fd = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), fd);
  // Never a standard handle, which the interpreter must inherit.
  if (error != std::errc{} || end != text.data() + text.size() || fd <= 2) return -1;
  const int flags = ::fcntl(fd, F_GETFD);
  if (flags < 0) return -1;
  ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  return fd;
}

}  // namespace

PosixSystem::PosixSystem() {
  // A closed pipe behind redirected output, or a file-size limit, must show as a failed
  // or short write, never end the run.
  ignoreSignal(SIGPIPE);
  ignoreSignal(SIGXFSZ);
  outcomeFd_ = outcomeDescriptor();
}

const std::vector<std::string>& PosixSystem::environment() {
  if (!environment_) {
    std::vector<std::string>& entries = environment_.emplace();
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
      entries.emplace_back(*entry);
    }
  }
  return *environment_;
}

DosError PosixSystem::runProgram(std::string_view path, const std::vector<std::string>& arguments) {
  const std::string program(path);
  std::vector<std::string> texts{program};
  texts.insert(texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv = spawnVector(texts);
  SpawnSetup setup;
  setup.startWithDefaultSignals();
  // Its standard handles and nothing else: whatever tolvy was handed by its starter (a
  // board's socket, a file it left open) is none of the interpreter's business.
  setup.closeFrom(STDERR_FILENO + 1);
  if (setup.error != 0) return dosErrorFromErrno(setup.error, HostCall::start);
  pid_t child = 0;
  const int error = ::posix_spawn(&child, program.c_str(), &setup.actions, &setup.attributes,
                                  argv.data(), environ);
  if (error != 0) return dosErrorFromErrno(error, HostCall::start);

  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return DosError::none;
}

void PosixSystem::setBreakCheckingOff(bool off) {
  if (off) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    interruptSaved_ = ::sigaction(SIGINT, &ignore, &userInterrupt_) == 0;
  } else if (interruptSaved_) {
    ::sigaction(SIGINT, &userInterrupt_, nullptr);
    interruptSaved_ = false;
  }
}

void PosixSystem::holdEndSignals(bool hold) {
  if (hold && !endSignalsHeld_) {
    const sigset_t signals = endSignals();
    endSignalsHeld_ = ::sigprocmask(SIG_BLOCK, &signals, &maskBeforeHold_) == 0;
  } else if (!hold && endSignalsHeld_) {
    // A signal that came meanwhile takes effect here.
    ::sigprocmask(SIG_SETMASK, &maskBeforeHold_, nullptr);
    endSignalsHeld_ = false;
  }
}

void PosixSystem::reportOutcome(std::string_view line) {
  if (outcomeFd_ < 0) return;
  std::string bytes(line);
  bytes += '\n';
  writeAll(outcomeFd_, bytes);
}

}  // namespace tolvy::host
