/*
 * Runs a program as a child process whose standard handles lead to files in a temporary directory,
 * then collects its exit code and what it wrote. runBinary opens inheritable handles, starts the
 * child and closes its own copies under childStartLock, and only then waits and reads the files
 * back. Failures of the system calls it checks are thrown with the Windows error number.
 * currentEnvironmentWithout turns this process's environment into a list of entries with the named
 * variables left out.
 */
#include "tests/support/binary_run.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>

#include "tests/support/windows_process.h"

namespace tolvy::testing {
namespace {

// The first call, given no buffer, returns the size, and the second fills the string. The length
// is passed explicitly, so no terminator is counted; a length of zero would be an error, hence the
// early return.
std::string narrow(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  std::string result(static_cast<std::size_t>(::WideCharToMultiByte(CP_ACP, 0, text.data(), size,
                                                                    nullptr, 0, nullptr, nullptr)),
                     '\0');
  ::WideCharToMultiByte(CP_ACP, 0, text.data(), size, result.data(),
                        static_cast<int>(result.size()), nullptr, nullptr);
  return result;
}

// Reads the thread's last error, so it must be reached before another API call replaces that
// value.
[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": error " + std::to_string(::GetLastError()));
}

// Closes its handle when it goes out of scope. Null and INVALID_HANDLE_VALUE both count as no
// handle, and copying is barred because two owners would close the same handle twice.
class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE handle = nullptr) : handle_(handle) {}
  ~OwnedHandle() {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

std::string upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    // Changes ASCII letters only: 'a' (97) becomes 'A' (65).
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return result;
}

}  // namespace

TempDirectory::TempDirectory() {
  static std::atomic<unsigned> made{0};
  wchar_t base[MAX_PATH + 1];
  if (::GetTempPathW(MAX_PATH + 1, base) == 0) fail("GetTempPathW");
  for (;;) {
    // The process id keeps parallel test processes apart and the counter keeps directories within
    // one process apart. If process 412 finds tolvy-412-0 left on the disk, the loop goes on to
    // tolvy-412-1; any other error ends it.
    const std::wstring candidate = std::wstring(base) + L"tolvy-" +
                                   std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                   std::to_wstring(made++);
    if (::CreateDirectoryW(candidate.c_str(), nullptr)) {
      path_ = narrow(candidate);
      return;
    }
    if (::GetLastError() != ERROR_ALREADY_EXISTS) fail("CreateDirectoryW");
  }
}

std::string TempDirectory::pathOf(std::string_view name) const {
  return path_ + "\\" + std::string(name);
}

// The arguments go onto the command line as they stand, one blank between them: the program
// reads the line as typed, quotes and all.
RunResult runBinary(const std::string& program, const std::string& directory,
                    const RunOptions& options) {
  const TempDirectory capture;
  if (options.standardInput) capture.writeFile("stdin", *options.standardInput);

  wchar_t found[MAX_PATH];
  if (::GetFullPathNameW(wideText(program).c_str(), MAX_PATH, found, nullptr) == 0) {
    fail("GetFullPathNameW");
  }
  const std::wstring programPath = found;
  // The quotes keep a program path with blanks in one piece as the first argument.
  std::wstring commandLine = L"\"" + programPath + L"\"";
  for (const std::string& argument : options.arguments) commandLine += L" " + wideText(argument);
  PROCESS_INFORMATION child{};
  {
    // CreateProcessW hands the child every inheritable handle of this process, so the lock must
    // cover their whole life. The handles are declared after the lock and therefore close before
    // it is released.
    const std::lock_guard<std::mutex> starting(childStartLock());
    const OwnedHandle outcome(options.askOutcome ? inheritableFile(capture.pathOf("outcome"),
                                                                   GENERIC_WRITE, CREATE_ALWAYS)
                                                 : nullptr);
    std::vector<std::string> entries = options.environment;
    if (options.askOutcome) {
      // An inherited handle has the same value in the child, so the number alone is enough: handle
      // 0x1A4 is passed as TOLVY_OUTCOME_FD=420.
      entries.push_back("TOLVY_OUTCOME_FD=" +
                        std::to_string(reinterpret_cast<std::uintptr_t>(outcome.get())));
    }
    std::wstring environment = environmentBlock(entries);
    // Without given input the child reads from NUL, which reports end of file at once.
    const OwnedHandle input(
        options.standardInput
            ? inheritableFile(capture.pathOf("stdin"), GENERIC_READ, OPEN_EXISTING)
            : inheritableFile("NUL", GENERIC_READ, OPEN_EXISTING));
    HANDLE outputHandle = nullptr;
    switch (options.output) {
      case OutputTarget::file:
        outputHandle = inheritableFile(capture.pathOf("stdout"), GENERIC_WRITE, CREATE_ALWAYS);
        break;
      case OutputTarget::nullDevice:
        outputHandle = inheritableFile("NUL", GENERIC_WRITE, OPEN_EXISTING);
        break;
      // Both ends are made inheritable, so the reader has to be closed before the child starts. An
      // inherited copy would keep the pipe alive, and writes would succeed until its buffer
      // filled.
      case OutputTarget::closedPipe: {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE reader = nullptr;
        if (!::CreatePipe(&reader, &outputHandle, &inherit, 0)) fail("CreatePipe");
        ::CloseHandle(reader);  // no reader from the start
        break;
      }
    }
    // The raw handle has no owner until here, so nothing that can throw belongs between its
    // creation and this line.
    const OwnedHandle output(outputHandle);
    const OwnedHandle error(
        inheritableFile(capture.pathOf("stderr"), GENERIC_WRITE, CREATE_ALWAYS));

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.get();
    startup.hStdOutput = output.get();
    startup.hStdError = error.get();
    // No console of its own, as a door started by a service has none.
    if (!::CreateProcessW(programPath.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                          CREATE_UNICODE_ENVIRONMENT | DETACHED_PROCESS, environment.data(),
                          wideText(directory).c_str(), &startup, &child)) {
      fail("cannot start " + program);
    }
  }
  const OwnedHandle process(child.hProcess);
  const OwnedHandle thread(child.hThread);

  RunResult result;
  const DWORD waited =
      ::WaitForSingleObject(process.get(), static_cast<DWORD>(options.timeout.count()));
  // TerminateProcess only begins the end of the child; the second wait makes sure it is gone
  // before its files are read.
  if (waited == WAIT_TIMEOUT) {
    ::TerminateProcess(process.get(), 1);
    ::WaitForSingleObject(process.get(), INFINITE);
    result.timedOut = true;
  } else {
    DWORD code = 0;
    ::GetExitCodeProcess(process.get(), &code);
    result.exitCode = static_cast<int>(code);
  }
  // No stdout file exists when the output went to NUL or a pipe, and no outcome file when none was
  // asked for; both then read as empty.
  result.standardOutput = capture.readFile("stdout").value_or("");
  result.standardError = capture.readFile("stderr").value_or("");
  result.outcome = capture.readFile("outcome").value_or("");
  return result;
}

// Windows spells a variable's name as it likes ("ComSpec"); any case names it.
std::vector<std::string> currentEnvironmentWithout(const std::vector<std::string>& names) {
  std::vector<std::string> entries;
  wchar_t* block = ::GetEnvironmentStringsW();
  // The block is a row of zero-terminated strings closed by an empty one, so each step skips a
  // string and its terminator.
  for (const wchar_t* entry = block; entry != nullptr && *entry != L'\0';
       entry += std::wcslen(entry) + 1) {
    const std::string text = narrow(entry);
    // The search starts at index 1 because Windows keeps entries such as "=C:=C:\BBS", whose name
    // begins with the equals sign; that one yields "=C:".
    const std::string name = upper(text.substr(0, text.find('=', 1)));
    const bool dropped = std::any_of(names.begin(), names.end(),
                                     [&](const std::string& n) { return upper(n) == name; });
    if (!dropped) entries.push_back(text);
  }
  if (block != nullptr) ::FreeEnvironmentStringsW(block);
  return entries;
}

}  // namespace tolvy::testing
