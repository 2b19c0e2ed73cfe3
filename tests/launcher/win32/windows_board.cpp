/*
 * Sets up the directories, environment and command line for a door run and drives both sides of
 * it: child processes through pipes or captured files, and a caller's socket on the loopback
 * address. A test prepares a WindowsBoard, starts a program, learns the listening port through
 * boardPort and then connects a CallerConnection to it. RunningProgram and CallerConnection both
 * collect bytes in received_, and their receive calls return that whole buffer, not just what is
 * new. Failing to start a program or to connect throws; a wait that times out returns what it has,
 * and the test's own comparison reports it.
 */
#include "tests/launcher/win32/windows_board.h"

// Winsock's header before the rest of Windows', which would otherwise bring in the old one.
#include <winsock2.h>
//
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "tests/support/wait_until.h"
#include "tests/support/windows_process.h"

namespace tolvy::testing {
namespace {

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": error " + std::to_string(::GetLastError()));
}

// Socket calls fail until WSAStartup has run, so CallerConnection's constructor holds one of these
// as a static local, which starts Winsock once per process.
struct Winsock {
  Winsock() {
    WSADATA data{};
    ::WSAStartup(MAKEWORD(2, 2), &data);
  }
};

}  // namespace

std::vector<std::string> doorEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> without{"COMSPEC", "NO87", "TOLVY_OUTCOME_FD"};
  // Only the name is cut out, "ComSpec" from "ComSpec=C:\x.exe", so that the inherited entry goes
  // before the given one is appended.
  for (const std::string& entry : extra) without.push_back(entry.substr(0, entry.find('=')));
  std::vector<std::string> environment = currentEnvironmentWithout(without);
  environment.insert(environment.end(), extra.begin(), extra.end());
  return environment;
}

WindowsBoard::WindowsBoard() {
  ledger_.writeFile("tolvy.dat", "");
}

std::string WindowsBoard::pathOf(std::string_view relative) const {
  std::string path = nodes_.pathOf(relative);
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

void WindowsBoard::makeDirectory(std::string_view relative) const {
  std::filesystem::create_directories(std::filesystem::path(pathOf(relative)));
}

void WindowsBoard::writeDropFile(std::string_view relative, std::string_view bytes) const {
  const std::filesystem::path path(pathOf(relative));
  std::filesystem::create_directories(path.parent_path());
  // Binary mode keeps the bytes as given; text mode would write each LF as CR LF and turn a drop
  // file's CR LF into CR CR LF.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> WindowsBoard::logLines() const {
  std::vector<std::string> lines;
  std::istringstream log(ledger_.readFile("tolvy-door.log").value_or(""));
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> WindowsBoard::copiesLeft() const {
  std::vector<std::string> names;
  for (const std::string& name : ledger_.names()) {
    if (name.starts_with("TV")) names.push_back(name);
  }
  return names;
}

std::vector<std::string> WindowsBoard::boardOptions() const {
  return {"--dir", ledger_.path(), "--log", logPath()};
}

RunResult WindowsBoard::run(std::vector<std::string> arguments,
                            const std::vector<std::string>& extraEnvironment) const {
  std::vector<std::string> all = boardOptions();
  // The test's arguments follow the board's options, so a --log of its own comes after the default
  // one.
  all.insert(all.end(), arguments.begin(), arguments.end());
  return runBinary(TOLVY_DOOR_BINARY, nodes_.path(),
                   {.arguments = std::move(all), .environment = doorEnvironment(extraEnvironment)});
}

RunningProgram::RunningProgram(const std::string& program, const std::string& directory,
                               const std::vector<std::string>& arguments,
                               const StartOptions& options) {
  wchar_t found[MAX_PATH];
  if (::GetFullPathNameW(wideText(program).c_str(), MAX_PATH, found, nullptr) == 0) {
    fail("GetFullPathNameW");
  }
  const std::wstring programPath = found;
  // Only the program's path is quoted here. An argument that holds a blank must arrive with its
  // own quotes, or the child sees it as two.
  std::wstring commandLine = L"\"" + programPath + L"\"";
  for (const std::string& argument : arguments) commandLine += L" " + wideText(argument);
  std::wstring environment = environmentBlock(options.environment);

  // Held until the child's handles are closed again: they are inheritable, and a child started
  // meanwhile under the same lock would otherwise keep a copy and hold the output pipe open after
  // this program's end.
  const std::lock_guard<std::mutex> starting(childStartLock());
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE childInput = nullptr;
  HANDLE childOutput = nullptr;
  // CreatePipe makes both ends inheritable, so the test's two ends are taken out of inheritance
  // afterwards. A child with its own copy of the write end of its input would never see that input
  // end.
  if (options.pipes) {
    HANDLE read = nullptr;
    if (!::CreatePipe(&read, &input_, &inherit, 0)) fail("CreatePipe");
    childInput = read;
    HANDLE write = nullptr;
    if (!::CreatePipe(&output_, &write, &inherit, 0)) fail("CreatePipe");
    childOutput = write;
    ::SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
  } else {
    childInput = inheritableFile("NUL", GENERIC_READ, OPEN_EXISTING);
    childOutput = inheritableFile(capture_.pathOf("stdout"), GENERIC_WRITE, CREATE_ALWAYS);
  }
  HANDLE childError = inheritableFile(capture_.pathOf("stderr"), GENERIC_WRITE, CREATE_ALWAYS);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // Needed with a new console too, where output would otherwise go to the console window and not
  // to the pipe or file.
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = childInput;
  startup.hStdOutput = childOutput;
  startup.hStdError = childError;
  const DWORD flags = CREATE_UNICODE_ENVIRONMENT |
                      (options.console == Console::fresh ? CREATE_NEW_CONSOLE : DETACHED_PROCESS);
  PROCESS_INFORMATION child{};
  // CreateProcessW may write into the command line, hence the mutable data(). The parent then
  // closes its copies of the child's handles; while it held the write end, output_ would never
  // report the end of the pipe.
  const BOOL started =
      ::CreateProcessW(programPath.c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags,
                       environment.data(), wideText(directory).c_str(), &startup, &child);
  ::CloseHandle(childInput);
  ::CloseHandle(childOutput);
  ::CloseHandle(childError);
  if (!started) fail("cannot start " + program);
  ::CloseHandle(child.hThread);
  process_ = child.hProcess;
}

RunningProgram::~RunningProgram() {
  // No status means that no wait has seen the program end. TerminateProcess only asks for the end,
  // so the wait follows it, before capture_ and the files the child writes there are destroyed.
  if (!status_) {
    ::TerminateProcess(process_, 1);
    ::WaitForSingleObject(process_, INFINITE);
  }
  ::CloseHandle(process_);
  if (input_ != nullptr) ::CloseHandle(input_);
  if (output_ != nullptr) ::CloseHandle(output_);
}

std::optional<int> RunningProgram::waitForExit(std::chrono::milliseconds timeout) {
  if (status_) return status_;
  // The exit code is read only after the process handle is signalled, since a running process
  // reports STILL_ACTIVE, 259, as its code.
  if (::WaitForSingleObject(process_, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) {
    return std::nullopt;
  }
  DWORD code = 0;
  ::GetExitCodeProcess(process_, &code);
  status_ = static_cast<int>(code);
  return status_;
}

bool RunningProgram::receiveSome() {
  DWORD waiting = 0;
  // Peeking first keeps ReadFile from blocking on an empty pipe, which would defeat the timeouts.
  // Zero bytes waiting means open but silent; a failed peek means the writers are gone and the
  // pipe is drained.
  if (!::PeekNamedPipe(output_, nullptr, 0, nullptr, &waiting, nullptr)) return false;
  if (waiting == 0) return true;
  std::string buffer(waiting, '\0');
  DWORD got = 0;
  if (!::ReadFile(output_, buffer.data(), waiting, &got, nullptr)) return false;
  received_.append(buffer.data(), got);
  return true;
}

std::string RunningProgram::receiveUntil(std::string_view text, std::chrono::milliseconds timeout) {
  bool open = true;
  waitUntil(
      [&] {
        open = open && receiveSome();
        // The text has to be the last thing received: output that runs on past it keeps the wait
        // going until the pipe ends or the time is up.
        return received_.ends_with(text) || !open;
      },
      timeout, std::chrono::milliseconds(5));
  return received_;
}

std::string RunningProgram::receiveToEnd(std::chrono::milliseconds timeout) {
  bool open = true;
  waitUntil(
      [&] {
        open = open && receiveSome();
        return !open;
      },
      timeout, std::chrono::milliseconds(5));
  return received_;
}

void RunningProgram::send(std::string_view bytes) {
  DWORD put = 0;
  ::WriteFile(input_, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
}

std::string RunningProgram::standardOutput() const {
  return capture_.readFile("stdout").value_or("");
}

std::string RunningProgram::standardError() const {
  return capture_.readFile("stderr").value_or("");
}

CallerConnection::CallerConnection(int port) {
  static Winsock winsock;
  const SOCKET caller = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (caller == INVALID_SOCKET) fail("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<u_short>(port));
  if (::connect(caller, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::closesocket(caller);
    fail("connect");
  }
  socket_ = caller;
}

CallerConnection::~CallerConnection() {
  ::closesocket(static_cast<SOCKET>(socket_));
}

bool CallerConnection::receiveSome(std::chrono::milliseconds timeout) {
  const SOCKET caller = static_cast<SOCKET>(socket_);
  fd_set ready;
  FD_ZERO(&ready);
  FD_SET(caller, &ready);
  // The whole wait goes into the microseconds field, so the timeout must stay below one second; 20
  // ms becomes 20000.
  timeval wait{0, static_cast<long>(timeout.count() * 1000)};
  if (::select(0, &ready, nullptr, nullptr, &wait) <= 0) return true;
  char buffer[4096];
  // Zero is an orderly close by the board and a negative result a broken connection; both end the
  // receiving.
  const int got = ::recv(caller, buffer, sizeof buffer, 0);
  if (got <= 0) return false;
  received_.append(buffer, static_cast<std::size_t>(got));
  return true;
}

std::string CallerConnection::receiveUntil(std::string_view text,
                                           std::chrono::milliseconds timeout) {
  waitUntil(
      [&] {
        // select already waits up to 20 ms, so waitUntil adds no pause of its own. open_ is a
        // member so that a later call remembers the end.
        open_ = open_ && receiveSome(std::chrono::milliseconds(20));
        return received_.ends_with(text) || !open_;
      },
      timeout, std::chrono::milliseconds(0));
  return received_;
}

std::string CallerConnection::receiveToEnd(std::chrono::milliseconds timeout) {
  waitUntil(
      [&] {
        open_ = open_ && receiveSome(std::chrono::milliseconds(20));
        return !open_;
      },
      timeout, std::chrono::milliseconds(0));
  return received_;
}

void CallerConnection::send(std::string_view bytes) {
  ::send(static_cast<SOCKET>(socket_), bytes.data(), static_cast<int>(bytes.size()), 0);
}

void CallerConnection::hangUp() {
  ::shutdown(static_cast<SOCKET>(socket_), SD_BOTH);
  ::closesocket(static_cast<SOCKET>(socket_));
  // The destructor closes socket_ again, and by then the old number could belong to another
  // socket.
  socket_ = static_cast<unsigned long long>(INVALID_SOCKET);
  open_ = false;
}

std::optional<int> boardPort(const std::string& portFile, std::chrono::milliseconds timeout) {
  std::optional<int> port;
  waitUntil(
      [&] {
        std::ifstream in{std::filesystem::path(portFile)};
        std::string line;
        // A file that is missing or still empty keeps the wait going. A first line that does not
        // start with a digit ends it at once without a port.
        if (!std::getline(in, line)) return false;
        if (!line.empty() && line[0] >= '0' && line[0] <= '9') port = std::stoi(line);
        return true;
      },
      timeout);
  return port;
}

}  // namespace tolvy::testing
