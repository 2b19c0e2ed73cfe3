#include "host/posix/door/tool_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>

#include "host/posix/door/board_files.h"
#include "host/posix/door/descriptor.h"
#include "host/posix/spawn_setup.h"

namespace tolvy::host {
namespace {

using Clock = std::chrono::steady_clock;

// What is kept of the program's standard error; the rest is read and dropped.
constexpr std::size_t kLongestErrorOutput = 4096;

int millisecondsUntil(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// Reads what the pipe holds now; false once it is closed.
bool readSome(int fd, std::string& kept) {
  char buffer[1024];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) return true;
    if (got <= 0) return false;
    const std::size_t room = kLongestErrorOutput - std::min(kept.size(), kLongestErrorOutput);
    kept.append(buffer, std::min(room, static_cast<std::size_t>(got)));
  }
}

bool hasExited(pid_t child) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == child;
}

DoorResult<pid_t> spawnTool(const ToolStart& start, int errorFd) {
  SpawnSetup setup;
  posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&setup.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&setup.actions, errorFd, STDERR_FILENO);
  // The caller's connection, the log and every other descriptor stay the launcher's.
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
  posix_spawnattr_setpgroup(&setup.attributes, 0);
  setup.startWithDefaultSignals(POSIX_SPAWN_SETPGROUP);
  std::vector<std::string> arguments{start.program};
  arguments.insert(arguments.end(), start.arguments.begin(), start.arguments.end());
  std::vector<char*> argv = spawnVector(arguments);
  pid_t child = 0;
  const bool searchPath = start.program.find('/') == std::string::npos;
  const int error = searchPath ? ::posix_spawnp(&child, start.program.c_str(), &setup.actions,
                                                &setup.attributes, argv.data(), environ)
                               : ::posix_spawn(&child, start.program.c_str(), &setup.actions,
                                               &setup.attributes, argv.data(), environ);
  if (error != 0) return systemFailure(start.program, error);
  return child;
}

// Ctrl-C ends no step of the run; every other ending signal goes on to the program, and is
// kept for the launcher to end by afterwards.
void passSignalsOn(EndSignals& signals, pid_t child) {
  for (int signal = signals.take(); signal != 0; signal = signals.take()) {
    if (signal == SIGCHLD || signal == SIGINT) continue;
    ::kill(child, signal);
    signals.keep(signal);
  }
}

// Until the program has ended, or the deadline, when it is killed; its standard error read
// meanwhile. Whether that pipe is still open.
bool waitForTool(pid_t child, Clock::time_point deadline, int errorFd, EndSignals& signals,
                 ToolEnd& end) {
  bool errorOpen = true;
  for (;;) {
    std::vector<pollfd> fds{{signals.descriptor(), POLLIN, 0}};
    if (errorOpen) fds.push_back({errorFd, POLLIN, 0});
    // A poll that fails is only a wait cut short: the deadline still bounds the loop.
    static_cast<void>(
        ::poll(fds.data(), static_cast<nfds_t>(fds.size()), millisecondsUntil(deadline)));
    if (errorOpen && fds.back().revents != 0) errorOpen = readSome(errorFd, end.errorOutput);
    passSignalsOn(signals, child);
    if (hasExited(child)) return errorOpen;
    if (Clock::now() >= deadline) {
      ::kill(child, SIGKILL);
      end.timedOut = true;
      return errorOpen;
    }
  }
}

}  // namespace

std::string programBesideLauncher(std::string_view name) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    std::string beside = (self.parent_path() / name).string();
    if (::access(beside.c_str(), X_OK) == 0) return beside;
  }
  return std::string(name);
}

DoorResult<ToolEnd> runToolProcess(const ToolStart& start, EndSignals& signals) {
  if (signals.descriptor() < 0) return systemFailure("the ending signals", signals.startError());
  int ends[2] = {-1, -1};
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return systemFailure(start.program, errno);
  Descriptor errorRead(ends[0]);
  Descriptor errorWrite(ends[1]);
  const DoorResult<pid_t> spawned = spawnTool(start, errorWrite.get());
  errorWrite.reset();
  if (!spawned.ok()) return spawned.failure();
  const pid_t child = spawned.value();

  ToolEnd end;
  const bool errorOpen =
      waitForTool(child, Clock::now() + start.timeLimit, errorRead.get(), signals, end);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (errorOpen) readSome(errorRead.get(), end.errorOutput);
  if (WIFEXITED(status)) end.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status) && !end.timedOut) end.signal = WTERMSIG(status);
  return end;
}

}  // namespace tolvy::host
