#include "host/win32/win32_system.h"

#include <windows.h>

#include <cstdint>

#include "host/outcome_channel.h"
#include "host/win32/console_events.h"
#include "host/win32/win32_console.h"
#include "host/win32/win32_errors.h"
#include "host/win32/win32_text.h"
#include "text/ascii_case.h"

namespace tolvy::host {
namespace {

// How Windows ends a process on a console event it leaves to its own handler.
constexpr UINT kEndedByConsoleEvent = 0xC000013A;

// Windows calls the handler on a thread of its own, so the rule lives beside it.
ConsoleEventRule eventRule;

BOOL WINAPI onConsoleEvent(DWORD type) {
  const ConsoleEvent event = type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT
                                 ? ConsoleEvent::interrupt
                                 : ConsoleEvent::close;
  switch (eventRule.onEvent(event)) {
    case EventOutcome::ignored:
      return TRUE;
    case EventOutcome::held:
      // The program's thread ends the process once the swap is over; until then Windows
      // must not, so this thread does not return.
      if (event == ConsoleEvent::close) {
        for (;;) ::Sleep(INFINITE);
      }
      return TRUE;
    case EventOutcome::endsRun:
      break;
  }
  giveConsoleBack();
  return FALSE;  // Windows' own handler ends the process
}

// The standard handles go to the interpreter as they are, redirected or not.
void letChildrenInherit(DWORD which) {
  HANDLE handle = ::GetStdHandle(which);
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
    ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }
}

// The handle a launcher named in TOLVY_OUTCOME_FD for the run's outcome, as a number, or none.
// Never a standard handle, which the interpreter must inherit; the interpreter has no business
// with this one.
HANDLE outcomeHandle() {
  wchar_t value[32];
  const std::wstring name(kOutcomeVariable.begin(), kOutcomeVariable.end());
  const DWORD length = ::GetEnvironmentVariableW(name.c_str(), value, 32);
  if (length == 0 || length >= 32) return nullptr;
  std::uintptr_t number = 0;
  for (DWORD i = 0; i < length; ++i) {
    if (value[i] < L'0' || value[i] > L'9' || number > UINTPTR_MAX / 10 - 9) return nullptr;
    number = number * 10 + static_cast<std::uintptr_t>(value[i] - L'0');
  }
  // NOLINTNEXTLINE(performance-no-int-to-ptr): a handle is its number
  HANDLE handle = reinterpret_cast<HANDLE>(number);
  for (const DWORD standard : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    if (handle == ::GetStdHandle(standard)) return nullptr;
  }
  DWORD flags = 0;
  if (handle == nullptr || !::GetHandleInformation(handle, &flags)) return nullptr;
  ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 0);
  return handle;
}

}  // namespace

Win32System::Win32System() : outcome_(outcomeHandle()) {
  ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

Win32System::~Win32System() {
  ::SetConsoleCtrlHandler(onConsoleEvent, FALSE);
}

std::vector<std::string> dosEnvironment(const wchar_t* block) {
  std::vector<std::string> entries;
  for (const wchar_t* entry = block; entry != nullptr && *entry != L'\0';) {
    const std::wstring_view text(entry);
    std::string bytes = oemFromWide(text);
    // A name may begin with "=" (Windows keeps each drive's directory so); the first "="
    // after that ends it.
    const std::size_t end = bytes.find('=', 1);
    for (std::size_t i = 0; i < std::min(end, bytes.size()); ++i)
      bytes[i] = text::upperAscii(bytes[i]);
    entries.push_back(std::move(bytes));
    entry += text.size() + 1;
  }
  return entries;
}

std::string commandTailOf(std::wstring_view commandLine) {
  // The program's name ends at the first blank or tab outside quotes, as the C runtime reads it.
  std::size_t at = 0;
  bool quoted = false;
  for (; at < commandLine.size(); ++at) {
    const wchar_t c = commandLine[at];
    if (c == L'"') quoted = !quoted;
    if (!quoted && (c == L' ' || c == L'\t')) break;
  }
  std::wstring_view tail = commandLine.substr(at);
  tail = tail.substr(0, tail.find(L'\r'));
  return oemFromWide(tail);
}

std::wstring programCommandLine(std::wstring_view program,
                                const std::vector<std::wstring>& arguments) {
  std::wstring line;
  if (program.find_first_of(L" \t") != std::wstring_view::npos) {
    line = L"\"" + std::wstring(program) + L"\"";
  } else {
    line = program;
  }
  for (const std::wstring& argument : arguments) line += L" " + argument;
  return line;
}

const std::vector<std::string>& Win32System::environment() {
  if (!environment_) {
    wchar_t* block = ::GetEnvironmentStringsW();
    environment_ = dosEnvironment(block);
    if (block != nullptr) ::FreeEnvironmentStringsW(block);
  }
  return *environment_;
}

DosError Win32System::runProgram(std::string_view path, const std::vector<std::string>& arguments) {
  const std::wstring program = wideFromOem(path);
  std::vector<std::wstring> wideArguments;
  wideArguments.reserve(arguments.size());
  for (const std::string& argument : arguments) wideArguments.push_back(wideFromOem(argument));
  std::wstring commandLine = programCommandLine(program, wideArguments);

  letChildrenInherit(STD_INPUT_HANDLE);
  letChildrenInherit(STD_OUTPUT_HANDLE);
  letChildrenInherit(STD_ERROR_HANDLE);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  // The interpreter shares the program's console; a program started without one (by a
  // service) must not have a console window open for the interpreter.
  const DWORD flags = ::GetConsoleCP() != 0 ? 0 : CREATE_NO_WINDOW;
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags, nullptr,
                        nullptr, &startup, &started)) {
    return dosErrorFromWin32(::GetLastError(), HostCall::start);
  }
  ::CloseHandle(started.hThread);
  ::WaitForSingleObject(started.hProcess, INFINITE);
  ::CloseHandle(started.hProcess);
  return DosError::none;
}

void Win32System::setBreakCheckingOff(bool off) {
  eventRule.setBreakCheckingOff(off);
}

void Win32System::holdEndSignals(bool hold) {
  if (hold) {
    eventRule.hold();
    return;
  }
  if (eventRule.release()) {
    giveConsoleBack();
    ::ExitProcess(kEndedByConsoleEvent);
  }
}

void Win32System::reportOutcome(std::string_view line) {
  if (outcome_ == nullptr) return;
  std::string bytes(line);
  bytes += '\n';
  for (std::size_t done = 0; done < bytes.size();) {
    DWORD put = 0;
    const DWORD wanted = static_cast<DWORD>(bytes.size() - done);
    if (!::WriteFile(outcome_, bytes.data() + done, wanted, &put, nullptr) || put == 0) return;
    done += put;
  }
}

}  // namespace tolvy::host
