#include "host/posix/door/tolvy_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "host/posix/door/board_files.h"
#include "host/posix/door/descriptor.h"
#include "host/posix/door/spawn_setup.h"

namespace tolvy::host {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kOutcomeVariable = "TOLVY_OUTCOME_FD=";
// The outcome line is short: a writer that sends more is not tolvy.
constexpr std::size_t kLongestOutcome = 4096;
// What the relay holds for a caller who reads slowly before it stops reading tolvy.
constexpr std::size_t kRelayBacklog = 64 * 1024;
// After tolvy has ended: how long its last bytes may take to come out of the terminal, and
// to reach a caller who reads nothing.
constexpr auto kDrainTime = std::chrono::seconds(2);
constexpr auto kFlushTime = std::chrono::seconds(10);
constexpr unsigned short kTerminalColumns = 80;
constexpr unsigned short kTerminalRows = 25;

// A descriptor above the standard handles, which a board may have left closed.
int aboveStandardHandles(int fd) {
  if (fd > STDERR_FILENO || fd < 0) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  ::close(fd);
  return moved;
}

std::optional<std::string> lastLine(const std::string& bytes) {
  std::string_view text = bytes;
  if (!text.ends_with('\n')) return std::nullopt;  // a line cut short says nothing
  text.remove_suffix(1);
  const std::size_t start = text.rfind('\n');
  return std::string(start == std::string_view::npos ? text : text.substr(start + 1));
}

std::string readWhatIsThere(int fd) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::string bytes;
  char buffer[512];
  while (bytes.size() < kLongestOutcome) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

// The pipe on which tolvy hands its outcome over: the one descriptor it inherits.
struct OutcomePipe {
  Descriptor read;
  Descriptor write;
};

DoorStatus openOutcomePipe(OutcomePipe& pipe, const std::string& program) {
  int ends[2] = {-1, -1};
  if (::pipe2(ends, O_CLOEXEC) != 0) return systemFailure(program, errno);
  pipe.read.reset(aboveStandardHandles(ends[0]));
  pipe.write.reset(aboveStandardHandles(ends[1]));
  if (pipe.read.get() < 0 || pipe.write.get() < 0) return systemFailure(program, EMFILE);
  ::fcntl(pipe.write.get(), F_SETFD, 0);
  return std::nullopt;
}

DoorResult<pid_t> spawnTolvy(const TolvyStart& start, SpawnSetup& setup, int outcomeFd) {
  std::vector<std::string> environment = start.environment;
  std::erase_if(environment,
                [](const std::string& entry) { return entry.starts_with(kOutcomeVariable); });
  environment.push_back(std::string(kOutcomeVariable) + std::to_string(outcomeFd));
  std::vector<std::string> arguments{start.program};
  arguments.insert(arguments.end(), start.arguments.begin(), start.arguments.end());
  posix_spawn_file_actions_addchdir_np(&setup.actions, start.directory.c_str());
  std::vector<char*> argv = spawnVector(arguments);
  std::vector<char*> envp = spawnVector(environment);
  pid_t child = 0;
  const bool searchPath = start.program.find('/') == std::string::npos;
  const int error = searchPath ? ::posix_spawnp(&child, start.program.c_str(), &setup.actions,
                                                &setup.attributes, argv.data(), envp.data())
                               : ::posix_spawn(&child, start.program.c_str(), &setup.actions,
                                               &setup.attributes, argv.data(), envp.data());
  if (error != 0) return systemFailure(start.program, error);
  return child;
}

bool hasExited(pid_t child) {
  siginfo_t info{};
  // Looked at without reaping, so the id cannot pass to another process while a signal may
  // still be passed on to it.
  return ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == child;
}

// Takes the signals that came: SIGCHLD says whether tolvy has ended, every other one goes on
// to tolvy while it runs.
bool passSignalsOn(EndSignals& signals, pid_t child, bool ended) {
  for (int signal = signals.take(); signal != 0; signal = signals.take()) {
    if (signal == SIGCHLD) {
      ended = ended || hasExited(child);
    } else if (!ended) {
      ::kill(child, signal);
    }
  }
  return ended || hasExited(child);
}

TolvyEnd reap(pid_t child, OutcomePipe& outcome) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  TolvyEnd end;
  if (WIFEXITED(status)) end.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  end.outcome = lastLine(readWhatIsThere(outcome.read.get()));
  return end;
}

int pollFor(std::vector<pollfd>& fds, std::optional<Clock::time_point> deadline) {
  int timeout = -1;
  if (deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
    timeout = left < 0 ? 0 : static_cast<int>(left);
  }
  const int ready = ::poll(fds.data(), static_cast<nfds_t>(fds.size()), timeout);
  return ready < 0 && errno == EINTR ? 0 : ready;
}

// The board's own flags on its connection, given back whatever happens: the relay needs it
// not to block.
class NonBlocking {
 public:
  explicit NonBlocking(int fd) : fd_(fd), flags_(::fcntl(fd, F_GETFL)) {
    if (flags_ >= 0) ::fcntl(fd_, F_SETFL, flags_ | O_NONBLOCK);
  }
  ~NonBlocking() {
    if (flags_ >= 0) ::fcntl(fd_, F_SETFL, flags_);
  }
  NonBlocking(const NonBlocking&) = delete;
  NonBlocking& operator=(const NonBlocking&) = delete;

 private:
  int fd_;
  int flags_;
};

// One side of the relay: bytes waiting to be written to a descriptor.
bool writeSome(int fd, std::string& waiting) {
  const ssize_t written = ::write(fd, waiting.data(), waiting.size());
  if (written > 0) waiting.erase(0, static_cast<std::size_t>(written));
  return written >= 0 || errno == EAGAIN || errno == EINTR;
}

// The terminal of the launcher's own: a board's pseudo-terminal as a caller's terminal
// program sees it, but with no echo and no signal keys, since the caller is not at this
// machine and tolvy reads no line.
struct Terminal {
  Descriptor controller;
  std::string devicePath;
};

DoorResult<Terminal> openTerminal() {
  winsize size{};
  size.ws_col = kTerminalColumns;
  size.ws_row = kTerminalRows;
  int controller = -1;
  int device = -1;
  if (::openpty(&controller, &device, nullptr, nullptr, &size) != 0) {
    return systemFailure("a pseudo-terminal", errno);
  }
  Terminal terminal;
  terminal.controller.reset(aboveStandardHandles(controller));
  ::fcntl(terminal.controller.get(), F_SETFD, FD_CLOEXEC);
  termios mode{};
  if (::tcgetattr(device, &mode) == 0) {
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL | ISIG);
    ::tcsetattr(device, TCSANOW, &mode);
  }
  terminal.devicePath = ::ptsname(terminal.controller.get());
  ::close(device);  // tolvy's open makes it its controlling terminal
  return terminal;
}

}  // namespace

DoorResult<TolvyEnd> runTolvyOnStandardHandles(const TolvyStart& start, EndSignals& signals) {
  OutcomePipe outcome;
  if (DoorStatus failed = openOutcomePipe(outcome, start.program)) return *failed;
  SpawnSetup setup;
  if (start.inputFromNullDevice) {
    posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  setup.startWithDefaultSignals();
  const DoorResult<pid_t> child = spawnTolvy(start, setup, outcome.write.get());
  outcome.write.reset();
  if (!child.ok()) return child.failure();

  bool ended = false;
  while (!ended) {
    std::vector<pollfd> fds{{signals.descriptor(), POLLIN, 0}};
    pollFor(fds, std::nullopt);
    ended = passSignalsOn(signals, child.value(), ended);
  }
  return reap(child.value(), outcome);
}

DoorResult<TolvyEnd> runTolvyOnTerminal(const TolvyStart& start, int connection,
                                        ConnectionRules& rules, EndSignals& signals) {
  OutcomePipe outcome;
  if (DoorStatus failed = openOutcomePipe(outcome, start.program)) return *failed;
  DoorResult<Terminal> opened = openTerminal();
  if (!opened.ok()) return opened.failure();
  Terminal& terminal = opened.value();
  SpawnSetup setup;
  posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, terminal.devicePath.c_str(),
                                   O_RDWR, 0);
  posix_spawn_file_actions_adddup2(&setup.actions, STDIN_FILENO, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&setup.actions, STDIN_FILENO, STDERR_FILENO);
  if (start.inputFromNullDevice) {
    posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  setup.startWithDefaultSignals(POSIX_SPAWN_SETSID);
  const DoorResult<pid_t> child = spawnTolvy(start, setup, outcome.write.get());
  outcome.write.reset();
  if (!child.ok()) return child.failure();

  const int controller = terminal.controller.get();
  ::fcntl(controller, F_SETFL, ::fcntl(controller, F_GETFL) | O_NONBLOCK);
  const NonBlocking connectionMode(connection);
  std::string toCaller;
  std::string toTolvy;
  bool ended = false;
  bool terminalOpen = true;
  bool callerThere = true;
  bool hungUp = false;
  std::optional<Clock::time_point> drainUntil;
  std::optional<Clock::time_point> flushUntil;
  char buffer[4096];
  for (;;) {
    if (ended && !drainUntil) drainUntil = Clock::now() + kDrainTime;
    if (drainUntil && Clock::now() >= *drainUntil) terminalOpen = false;
    if (ended && !terminalOpen && !flushUntil) flushUntil = Clock::now() + kFlushTime;
    if (flushUntil && (toCaller.empty() || !callerThere || Clock::now() >= *flushUntil)) break;

    std::vector<pollfd> fds{{signals.descriptor(), POLLIN, 0}};
    const std::size_t terminalAt = fds.size();
    if (terminalOpen) {
      short events = toCaller.size() < kRelayBacklog ? POLLIN : 0;
      if (!toTolvy.empty()) events |= POLLOUT;
      fds.push_back({controller, events, 0});
    }
    const std::size_t callerAt = fds.size();
    if (callerThere) {
      fds.push_back({connection, static_cast<short>(POLLIN | (toCaller.empty() ? 0 : POLLOUT)), 0});
    }
    std::optional<Clock::time_point> deadline = flushUntil ? flushUntil : drainUntil;
    pollFor(fds, deadline);

    ended = passSignalsOn(signals, child.value(), ended);
    if (terminalOpen && (fds[terminalAt].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      const ssize_t got = ::read(controller, buffer, sizeof buffer);
      if (got > 0) {
        if (callerThere)
          rules.toCaller(std::string_view(buffer, static_cast<std::size_t>(got)), toCaller);
      } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        terminalOpen = false;  // EIO: every holder of the terminal has closed it
      }
    }
    if (terminalOpen && (fds[terminalAt].revents & POLLOUT) != 0 &&
        !writeSome(controller, toTolvy)) {
      toTolvy.clear();
    }
    if (!callerThere) continue;
    const short callerEvents = fds[callerAt].revents;
    if ((callerEvents & POLLOUT) != 0 && !writeSome(connection, toCaller)) callerThere = false;
    if ((callerEvents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      const ssize_t got = ::read(connection, buffer, sizeof buffer);
      if (got > 0) {
        if (!ended)
          rules.fromCaller(std::string_view(buffer, static_cast<std::size_t>(got)), toTolvy);
      } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        callerThere = false;
      }
    }
    if (!callerThere) {
      toCaller.clear();
      // A caller gone is a hang-up, as a board's terminal would give it.
      if (!ended) {
        hungUp = true;
        ::kill(child.value(), SIGHUP);
      }
    }
  }
  TolvyEnd end = reap(child.value(), outcome);
  end.callerHungUp = hungUp;
  return end;
}

}  // namespace tolvy::host
