/*
 * Gives the ledger program its Windows services: running a command and waiting for its exit
 * status, replacing a file in one step, and reading its own arguments. Text arrives in the OEM
 * code page and is widened before each Win32 call, while failures go back as DOS errors. The
 * methods keep no state between calls, so they may be called in any order.
 */
#include "host/ledger_host.h"

// clang-format off
#include <windows.h>
#include <shellapi.h>  // after windows.h, which it needs
// clang-format on

#include <algorithm>
#include <string>

#include "host/win32/win32_errors.h"
#include "host/win32/win32_text.h"

namespace tolvy::host {
namespace {

// One argument as the C run time's parser of a command line reads it back: quoted when it
// holds a blank, a tab or a quote or is empty, a quote escaped, and the backslashes before a
// quote, or before the closing quote, doubled.
void appendQuoted(std::wstring& line, std::wstring_view argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring_view::npos) {
    line += argument;
    return;
  }
  line += L'"';
  // Backslashes are held back and counted, since how many to write depends on the character that
  // ends their run.
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Twice the run stands for the backslashes themselves and one more escapes the quote: a\"b is
    // written with three backslashes before its quote.
    if (c == L'"') backslashes = backslashes * 2 + 1;
    line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

class Win32LedgerHost final : public LedgerHost {
 public:
  DosResult<int> runCommand(const std::vector<std::string>& arguments) override {
    if (arguments.empty()) return DosError::fileNotFound;
    std::wstring line;
    for (const std::string& argument : arguments) {
      // An empty argument is written as two quotes, so the line is empty only before the first
      // argument.
      if (!line.empty()) line += L' ';
      appendQuoted(line, wideFromOem(argument));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it gets the string's own buffer. With no
    // program name given apart, Windows takes the first word of the line and searches for it. TRUE
    // lets the program inherit the handles marked for it.
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                          &startup, &process)) {
      return dosErrorFromWin32(::GetLastError(), HostCall::start);
    }
    ::CloseHandle(process.hThread);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    const BOOL got = ::GetExitCodeProcess(process.hProcess, &status);
    ::CloseHandle(process.hProcess);
    if (!got) return DosError::generalFailure;
    // Exit codes above 0x7FFFFFFF come out negative: 0xC0000005 gives -1073741819.
    return static_cast<int>(status);
  }

  // The bytes go to a work file that is then moved over the target, so a failed write leaves the
  // old file as it was.
  DosError replaceFileWhole(std::string_view path, std::string_view bytes) override {
    const std::wstring target = wideFromOem(path);
    // The work file lies in the target's own directory, so the move stays on one volume; the
    // process id keeps two runs from sharing a name.
    const std::wstring work = target + L".tolvy-" + std::to_wstring(::GetCurrentProcessId());
    const HANDLE file = ::CreateFileW(work.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return dosErrorFromWin32(::GetLastError(), HostCall::create);
    DWORD error = ERROR_SUCCESS;
    while (!bytes.empty() && error == ERROR_SUCCESS) {
      DWORD written = 0;
      // At most 1 MiB goes into one write, which keeps the count within a DWORD; 2.5 MiB takes
      // three.
      const DWORD count = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 20));
      if (!::WriteFile(file, bytes.data(), count, &written, nullptr) || written == 0) {
        error = ::GetLastError();
        // A write that takes nothing may leave no error code; without one the loop would go round
        // forever.
        if (error == ERROR_SUCCESS) error = ERROR_WRITE_FAULT;
      }
      bytes.remove_prefix(written);
    }
    // The data is flushed before the move, so that the new name does not reach the disk ahead of
    // its contents.
    if (error == ERROR_SUCCESS && !::FlushFileBuffers(file)) error = ::GetLastError();
    ::CloseHandle(file);
    if (error == ERROR_SUCCESS &&
        !::MoveFileExW(work.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      error = ::GetLastError();
    }
    if (error == ERROR_SUCCESS) return DosError::none;
    ::DeleteFileW(work.c_str());
    // The code was saved before DeleteFileW could change the last error. It is translated as a
    // rename because, for a write, a full disk translates to none, which would read as success
    // here.
    return dosErrorFromWin32(error, HostCall::rename);
  }

  // A new file takes its access from the directory it is made in, as the ledger did.
  DosError copyModeAndOwner(std::string_view, std::string_view) override { return DosError::none; }
};

}  // namespace

std::unique_ptr<LedgerHost> makeNativeLedgerHost() {
  return std::make_unique<Win32LedgerHost>();
}

std::vector<std::string> nativeLedgerArguments(int, const char* const*) {
  int count = 0;
  wchar_t** const words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  // Word 0 is the program's name and is skipped. If the split fails, words is null and the list
  // stays empty.
  for (int i = 1; words != nullptr && i < count; ++i) arguments.push_back(oemFromWide(words[i]));
  if (words != nullptr) ::LocalFree(words);
  return arguments;
}

}  // namespace tolvy::host
