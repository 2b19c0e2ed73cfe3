/*
 * Joins the launcher's door interface to the POSIX system, handing most calls to the helpers for
 * files, processes, keys and signals. What lasts between calls is kept in three members: the open
 * logs, the one private copy and the held signals. Runs of tolvy, runs of tools and key waits all
 * take their signals from the same signals_. Where a call may name a connection, its absence means
 * the standard handles: input for keys, output for bytes sent. Missing standard handles have to be
 * filled before anything else is opened.
 */
#include "host/posix/door/posix_door_host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>

#include "host/native_door_host.h"
#include "host/posix/door/board_files.h"
#include "host/posix/door/key_wait.h"
#include "host/posix/door/tolvy_process.h"
#include "host/posix/door/tool_process.h"

extern char** environ;

namespace tolvy::host {
namespace {

// A board may start its door with a standard handle closed; the null device stands in, so
// that no file the launcher opens takes its number and receives what belongs there.
void openStandardHandles() {
  // Goes upwards because open gives the lowest free number: with 0 and 2 closed, the first open
  // returns 0 and the next returns 2, and neither needs dup2.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // Opened without O_CLOEXEC, so that the handle stays open across an exec as a standard handle
    // should.
    const int opened = ::open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

// Keeps an unset variable (nullopt) apart from one set to nothing (an empty string).
std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace

HandleKind kindOf(int fd) {
  struct stat status {};
  if (fd < 0 || ::fstat(fd, &status) != 0) return HandleKind::closed;
  // Asked before the device test, since a terminal is a character device too and would be reported
  // as one.
  if (::isatty(fd) == 1) return HandleKind::terminal;
  if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) return HandleKind::pipe;
  if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) return HandleKind::device;
  // Whatever is left counts as a file, a directory included.
  return HandleKind::file;
}

PosixDoorHost::StandardHandles::StandardHandles() {
  openStandardHandles();
}

PosixDoorHost::PosixDoorHost() = default;

PosixDoorHost::~PosixDoorHost() {
  // The descriptors belong to this object, so a LogFile it gave out is of no use after this.
  for (const OpenLog& log : logs_) ::close(log.fd);
}

bool PosixDoorHost::runsPrivileged() {
  // The effective user counts, so a launcher that is set-user-ID root is privileged whoever starts
  // it.
  return ::geteuid() == 0;
}

std::vector<std::string> PosixDoorHost::environment() {
  std::vector<std::string> entries;
  // environ itself may be null, as after clearenv.
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    entries.emplace_back(*entry);
  }
  return entries;
}

std::string PosixDoorHost::tolvyProgram() {
  std::error_code error;
  // The link names the real executable, so a launcher started through a symbolic link looks beside
  // the link's target: /opt/bbs/door gives /opt/bbs/tolvy. If the link cannot be read or no
  // executable is there, the bare name is returned.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    std::string beside = (self.parent_path() / "tolvy").string();
    if (::access(beside.c_str(), X_OK) == 0) return beside;
  }
  return "tolvy";
}

std::string PosixDoorHost::ledgerProgram() {
  return programBesideLauncher("tolvy-ledger");
}

// 2026-01-05T14:03:22+01:00: strftime gives the offset without its colon.
std::string PosixDoorHost::localTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[40];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
  std::string result(text, length);
  // The +0100 at the end becomes +01:00: the text has 24 characters and the colon goes in at 22.
  // The size test keeps the subtraction from wrapping when strftime gave nothing.
  if (result.size() >= 5) result.insert(result.size() - 2, ":");
  return result;
}

std::string PosixDoorHost::absolutePath(std::string_view path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(std::string(path), error);
  // With no usable current directory the path goes back as it came, so the result may still be
  // relative.
  return error ? std::string(path) : absolute.string();
}

std::string PosixDoorHost::resolvedPath(std::string_view base, std::string_view name) {
  // An absolute name ignores the base, and a base of "." leaves the name as written, without "./"
  // before it. Otherwise /bbs and /bbs/ both turn door.sys into /bbs/door.sys.
  if (name.starts_with('/') || base == ".") return std::string(name);
  std::string path(base);
  if (!path.ends_with('/')) path += '/';
  path += name;
  return path;
}

DoorResult<BoardFile> PosixDoorHost::readBoardFile(std::string_view path,
                                                   const BoardFileChecks& checks) {
  return host::readBoardFile(path, checks);
}

DoorStatus PosixDoorHost::checkRegularFile(std::string_view path) {
  return host::checkRegularFile(path);
}

DoorResult<std::vector<std::string>> PosixDoorHost::directoryEntries(std::string_view directory) {
  return host::directoryEntries(directory);
}

DoorResult<DirectoryFacts> PosixDoorHost::ledgerDirectory(std::string_view path) {
  return host::ledgerDirectory(path);
}

// Under TMPDIR, not in the ledger directory: an absolute path of DOS names needs no short
// forms on a POSIX system.
DoorResult<std::string> PosixDoorHost::makePrivateCopy(std::string_view, std::string_view bytes) {
  // copy_ remembers a single directory, so an earlier copy has to be removed before the next is
  // made.
  return copy_.make(privateCopyBase(variable("TMPDIR")), bytes);
}

void PosixDoorHost::removePrivateCopy() {
  // Does nothing when there is no copy, so it may be called more than once.
  copy_.remove();
}

DoorResult<LogFile> PosixDoorHost::openLog(std::string_view path) {
  const DoorResult<int> opened = openLogFile(path);
  if (!opened.ok()) return opened.failure();
  logs_.push_back(OpenLog{opened.value(), std::string(path)});
  // The id is the entry's index, 0 for the first log. Entries are only ever added, so an id stays
  // valid while the host lives.
  return LogFile{static_cast<int>(logs_.size() - 1)};
}

DoorStatus PosixDoorHost::appendLog(LogFile log, std::string_view line) {
  // at() throws for an id that was never given out; a negative one turns into a huge index and
  // throws as well.
  const OpenLog& open = logs_.at(static_cast<std::size_t>(log.id));
  return appendLine(open.fd, open.path, line);
}

void PosixDoorHost::writeStandardError(std::string_view text) {
  writeAll(STDERR_FILENO, text);
}

void PosixDoorHost::writeStandardOutput(std::string_view text) {
  writeAll(STDOUT_FILENO, text);
}

HandleKind PosixDoorHost::standardHandle(int which) {
  return kindOf(which);
}

HandleKind PosixDoorHost::connectionKind(Connection connection) {
  // The launcher's own descriptors are not the board's connection.
  if (connection == signals_.descriptor()) return HandleKind::closed;
  for (const OpenLog& log : logs_) {
    if (connection == log.fd) return HandleKind::closed;
  }
  // Tested before the cast, which would cut a large number down to some other descriptor:
  // 4294967296 would become 0, standard input.
  if (connection > INT32_MAX) return HandleKind::closed;
  return kindOf(static_cast<int>(connection));
}

std::string PosixDoorHost::connectionName(Connection connection) {
  return "descriptor " + std::to_string(connection);
}

// A board's pseudo-terminal is what tolvy draws a caller's screen on.
ConnectionRoute PosixDoorHost::connectionRoute() {
  return ConnectionRoute::terminal;
}

DoorResult<TolvyEnd> PosixDoorHost::runTolvy(const TolvyStart& start) {
  // With tolvy reading the null device, keys typed meanwhile would be echoed over its screen. The
  // guard lives until the run has returned, then gives the terminal its mode back.
  std::optional<QuietTerminal> quiet;
  if (start.inputFromNullDevice) quiet.emplace(STDIN_FILENO);
  return runTolvyOnStandardHandles(start, signals_);
}

DoorResult<TolvyEnd> PosixDoorHost::runTolvyOnConnection(const TolvyStart& start,
                                                         Connection connection,
                                                         ConnectionRules& rules) {
  // The cast relies on a number that fits an int; connectionKind reports larger ones as closed.
  return runTolvyOnTerminal(start, static_cast<int>(connection), rules, signals_);
}

DoorResult<ToolEnd> PosixDoorHost::runTool(const ToolStart& start) {
  return runToolProcess(start, signals_);
}

DoorStatus PosixDoorHost::sendToCaller(std::optional<Connection> connection,
                                       std::string_view bytes) {
  // Unlike writeStandardOutput, this gives up on a caller who reads nothing and returns the
  // failure.
  return sendAll(connection ? static_cast<int>(*connection) : STDOUT_FILENO, bytes);
}

void PosixDoorHost::dropTypedKeys(std::optional<Connection> connection) {
  dropTypedKeysOn(connection ? static_cast<int>(*connection) : STDIN_FILENO);
}

KeyWaitEnd PosixDoorHost::waitForKey(std::optional<Connection> connection,
                                     std::chrono::milliseconds pause, ConnectionRules& rules) {
  // Picks its descriptor as dropTypedKeys does, so keys dropped before a wait come from the same
  // input.
  return waitForKeyOn(connection ? static_cast<int>(*connection) : STDIN_FILENO, pause, rules,
                      signals_);
}

int PosixDoorHost::takeEndSignal() {
  return takeEndingSignal(signals_);
}

std::string PosixDoorHost::signalName(int signal) {
  return host::signalName(signal);
}

void PosixDoorHost::endBy(int signal) {
  // The copy goes first: the next call ends the process by a signal or _exit, and neither runs
  // destructors.
  copy_.remove();
  signals_.endBy(signal);
}

std::unique_ptr<DoorHost> makeNativeDoorHost() {
  return std::make_unique<PosixDoorHost>();
}

std::vector<std::string> nativeDoorArguments(int argc, const char* const* argv) {
  // Skips the program's name: an argc of 3 gives two arguments. With an argc of 0 there is no name
  // to skip, and the range stays empty instead of starting past its end.
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

}  // namespace tolvy::host
