#include "host/win32/door/tool_process.h"

#include <windows.h>

#include <chrono>
#include <memory>

#include "host/win32/door/door_text.h"
#include "host/win32/door/owned_handle.h"
#include "host/win32/door/tolvy_process.h"
#include "host/win32/door/wait_time.h"

namespace tolvy::host {
namespace {

// What is kept of the program's standard error; a pipe this large never makes it wait.
constexpr DWORD kErrorPipe = 64 * 1024;
constexpr std::size_t kLongestErrorOutput = 4096;

std::wstring quoted(std::wstring_view argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
    return std::wstring(argument);
  }
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote escaped.
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  out += L'"';
  return out;
}

OwnedHandle inheritableNull(DWORD access) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return OwnedHandle(::CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                   OPEN_EXISTING, 0, nullptr));
}

}  // namespace

std::string programBesideLauncher(std::wstring_view name) {
  std::wstring self(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    if (length == 0) return utf8FromWide(name);
    if (length < self.size()) {
      self.resize(length);
      break;
    }
    self.resize(self.size() * 2);
  }
  const std::wstring beside = self.substr(0, self.find_last_of(L"\\/") + 1) + std::wstring(name);
  const DWORD attributes = ::GetFileAttributesW(beside.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return utf8FromWide(beside);
  }
  return utf8FromWide(name);
}

std::wstring quotedCommandLine(std::wstring_view program,
                               const std::vector<std::string>& arguments) {
  std::wstring line = quoted(program);
  for (const std::string& argument : arguments) line += L" " + quoted(wideFromUtf8(argument));
  return line;
}

namespace {

// The tool's end within its time, or its end by the launcher at the time's end; what it said
// on its standard error either way.
ToolEnd waitForTool(HANDLE process, HANDLE errorRead, std::chrono::milliseconds timeLimit) {
  ToolEnd end;
  const auto deadline = std::chrono::steady_clock::now() + timeLimit;
  if (::WaitForSingleObject(process, millisecondsUntil(deadline)) != WAIT_OBJECT_0) {
    ::TerminateProcess(process, 1);
    ::WaitForSingleObject(process, INFINITE);
    end.timedOut = true;
  }
  DWORD code = 0;
  ::GetExitCodeProcess(process, &code);
  end.exitStatus = static_cast<int>(code);
  end.errorOutput = readWhatPipeHolds(errorRead, kLongestErrorOutput);
  return end;
}

}  // namespace

DoorResult<ToolEnd> runToolProcess(const ToolStart& start) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (!::CreatePipe(&read, &write, &inherit, kErrorPipe)) {
    return systemFailure(start.program, ::GetLastError());
  }
  const OwnedHandle errorRead(read);
  OwnedHandle errorWrite(write);
  ::SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  const OwnedHandle input = inheritableNull(GENERIC_READ);
  const OwnedHandle output = inheritableNull(GENERIC_WRITE);

  // Only these three are inherited: the caller's socket and the log stay the launcher's.
  HANDLE handles[] = {input.get(), output.get(), errorWrite.get()};
  SIZE_T size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  const std::unique_ptr<char[]> storage = std::make_unique<char[]>(size);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.get());
  if (!input || !output || !::InitializeProcThreadAttributeList(list, 1, 0, &size)) {
    return systemFailure(start.program, ::GetLastError());
  }
  const bool listed = ::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                                  handles, sizeof handles, nullptr, nullptr);
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = input.get();
  startup.StartupInfo.hStdOutput = output.get();
  startup.StartupInfo.hStdError = errorWrite.get();
  startup.lpAttributeList = list;
  const std::wstring program = wideFromUtf8(start.program);
  std::wstring commandLine = quotedCommandLine(program, start.arguments);
  const bool searchPath = start.program.find_first_of("\\/:") == std::string::npos;
  // On the launcher's console, where it has one, so that its closing ends this too; a group
  // of its own, so that Ctrl-C, which ends no step of the run, does not. A launcher without
  // a console opens none for it.
  const DWORD flags = CREATE_NEW_PROCESS_GROUP | (listed ? EXTENDED_STARTUPINFO_PRESENT : 0) |
                      (::GetConsoleCP() != 0 ? 0 : DETACHED_PROCESS);
  PROCESS_INFORMATION started{};
  const BOOL made = listed && ::CreateProcessW(searchPath ? nullptr : program.c_str(),
                                               commandLine.data(), nullptr, nullptr, TRUE, flags,
                                               nullptr, nullptr, &startup.StartupInfo, &started);
  const DWORD startError = ::GetLastError();
  ::DeleteProcThreadAttributeList(list);
  if (!made) return systemFailure(start.program, startError);
  ::CloseHandle(started.hThread);
  const OwnedHandle process(started.hProcess);
  errorWrite.reset();

  return waitForTool(process.get(), errorRead.get(), start.timeLimit);
}

}  // namespace tolvy::host
