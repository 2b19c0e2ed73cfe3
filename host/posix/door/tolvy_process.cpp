#include "host/posix/door/tolvy_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "host/outcome_channel.h"
#include "host/posix/door/board_files.h"
#include "host/posix/door/descriptor.h"
#include "host/posix/spawn_setup.h"

namespace tolvy::host {
namespace {

using Clock = std::chrono::steady_clock;

// The outcome line is short: a writer that sends more is not tolvy.
constexpr std::size_t kLongestOutcome = 4096;
// What the relay holds for a caller who reads slowly before it stops reading tolvy.
constexpr std::size_t kRelayBacklog = std::size_t{64} * 1024;
// After tolvy has ended: how long its last bytes may take to come out of the terminal, and
// to reach a caller who reads nothing.
constexpr auto kDrainTime = std::chrono::seconds(2);
constexpr auto kFlushTime = std::chrono::seconds(10);
constexpr unsigned short kTerminalColumns = 80;
constexpr unsigned short kTerminalRows = 25;
// While tolvy runs, how often its end is looked at again without a SIGCHLD: a look the
// system refused once is not the last.
constexpr auto kLookAgain = std::chrono::seconds(1);
// tolvy's outcome channel: the one descriptor it gets beside its standard handles.
constexpr int kOutcomeFd = STDERR_FILENO + 1;
constexpr std::size_t kLongestDevicePath = 64;

// A descriptor above the standard handles, which a board may have left closed.
int aboveStandardHandles(int fd) {
  if (fd > STDERR_FILENO || fd < 0) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  ::close(fd);
  return moved;
}

// Without O_NONBLOCK the read ends all the same: once tolvy has ended no one holds the
// pipe's other end.
std::string readWhatIsThere(int fd) {
  if (const int flags = ::fcntl(fd, F_GETFL); flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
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

// The pipe on which tolvy hands its outcome over, both ends kept from exec: the spawn gives
// tolvy the writing end as kOutcomeFd.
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
  return std::nullopt;
}

// tolvy gets its standard handles as set up and the outcome channel, nothing else of the
// launcher's: not the caller's socket, not what the board left open.
DoorResult<pid_t> spawnTolvy(const TolvyStart& start, SpawnSetup& setup, int outcomeFd) {
  std::vector<std::string> environment = start.environment;
  std::erase_if(environment,
                [](const std::string& entry) { return isOutcomeVariableEntry(entry); });
  environment.push_back(outcomeVariableEntry(std::to_string(kOutcomeFd)));
  std::vector<std::string> arguments{start.program};
  arguments.insert(arguments.end(), start.arguments.begin(), start.arguments.end());
  setup.copy(outcomeFd, kOutcomeFd);
  setup.closeFrom(kOutcomeFd + 1);
  setup.inDirectory(start.directory);
  if (setup.error != 0) return systemFailure(start.program, setup.error);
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

// Takes the signals that came: SIGCHLD says whether tolvy has ended; every other one goes on
// to tolvy while it runs, and is kept for the launcher to end by once tolvy has ended.
bool passSignalsOn(EndSignals& signals, pid_t child, bool ended) {
  for (int signal = signals.take(); signal != 0; signal = signals.take()) {
    if (signal == SIGCHLD) {
      ended = ended || hasExited(child);
    } else if (!ended) {
      ::kill(child, signal);
      signals.passedOn(signal);
    } else {
      signals.keep(signal);
    }
  }
  return ended || hasExited(child);
}

// How tolvy ended. A signal passed on to it that it outlived, since it came as tolvy was
// ending, is kept for the launcher to end by. A wait the system refuses (it can only say
// there is no such child) leaves the exit status unknown; the outcome line still says what
// tolvy did.
TolvyEnd reap(pid_t child, OutcomePipe& outcome, EndSignals& signals) {
  int status = 0;
  bool reaped = false;
  for (int attempt = 0; attempt < 3 && !reaped; ++attempt) {
    while (!(reaped = ::waitpid(child, &status, 0) == child) && errno == EINTR) {
    }
  }
  TolvyEnd end;
  if (reaped && WIFEXITED(status)) end.exitStatus = WEXITSTATUS(status);
  if (reaped && WIFSIGNALED(status)) {
    end.signal = WTERMSIG(status);
  } else {
    signals.keepWhatTolvyOutlived();
  }
  end.outcome = lastOutcomeLine(readWhatIsThere(outcome.read.get()));
  return end;
}

// A failed poll is a round with nothing ready: the next round asks again.
void pollFor(std::vector<pollfd>& fds, std::optional<Clock::time_point> deadline) {
  const Clock::time_point until =
      std::min(deadline.value_or(Clock::time_point::max()), Clock::now() + kLookAgain);
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
  const int timeout = left < 0 ? 0 : static_cast<int>(left);
  if (::poll(fds.data(), static_cast<nfds_t>(fds.size()), timeout) < 0) {
    for (pollfd& fd : fds) fd.revents = 0;
  }
}

// The board's own flags on its connection, given back whatever happens: the relay needs it
// not to block, and does not start without it.
class NonBlocking {
 public:
  explicit NonBlocking(int fd) : fd_(fd), flags_(::fcntl(fd, F_GETFL)) {
    if (flags_ < 0 || ::fcntl(fd_, F_SETFL, flags_ | O_NONBLOCK) != 0) {
      error_ = errno;
      flags_ = -1;
    }
  }
  ~NonBlocking() {
    if (flags_ >= 0) ::fcntl(fd_, F_SETFL, flags_);
  }
  NonBlocking(const NonBlocking&) = delete;
  NonBlocking& operator=(const NonBlocking&) = delete;
  /// Why the descriptor could not be made non-blocking; 0 when it was.
  int error() const { return error_; }

 private:
  int fd_;
  int flags_;
  int error_ = 0;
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

// Every step is checked: a terminal that echoes, blocks the relay or has no name is none
// to start tolvy on. The controller's close-on-exec is left as openpty gives it, since the
// spawn closes everything above tolvy's own descriptors.
DoorResult<Terminal> openTerminal() {
  constexpr std::string_view kWhat = "a pseudo-terminal";
  winsize size{};
  size.ws_col = kTerminalColumns;
  size.ws_row = kTerminalRows;
  int controller = -1;
  int device = -1;
  if (::openpty(&controller, &device, nullptr, nullptr, &size) != 0) {
    return systemFailure(kWhat, errno);
  }
  const Descriptor deviceHeld(device);  // tolvy's own open makes it its controlling terminal
  Terminal terminal;
  terminal.controller.reset(aboveStandardHandles(controller));
  if (terminal.controller.get() < 0) return systemFailure(kWhat, errno);
  const int flags = ::fcntl(terminal.controller.get(), F_GETFL);
  if (flags < 0 || ::fcntl(terminal.controller.get(), F_SETFL, flags | O_NONBLOCK) != 0) {
    return systemFailure(kWhat, errno);
  }
  termios mode{};
  if (::tcgetattr(device, &mode) != 0) return systemFailure(kWhat, errno);
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL | ISIG);
  if (::tcsetattr(device, TCSANOW, &mode) != 0) return systemFailure(kWhat, errno);
  char name[kLongestDevicePath];
  if (const int error = ::ptsname_r(terminal.controller.get(), name, sizeof name); error != 0) {
    return systemFailure(kWhat, error);
  }
  terminal.devicePath = name;
  return terminal;
}

// The relay between tolvy's terminal and the caller's connection, a round at a time: tolvy's
// bytes go to the caller through the connection's rules, the caller's keys back to tolvy while
// it runs. After tolvy has ended, its last bytes get kDrainTime to come out of the terminal
// and kFlushTime to reach the caller.
class TerminalRelay {
 public:
  TerminalRelay(int controller, int connection, ConnectionRules& rules, EndSignals& signals,
                pid_t child)
      : controller_(controller),
        connection_(connection),
        rules_(rules),
        signals_(signals),
        child_(child) {}

  /// Relays until everything is through or the time for it is up.
  void run() {
    for (;;) {
      takeDeadlines();
      if (finished()) return;
      std::vector<pollfd> fds{{signals_.descriptor(), POLLIN, 0}};
      const std::optional<std::size_t> terminalAt = watchTerminal(fds);
      const std::optional<std::size_t> callerAt = watchCaller(fds);
      pollFor(fds, flushUntil_ ? flushUntil_ : drainUntil_);
      ended_ = passSignalsOn(signals_, child_, ended_);
      if (terminalAt) serveTerminal(fds[*terminalAt].revents);
      if (callerAt) serveCaller(fds[*callerAt].revents);
    }
  }

 private:
  void takeDeadlines() {
    if (ended_ && !drainUntil_) drainUntil_ = Clock::now() + kDrainTime;
    if (drainUntil_ && Clock::now() >= *drainUntil_) terminalOpen_ = false;
    if (ended_ && !terminalOpen_ && !flushUntil_) flushUntil_ = Clock::now() + kFlushTime;
  }

  bool finished() const {
    return flushUntil_ && (toCaller_.empty() || !callerThere_ || Clock::now() >= *flushUntil_);
  }

  // Tolvy's bytes are read only while the caller's backlog has room.
  std::optional<std::size_t> watchTerminal(std::vector<pollfd>& fds) const {
    if (!terminalOpen_) return std::nullopt;
    short events = toCaller_.size() < kRelayBacklog ? POLLIN : 0;
    if (!toTolvy_.empty()) events |= POLLOUT;
    fds.push_back({controller_, events, 0});
    return fds.size() - 1;
  }

  std::optional<std::size_t> watchCaller(std::vector<pollfd>& fds) const {
    if (!callerThere_) return std::nullopt;
    fds.push_back({connection_, static_cast<short>(POLLIN | (toCaller_.empty() ? 0 : POLLOUT)), 0});
    return fds.size() - 1;
  }

  void serveTerminal(short events) {
    if ((events & (POLLIN | POLLHUP | POLLERR)) != 0) {
      const ssize_t got = ::read(controller_, buffer_, sizeof buffer_);
      if (got > 0) {
        if (callerThere_) rules_.toCaller(received(got), toCaller_);
      } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        terminalOpen_ = false;  // EIO: every holder of the terminal has closed it
      }
    }
    if (terminalOpen_ && (events & POLLOUT) != 0 && !writeSome(controller_, toTolvy_)) {
      toTolvy_.clear();
    }
  }

  void serveCaller(short events) {
    if ((events & POLLOUT) != 0 && !writeSome(connection_, toCaller_)) callerThere_ = false;
    if ((events & (POLLIN | POLLHUP | POLLERR)) != 0) {
      const ssize_t got = ::read(connection_, buffer_, sizeof buffer_);
      if (got > 0) {
        if (!ended_) rules_.fromCaller(received(got), toTolvy_);
      } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        callerThere_ = false;
      }
    }
    if (!callerThere_) callerGone();
  }

  // A caller gone is a hang-up, as a board's terminal would give it.
  void callerGone() {
    toCaller_.clear();
    if (ended_ || hungUp_) return;
    hungUp_ = true;
    ::kill(child_, SIGHUP);
  }

  std::string_view received(ssize_t got) const { return {buffer_, static_cast<std::size_t>(got)}; }

  const int controller_;
  const int connection_;
  ConnectionRules& rules_;
  EndSignals& signals_;
  const pid_t child_;
  std::string toCaller_;
  std::string toTolvy_;
  bool ended_ = false;
  bool terminalOpen_ = true;
  bool callerThere_ = true;
  bool hungUp_ = false;
  std::optional<Clock::time_point> drainUntil_;
  std::optional<Clock::time_point> flushUntil_;
  char buffer_[4096];
};

// Without the signals' descriptor tolvy's end could never be seen: no tolvy is started then.
DoorStatus watchable(const EndSignals& signals) {
  if (signals.descriptor() >= 0) return std::nullopt;
  return systemFailure("the ending signals", signals.startError());
}

}  // namespace

DoorResult<TolvyEnd> runTolvyOnStandardHandles(const TolvyStart& start, EndSignals& signals) {
  if (DoorStatus failed = watchable(signals)) return *failed;
  OutcomePipe outcome;
  if (DoorStatus failed = openOutcomePipe(outcome, start.program)) return *failed;
  SpawnSetup setup;
  if (start.inputFromNullDevice) setup.open(STDIN_FILENO, "/dev/null", O_RDONLY);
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
  return reap(child.value(), outcome, signals);
}

DoorResult<TolvyEnd> runTolvyOnTerminal(const TolvyStart& start, int connection,
                                        ConnectionRules& rules, EndSignals& signals) {
  if (DoorStatus failed = watchable(signals)) return *failed;
  OutcomePipe outcome;
  if (DoorStatus failed = openOutcomePipe(outcome, start.program)) return *failed;
  DoorResult<Terminal> opened = openTerminal();
  if (!opened.ok()) return opened.failure();
  Terminal& terminal = opened.value();
  const NonBlocking connectionMode(connection);
  if (connectionMode.error() != 0) {
    return systemFailure("the caller's connection", connectionMode.error());
  }
  SpawnSetup setup;
  setup.open(STDIN_FILENO, terminal.devicePath, O_RDWR);
  setup.copy(STDIN_FILENO, STDOUT_FILENO);
  setup.copy(STDIN_FILENO, STDERR_FILENO);
  if (start.inputFromNullDevice) setup.open(STDIN_FILENO, "/dev/null", O_RDONLY);
  setup.startWithDefaultSignals(POSIX_SPAWN_SETSID);
  const DoorResult<pid_t> child = spawnTolvy(start, setup, outcome.write.get());
  outcome.write.reset();
  if (!child.ok()) return child.failure();

  TerminalRelay(terminal.controller.get(), connection, rules, signals, child.value()).run();
  return reap(child.value(), outcome, signals);
}

}  // namespace tolvy::host
