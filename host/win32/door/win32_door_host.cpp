/*
 * Carries out the launcher's requests on Windows: it finds programs and paths, reads board files,
 * writes logs, talks to the caller and starts tolvy. Much of the work is passed to helpers, and
 * this code adds the state they share. A connection number or a standard handle goes through
 * linkTo before bytes are sent or a pipe is read, so calls on one handle meet in one link. The
 * console's ending events gather in events_, which the runs of tolvy and the key waits are handed
 * and takeEndSignal empties. A log must be opened before it is appended to, as its id is its place
 * in logs_.
 */
#include "host/win32/door/win32_door_host.h"

#include <windows.h>

#include <cstdio>
#include <memory>

#include "host/native_door_host.h"
#include "host/win32/door/board_files.h"
#include "host/win32/door/caller_link.h"
#include "host/win32/door/door_text.h"
#include "host/win32/door/key_wait.h"
#include "host/win32/door/owned_handle.h"
#include "host/win32/door/tolvy_process.h"
#include "host/win32/door/tool_process.h"
#include "host/win32/door/wait_time.h"

namespace tolvy::host {
namespace {

using Clock = std::chrono::steady_clock;

// The longest sendToCaller lets one send last, whatever the number of bytes.
constexpr auto kSendTime = std::chrono::seconds(5);
constexpr std::wstring_view kTolvyName = L"tolvy.exe";

HANDLE handleOf(Connection connection) {
  return reinterpret_cast<HANDLE>(connection);  // NOLINT: a handle is its number
}

// GetStdHandle gives null when the process has no such handle and INVALID_HANDLE_VALUE when it
// fails; in both cases the text is dropped without a word to the calling code.
void writeAllTo(DWORD which, std::string_view text) {
  const HANDLE handle = ::GetStdHandle(which);
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) writeAll(handle, text);
}

}  // namespace

Winsock::Winsock() {
  WSADATA data{};
  // The outcome is kept because WSACleanup must answer a successful WSAStartup and no other.
  started_ = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

Winsock::~Winsock() {
  if (started_) ::WSACleanup();
}

Win32DoorHost::Win32DoorHost() = default;
Win32DoorHost::~Win32DoorHost() = default;

// Windows has no superuser whose reach the checks of a board file guard against: an account
// reads what its access lists grant, and the board's files are its own.
bool Win32DoorHost::runsPrivileged() {
  return false;
}

std::vector<std::string> Win32DoorHost::environment() {
  wchar_t* block = ::GetEnvironmentStringsW();
  std::vector<std::string> entries = doorEnvironmentOf(block);
  // The entries are strings of their own, so the block can be freed before they are returned.
  if (block != nullptr) ::FreeEnvironmentStringsW(block);
  return entries;
}

std::string Win32DoorHost::tolvyProgram() {
  return programBesideLauncher(kTolvyName);
}

std::string Win32DoorHost::ledgerProgram() {
  return programBesideLauncher(L"tolvy-ledger.exe");
}

DoorResult<ToolEnd> Win32DoorHost::runTool(const ToolStart& start) {
  return runToolProcess(start);
}

// 2026-01-05T14:03:22+01:00: the offset is the one in force now, as the local time is.
std::string Win32DoorHost::localTime() {
  // Universal and local time come from one reading of the clock, so their difference is the offset
  // alone and not also the time that passed between two readings.
  FILETIME universal{};
  ::GetSystemTimeAsFileTime(&universal);
  FILETIME local{};
  ::FileTimeToLocalFileTime(&universal, &local);
  SYSTEMTIME fields{};
  ::FileTimeToSystemTime(&local, &fields);
  const auto ticks = [](const FILETIME& time) {
    // The high half is widened before the shift; shifting a 32-bit value by 32 would be undefined.
    return static_cast<long long>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) |
                                  time.dwLowDateTime);
  };
  // A FILETIME counts steps of 100 nanoseconds, 600000000 to the minute. One hour ahead of
  // universal time is 36000000000 steps, which gives 60 minutes and prints as +01:00.
  const long long minutes = (ticks(local) - ticks(universal)) / 600000000LL;
  // The sign is printed apart from the digits, so the division and remainder need a positive
  // number: -210 minutes becomes 210 and prints as -03:30.
  const long long offset = minutes < 0 ? -minutes : minutes;
  char text[40];
  std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u%c%02lld:%02lld",
                static_cast<unsigned>(fields.wYear), static_cast<unsigned>(fields.wMonth),
                static_cast<unsigned>(fields.wDay), static_cast<unsigned>(fields.wHour),
                static_cast<unsigned>(fields.wMinute), static_cast<unsigned>(fields.wSecond),
                minutes < 0 ? '-' : '+', offset / 60, offset % 60);
  return text;
}

std::string Win32DoorHost::absolutePath(std::string_view path) {
  const std::wstring wide = wideFromUtf8(path);
  // Asked with no buffer, the call returns the length with the closing null; the second call
  // returns it without. For C:\BBS these are 7 and 6, and the resize drops the null from the
  // string.
  const DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (length == 0) return std::string(path);
  std::wstring full(length, L'\0');
  const DWORD written = ::GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
  // A result as large as the buffer means the path grew between the two calls, as it can when the
  // current directory changes. As with the other failures, the path goes back as it was given.
  if (written == 0 || written >= length) return std::string(path);
  full.resize(written);
  return utf8FromWide(full);
}

std::string Win32DoorHost::resolvedPath(std::string_view base, std::string_view name) {
  // A rooted name ignores the base, and a base of "." adds nothing, so the name stays as it was
  // written.
  if (isRootedPath(name) || base == ".") return std::string(name);
  std::string path(base);
  if (!path.ends_with('\\') && !path.ends_with('/')) path += '\\';
  path += name;
  return path;
}

DoorResult<BoardFile> Win32DoorHost::readBoardFile(std::string_view path,
                                                   const BoardFileChecks& checks) {
  // The host:: is needed: inside the class the plain name finds this method first, and it would
  // call itself without end. The same holds for the three methods that follow.
  return host::readBoardFile(path, checks);
}

DoorStatus Win32DoorHost::checkRegularFile(std::string_view path) {
  return host::checkRegularFile(path);
}

DoorResult<std::vector<std::string>> Win32DoorHost::directoryEntries(std::string_view directory) {
  return host::directoryEntries(directory);
}

DoorResult<DirectoryFacts> Win32DoorHost::ledgerDirectory(std::string_view path) {
  return host::ledgerDirectory(path);
}

DoorResult<std::string> Win32DoorHost::makePrivateCopy(std::string_view ledgerDirectory,
                                                       std::string_view bytes) {
  return copy_.make(ledgerDirectory, bytes);
}

void Win32DoorHost::removePrivateCopy() {
  copy_.remove();
}

DoorResult<LogFile> Win32DoorHost::openLog(std::string_view path) {
  DoorResult<OwnedHandle> opened = openLogFile(path);
  if (!opened.ok()) return opened.failure();
  logs_.push_back(OpenLog{std::move(opened.value()), std::string(path)});
  // The id is the index of the entry just added. No entry is taken out while the host lives, so an
  // id stays good; opening a path twice gives two entries and two ids.
  return LogFile{static_cast<int>(logs_.size() - 1)};
}

DoorStatus Win32DoorHost::appendLog(LogFile log, std::string_view line) {
  // An id that openLog did not give makes at() throw; a negative one turns into a huge index and
  // throws too.
  const OpenLog& open = logs_.at(static_cast<std::size_t>(log.id));
  DWORD put = 0;
  // One write with FILE_APPEND_DATA: lines of runs that end at once never mix.
  if (!::WriteFile(open.handle.get(), line.data(), static_cast<DWORD>(line.size()), &put,
                   nullptr)) {
    return systemFailure(open.path, ::GetLastError());
  }
  // WriteFile can succeed and still take fewer bytes than asked; a cut line is reported as a full
  // disk, since no error code comes with it.
  if (put != line.size()) return systemFailure(open.path, ERROR_DISK_FULL);
  return std::nullopt;
}

void Win32DoorHost::writeStandardError(std::string_view text) {
  writeAllTo(STD_ERROR_HANDLE, text);
}

void Win32DoorHost::writeStandardOutput(std::string_view text) {
  writeAllTo(STD_OUTPUT_HANDLE, text);
}

HandleKind Win32DoorHost::standardHandle(int which) {
  // Zero asks for standard input, and any other number for standard output.
  return kindOfHandle(::GetStdHandle(which == 0 ? STD_INPUT_HANDLE : STD_OUTPUT_HANDLE));
}

HandleKind Win32DoorHost::connectionKind(Connection connection) {
  // The launcher's own handles are not the board's connection.
  const HANDLE handle = handleOf(connection);
  // A handle is a plain number, so the number given may match one the launcher opened for itself.
  // Such a match is reported as closed before kindOfHandle could describe the launcher's own
  // event, copy or log as a connection.
  if (handle == events_.signalled() || copy_.holds(handle)) return HandleKind::closed;
  for (const OpenLog& log : logs_) {
    if (handle == log.handle.get()) return HandleKind::closed;
  }
  return kindOfHandle(handle);
}

std::string Win32DoorHost::connectionName(Connection connection) {
  return "handle " + std::to_string(connection);
}

// tolvy.exe draws a screen only on a console, which no board reads from a door: its
// redirected lines go to the caller instead.
ConnectionRoute Win32DoorHost::connectionRoute() {
  return ConnectionRoute::pipe;
}

DoorResult<TolvyEnd> Win32DoorHost::runTolvy(const TolvyStart& start) {
  return runTolvyOnStandardHandles(start, events_);
}

DoorResult<TolvyEnd> Win32DoorHost::runTolvyOnConnection(const TolvyStart& start,
                                                         Connection connection,
                                                         ConnectionRules& rules) {
  return runTolvyOnPipe(start, linkTo(handleOf(connection)), rules, events_);
}

DoorStatus Win32DoorHost::sendToCaller(std::optional<Connection> connection,
                                       std::string_view bytes) {
  // Without a connection the caller is reached through standard output, and the keys are read from
  // standard input.
  const HANDLE handle = connection ? handleOf(*connection) : ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    return DoorFailure{Refusal::system, "the caller's screen", "the caller reads nothing"};
  }
  // The deadline is a point in time fixed before the send begins, so waits inside it share the
  // same five seconds.
  return linkTo(handle).send(bytes, Clock::now() + kSendTime);
}

void Win32DoorHost::dropTypedKeys(std::optional<Connection> connection) {
  const HANDLE input = connection ? handleOf(*connection) : ::GetStdHandle(STD_INPUT_HANDLE);
  // A console's keys wait in its input buffer, which Windows can empty; a pipe's are dropped
  // through its link, which may have a read outstanding. Input of another kind is left alone.
  switch (kindOfHandle(input)) {
    case HandleKind::terminal:
      ::FlushConsoleInputBuffer(input);
      break;
    case HandleKind::pipe:
      linkTo(input).dropWaiting();
      break;
    default:
      break;
  }
}

KeyWaitEnd Win32DoorHost::waitForKey(std::optional<Connection> connection,
                                     std::chrono::milliseconds pause, ConnectionRules& rules) {
  // This comes before the input is looked at, so a pending event is reported as signalled even
  // where the input has ended.
  if (events_.pending() != 0) return KeyWaitEnd::signalled;
  if (connection) return waitForKeyOnLink(linkTo(handleOf(*connection)), pause, rules, events_);
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  switch (kindOfHandle(input)) {
    case HandleKind::terminal:
      return waitForKeyOnConsole(input, pause, events_);
    case HandleKind::pipe:
      return waitForKeyOnLink(linkTo(input), pause, rules, events_);
    default:
      // With neither a console nor a pipe there is no key to wait for, so the call returns at once
      // without using up the pause.
      return KeyWaitEnd::inputEnded;
  }
}

CallerLink& Win32DoorHost::linkTo(HANDLE handle) {
  for (const std::unique_ptr<CallerLink>& link : links_) {
    if (link->handle() == handle) return *link;
  }
  // The vector holds pointers, so a reference returned earlier stays good when a later link makes
  // the vector grow.
  return *links_.emplace_back(std::make_unique<CallerLink>(handle));
}

int Win32DoorHost::takeEndSignal() {
  return events_.take();
}

std::string Win32DoorHost::signalName(int signal) {
  return endEventName(signal);
}

void Win32DoorHost::endBy(int) {
  // ExitProcess unwinds no stack, so a host held by a local pointer is not destroyed; the private
  // copy has to be removed first. The signal's number is not used: the exit code is the same for
  // each.
  copy_.remove();
  ::ExitProcess(kEndedByConsoleEvent);
}

std::unique_ptr<DoorHost> makeNativeDoorHost() {
  return std::make_unique<Win32DoorHost>();
}

// Windows hands a program its command line whole; the arguments are read from it, not from
// the C runtime's, which would keep a quote after a backslash ("C:\BBS\" ends in a quote).
std::vector<std::string> nativeDoorArguments(int, const char* const*) {
  return doorArgumentsOf(::GetCommandLineW());
}

}  // namespace tolvy::host
