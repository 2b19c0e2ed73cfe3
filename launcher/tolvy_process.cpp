/*
 * Starts tolvy as a child process, passes end signals on to it and collects its exit and its last
 * outcome line. EndSignals blocks the signals when it is built, lets them through between passOnTo
 * and hold, and has them blocked again before the child is reaped. The outcome comes through a
 * pipe whose write end tolvy inherits and finds by an environment variable; it is read after tolvy
 * has ended.
 */
#include "launcher/tolvy_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "host/posix/spawn_setup.h"
#include "launcher/launch_error.h"

extern char** environ;

namespace tolvy::launcher {
namespace {

constexpr int kEndSignals[] = {SIGHUP, SIGTERM, SIGINT, SIGQUIT};
constexpr std::string_view kComspec = "COMSPEC=";
constexpr std::string_view kOutcomeVariable = "TOLVY_OUTCOME_FD=";

// Shared with the signal handler, hence the type; 0 means there is no child.
volatile sig_atomic_t gChild = 0;

void passOn(int signal) {
  const pid_t child = gChild;
  // The test matters: kill with 0 would signal the launcher's whole process group.
  if (child > 0) ::kill(child, signal);
}

// A descriptor above the standard handles, which a board may have left closed.
int aboveStandardHandles(int fd) {
  if (fd > STDERR_FILENO) return fd;
  // With standard output closed, pipe2 could hand out descriptor 1 and tolvy's screen text would
  // run into the outcome. The copy gets the lowest free number from 3 up, or -1 on failure.
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  ::close(fd);
  return moved;
}

// "a\nb\n" gives "b" and a lone "\n" gives an empty line, but no bytes at all give no line.
std::optional<std::string> lastLine(const std::string& bytes) {
  std::string_view text = bytes;
  if (!text.ends_with('\n')) return std::nullopt;  // a line cut short says nothing
  text.remove_suffix(1);
  const std::size_t start = text.rfind('\n');
  return std::string(start == std::string_view::npos ? text : text.substr(start + 1));
}

// Non-blocking, because a process tolvy left behind may still hold the write end open, and a plain
// read would then wait for it instead of meeting the end.
std::string readWhatIsThere(int fd) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::string bytes;
  char buffer[512];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

// The pointers lead into texts, which must stay unchanged until the spawn is done; the closing
// null ends the list, as argv and envp require.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

EndSignals::EndSignals() {
  sigemptyset(&held_);
  for (const int signal : kEndSignals) sigaddset(&held_, signal);
  ::sigprocmask(SIG_BLOCK, &held_, &startMask_);
}

// The child's id and the handlers are in place before the old mask returns, so a signal held since
// the start is delivered then and reaches the child.
void EndSignals::passOnTo(pid_t child) {
  gChild = child;
  struct sigaction action {};
  action.sa_handler = passOn;
  action.sa_mask = held_;
  action.sa_flags = SA_RESTART;
  for (const int signal : kEndSignals) ::sigaction(signal, &action, nullptr);
  ::sigprocmask(SIG_SETMASK, &startMask_, nullptr);
}

// Blocks before clearing gChild: a signal landing between the two would otherwise find no child
// and be lost.
void EndSignals::hold() {
  ::sigprocmask(SIG_BLOCK, &held_, nullptr);
  gChild = 0;
}

// A held signal stays pending after raise and strikes at the unblock, with its default action
// restored. If the process survives that, _exit gives for example 143 for signal 15.
void EndSignals::endBy(int signal) {
  for (const int held : kEndSignals) ::signal(held, SIG_DFL);
  ::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::raise(signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::_exit(128 + signal);
}

std::string tolvyProgram() {
  std::error_code error;
  // The link names the running executable whatever argv[0] or the current directory say.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    const std::string beside = (self.parent_path() / "tolvy").string();
    if (::access(beside.c_str(), X_OK) == 0) return beside;
  }
  return "tolvy";
}

std::vector<std::string> tolvyEnvironment(const std::vector<std::string>& current,
                                          const std::optional<std::string>& comspec,
                                          int outcomeFd) {
  std::vector<std::string> environment;
  for (const std::string& entry : current) {
    // Inherited entries are dropped before the new ones are added, so tolvy cannot pick up an
    // outer run's descriptor number.
    if (entry.starts_with(kComspec) || entry.starts_with(kOutcomeVariable)) continue;
    environment.push_back(entry);
  }
  if (comspec) environment.push_back(std::string(kComspec) + *comspec);
  environment.push_back(std::string(kOutcomeVariable) + std::to_string(outcomeFd));
  return environment;
}

TolvyEnd runTolvy(const TolvyStart& start, EndSignals& signals) {
  int ends[2] = {-1, -1};
  if (::pipe2(ends, O_CLOEXEC) != 0) raiseLaunchError("cannot start", start.program, errno);
  const int readEnd = aboveStandardHandles(ends[0]);
  const int writeEnd = aboveStandardHandles(ends[1]);
  if (readEnd < 0 || writeEnd < 0) raiseLaunchError("cannot start", start.program, EMFILE);
  ::fcntl(writeEnd, F_SETFD, 0);  // the one descriptor tolvy inherits from the launcher

  std::vector<std::string> current;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    current.emplace_back(*entry);
  }
  std::vector<std::string> environment = tolvyEnvironment(current, start.comspec, writeEnd);
  std::vector<std::string> arguments{start.program, start.dropFile};

  host::SpawnSetup setup;
  posix_spawn_file_actions_addchdir_np(&setup.actions, start.directory.c_str());
  if (start.noWait) {
    posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  // A child inherits the signal mask, and the launcher is blocking the end signals here; without
  // this tolvy would start with them blocked too.
  posix_spawnattr_setsigmask(&setup.attributes, &signals.startMask());
  posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK);

  std::vector<char*> argv = pointersTo(arguments);
  std::vector<char*> envp = pointersTo(environment);
  pid_t child = 0;
  const bool searchPath = start.program.find('/') == std::string::npos;
  const int error = searchPath ? ::posix_spawnp(&child, start.program.c_str(), &setup.actions,
                                                &setup.attributes, argv.data(), envp.data())
                               : ::posix_spawn(&child, start.program.c_str(), &setup.actions,
                                               &setup.attributes, argv.data(), envp.data());
  ::close(writeEnd);
  if (error != 0) {
    ::close(readEnd);
    raiseLaunchError("cannot start", start.program, error);
  }

  // Waited for without reaping, so the id cannot pass to another process while a signal
  // may still be passed on to it.
  signals.passOnTo(child);
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT) != 0 &&
         errno == EINTR) {
  }
  signals.hold();
  // The child has already ended, so this call just reaps it and frees its id, after hold has
  // stopped the passing on.
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }

  TolvyEnd end;
  if (WIFEXITED(status)) end.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  end.outcome = lastLine(readWhatIsThere(readEnd));
  ::close(readEnd);
  return end;
}

}  // namespace tolvy::launcher
