#include "host/win32/door/board_files.h"

#include "host/win32/door/door_text.h"

namespace tolvy::host {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

DoorFailure refused(Refusal refusal, std::string_view path) {
  return DoorFailure{.refusal = refusal, .path = std::string(path), .reason = ""};
}

// A directory opens only with backup semantics, so that it can be told apart from a file
// rather than refused as "access denied".
DoorResult<OwnedHandle> openExisting(std::string_view path, DWORD access, DWORD flags) {
  OwnedHandle handle(::CreateFileW(wideFromUtf8(path).c_str(), access, kShareAll, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr));
  if (!handle) return systemFailure(path, ::GetLastError());
  return handle;
}

// A disk file that is no directory; anything else (a pipe, a console, a device, a
// directory) is no board file.
DoorStatus checkDiskFile(HANDLE handle, std::string_view path, bool refuseLinks) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (::GetFileType(handle) != FILE_TYPE_DISK ||
      !::GetFileInformationByHandle(handle, &information)) {
    return refused(Refusal::notRegular, path);
  }
  if (refuseLinks && (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return refused(Refusal::throughLink, path);
  }
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return refused(Refusal::notRegular, path);
  }
  return std::nullopt;
}

}  // namespace

std::size_t lengthAfterDrive(std::string_view path) {
  const std::wstring wide = wideFromUtf8(path);
  std::wstring full(::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr), L'\0');
  const DWORD written =
      ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (written == 0 || written >= full.size()) return wide.size();
  full.resize(written);
  // A root keeps its backslash, as tolvy names it; another directory is named without one.
  while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
  const bool drive = full.size() >= 2 && full[1] == L':';
  return full.size() - (drive ? 2 : 0);
}

bool writeAll(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD put = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
    if (!::WriteFile(handle, bytes.data(), wanted, &put, nullptr) || put == 0) return false;
    bytes.remove_prefix(put);
  }
  return true;
}

DoorResult<BoardFile> readBoardFile(std::string_view path, const BoardFileChecks& checks) {
  // With the checks for links, a link is opened as itself, so that it shows.
  DoorResult<OwnedHandle> opened =
      openExisting(path, GENERIC_READ, checks.refuseLinks ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  if (!opened.ok()) return opened.failure();
  const HANDLE handle = opened.value().get();
  if (DoorStatus wrong = checkDiskFile(handle, path, checks.refuseLinks)) return *wrong;
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(handle, &size)) return systemFailure(path, ::GetLastError());
  if (static_cast<unsigned long long>(size.QuadPart) > checks.largest) {
    return refused(Refusal::tooLarge, path);
  }
  // A file that grows meanwhile is read to the bound and no further.
  std::string bytes(checks.largest + 1, '\0');
  std::size_t have = 0;
  while (have < bytes.size()) {
    DWORD got = 0;
    const DWORD wanted = static_cast<DWORD>(bytes.size() - have);
    if (!::ReadFile(handle, bytes.data() + have, wanted, &got, nullptr)) {
      return systemFailure(path, ::GetLastError());
    }
    if (got == 0) break;
    have += got;
  }
  if (have > checks.largest) return refused(Refusal::tooLarge, path);
  bytes.resize(have);
  return BoardFile{std::move(bytes), std::string(path)};
}

DoorStatus checkRegularFile(std::string_view path) {
  DoorResult<OwnedHandle> opened = openExisting(path, 0, 0);
  if (!opened.ok()) return opened.failure();
  return checkDiskFile(opened.value().get(), path, false);
}

DoorResult<std::vector<std::string>> directoryEntries(std::string_view directory) {
  std::wstring pattern = wideFromUtf8(directory);
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return systemFailure(directory, ::GetLastError());
  std::vector<std::string> names;
  do {
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(utf8FromWide(name));
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return names;
}

// Windows keeps who may write a directory in its access list, which a board's own set-up
// grants; the launcher reads no access list, so it warns of none.
DoorResult<DirectoryFacts> ledgerDirectory(std::string_view path) {
  if (const std::size_t length = lengthAfterDrive(path); length > kLongestLedgerDirectory) {
    return DoorFailure{.refusal = Refusal::system,
                       .path = std::string(path),
                       .reason = std::to_string(length) +
                                 " characters after the drive, where tolvy's names allow " +
                                 std::to_string(kLongestLedgerDirectory) + ": use a shorter path"};
  }
  const DWORD attributes = ::GetFileAttributesW(wideFromUtf8(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return systemFailure(path, ::GetLastError());
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return systemFailure(path, ERROR_DIRECTORY);
  return DirectoryFacts{};
}

DoorResult<OwnedHandle> openLogFile(std::string_view path) {
  // A link is opened as itself, so that it shows and is never written through.
  OwnedHandle log(::CreateFileW(wideFromUtf8(path).c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                                kShareAll, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!log) return systemFailure(path, ::GetLastError());
  BY_HANDLE_FILE_INFORMATION information{};
  if (::GetFileType(log.get()) != FILE_TYPE_DISK ||
      !::GetFileInformationByHandle(log.get(), &information)) {
    return refused(Refusal::notRegular, path);
  }
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return refused(Refusal::throughLink, path);
  }
  return log;
}

}  // namespace tolvy::host
