#include "host/posix/posix_system.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "host/posix/errno_map.h"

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

}  // namespace

PosixSystem::PosixSystem() {
  // A closed pipe behind redirected output, or a file-size limit, must show as a failed
  // or short write, never end the run.
  ignoreSignal(SIGPIPE);
  ignoreSignal(SIGXFSZ);
}

std::vector<std::string> PosixSystem::environment() {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    entries.emplace_back(*entry);
  }
  return entries;
}

DosError PosixSystem::runProgram(std::string_view path, const std::vector<std::string>& arguments) {
  const std::string program(path);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all;
  sigfillset(&all);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  pid_t child = 0;
  const int error =
      ::posix_spawn(&child, program.c_str(), nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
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

}  // namespace tolvy::host
