/*
 * Turns text between the launcher's UTF-8 and the UTF-16 that Windows calls take, and puts Windows
 * error codes into words. The command line and the environment block are cut up as UTF-16 and come
 * out as UTF-8 strings; environmentBlock goes the other way. systemFailure joins reasonOf and
 * isMissing into one failure value for a refused call. Nothing here keeps state between calls.
 */
#include "host/win32/door/door_text.h"

#include "text/ascii_case.h"

namespace tolvy::host {

std::wstring wideFromUtf8(std::string_view bytes) {
  // Windows refuses a size of 0, so empty input returns first. After that one call measures and a
  // second fills: "é" is 2 bytes in and gives length 1. The size is passed outright, so no closing
  // NUL is needed or counted.
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, nullptr, 0);
  std::wstring text(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, text.data(), length);
  return text;
}

std::string utf8FromWide(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, bytes.data(), length, nullptr, nullptr);
  return bytes;
}

std::vector<std::string> doorArgumentsOf(std::wstring_view commandLine) {
  // The program's name ends at the first blank or tab outside quotes, as Windows reads it.
  std::size_t at = 0;
  for (bool quoted = false; at < commandLine.size(); ++at) {
    const wchar_t c = commandLine[at];
    if (c == L'"') quoted = !quoted;
    if (!quoted && (c == L' ' || c == L'\t')) break;
  }
  std::vector<std::string> arguments;
  std::wstring argument;
  // Tells an empty argument from none at all: `a "" b` gives three arguments, the middle one
  // empty, while two blanks in a row give nothing between them.
  bool started = false;
  bool quoted = false;
  for (; at < commandLine.size(); ++at) {
    const wchar_t c = commandLine[at];
    if (c == L'"') {
      quoted = !quoted;
      started = true;
    } else if (!quoted && (c == L' ' || c == L'\t')) {
      if (started) arguments.push_back(utf8FromWide(argument));
      argument.clear();
      started = false;
    } else {
      argument += c;
      started = true;
    }
  }
  // The last argument has no blank after it to end it; one whose quote was left open runs to here
  // too.
  if (started) arguments.push_back(utf8FromWide(argument));
  return arguments;
}

std::vector<std::string> doorEnvironmentOf(const wchar_t* block) {
  std::vector<std::string> entries;
  for (const wchar_t* entry = block; entry != nullptr && *entry != L'\0';) {
    const std::wstring_view text(entry);
    std::string bytes = utf8FromWide(text);
    // A name may begin with "=" (Windows keeps each drive's directory so); the first "="
    // after that ends it.
    const std::size_t end = std::min(bytes.find('=', 1), bytes.size());
    // "=c:=C:\bbs" has its ending "=" at 3, so only "=c:" is raised and the value keeps its case;
    // an entry with no such "=" is raised whole.
    for (std::size_t i = 0; i < end; ++i) bytes[i] = text::upperAscii(bytes[i]);
    entries.push_back(std::move(bytes));
    entry += text.size() + 1;
  }
  return entries;
}

std::wstring environmentBlock(const std::vector<std::string>& entries) {
  std::wstring block;
  for (const std::string& entry : entries) {
    block += wideFromUtf8(entry);
    block += L'\0';
  }
  // The block ends in two NULs. With entries, the last one's own NUL is the first of the two; with
  // none it has to be added. An empty entry would end the block early.
  if (entries.empty()) block += L'\0';
  block += L'\0';
  return block;
}

bool isRootedPath(std::string_view path) {
  if (path.starts_with('\\') || path.starts_with('/')) return true;
  // Case is levelled first, so "c:x" passes as "C:X" does, while "1:x" and a lone "c" fail.
  const char drive = text::upperAscii(path.empty() ? '\0' : path[0]);
  return path.size() >= 2 && path[1] == ':' && drive >= 'A' && drive <= 'Z';
}

std::string reasonOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return "No such file or directory";
    case ERROR_ACCESS_DENIED:
      return "Permission denied";
    case ERROR_SHARING_VIOLATION:
      return "Sharing violation";
    case ERROR_LOCK_VIOLATION:
      return "Lock violation";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return "Out of memory";
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
      return "No space left on device";
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return "File exists";
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      return "Invalid file name";
    case ERROR_FILENAME_EXCED_RANGE:
      return "File name too long";
    case ERROR_DIRECTORY:
      return "Not a directory";
    case ERROR_INVALID_HANDLE:
      return "Invalid handle";
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return "Broken pipe";
    case ERROR_WRITE_PROTECT:
      return "Write-protected";
    case ERROR_NOT_READY:
      return "Device not ready";
    case ERROR_BAD_EXE_FORMAT:
      return "Not a Windows program";
    case WAIT_TIMEOUT:
      return "Timed out";
    default:
      return "Windows error " + std::to_string(error);
  }
}

bool isMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

DoorFailure systemFailure(std::string_view path, DWORD error) {
  return DoorFailure{.refusal = isMissing(error) ? Refusal::missing : Refusal::system,
                     .path = std::string(path),
                     .reason = reasonOf(error)};
}

}  // namespace tolvy::host
