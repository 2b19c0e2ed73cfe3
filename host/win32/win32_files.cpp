#include "host/win32/win32_files.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "host/win32/win32_errors.h"
#include "host/win32/win32_text.h"
#include "text/dos_name.h"

namespace tolvy::host {
namespace {

// A reader lets others read and write, as a DOS program in compatibility mode would; a
// writer lets others only read.
constexpr DWORD kShareForReading = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD kShareForWriting = FILE_SHARE_READ;

DosError lastWin32Error(HostCall call) {
  return dosErrorFromWin32(::GetLastError(), call);
}

std::wstring currentDirectoryPath() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = ::GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0) return {};
    if (length < buffer.size()) return std::wstring(buffer.data(), length);
    buffer.resize(length);
  }
}

// Whether an entry is a disk file: a listing does not tell one from a device or a pipe that has
// a name; a handle does.
DosResult<bool> isDiskFile(const std::wstring& path) {
  HANDLE entry =
      ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (entry == INVALID_HANDLE_VALUE) return lastWin32Error(HostCall::open);
  const bool diskFile = ::GetFileType(entry) == FILE_TYPE_DISK;
  ::CloseHandle(entry);
  return diskFile;
}

}  // namespace

Win32Files::~Win32Files() {
  unlockDirectory();
  for (const auto& [handle, open] : handles_) ::CloseHandle(open.handle);
}

Win32Files::OpenHandle* Win32Files::find(Handle handle) {
  const auto found = handles_.find(handle);
  return found == handles_.end() ? nullptr : &found->second;
}

DosResult<Win32Path> Win32Files::resolve(std::string_view fullPath, Through through) {
  DosResult<Win32Path> resolved =
      resolveWin32Path(fullPath, workingDirectoryOf(currentDirectoryPath()));
  if (!resolved.ok()) return resolved.error;
  // The board's own files are never reached through a link planted in its directory; the
  // link itself may still be removed or renamed.
  if (through == Through::entry && resolved.value.inWorkingDirectory &&
      resolved.value.reparsePoint) {
    return DosError::accessDenied;
  }
  return resolved;
}

DosResult<Handle> Win32Files::openResolved(const Win32Path& path, Access access, bool create) {
  // A directory opens on no DOS.
  if (path.isDirectory) return DosError::accessDenied;
  HANDLE handle =
      ::CreateFileW(path.path().c_str(), access == Access::read ? GENERIC_READ : GENERIC_WRITE,
                    access == Access::read ? kShareForReading : kShareForWriting, nullptr,
                    create ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return lastWin32Error(create ? HostCall::create : HostCall::open);
  }
  const bool diskFile = ::GetFileType(handle) == FILE_TYPE_DISK;
  // Nothing but a disk file of the board directory's own is the program's to read or write.
  if (path.inWorkingDirectory && !diskFile) {
    ::CloseHandle(handle);
    return DosError::accessDenied;
  }
  const Handle number = nextHandle_++;
  handles_[number] = OpenHandle{.handle = handle, .diskFile = diskFile};
  return number;
}

DosResult<Handle> Win32Files::open(std::string_view fullPath, Access access) {
  const DosResult<Win32Path> resolved = resolve(fullPath, Through::entry);
  if (!resolved.ok()) return resolved.error;
  if (!resolved.value.exists) return DosError::fileNotFound;
  return openResolved(resolved.value, access, false);
}

DosResult<Handle> Win32Files::create(std::string_view fullPath) {
  const DosResult<Win32Path> resolved = resolve(fullPath, Through::entry);
  if (!resolved.ok()) return resolved.error;
  return openResolved(resolved.value, Access::write, true);
}

DosResult<std::size_t> Win32Files::read(Handle handle, std::span<char> buffer) {
  const OpenHandle* open = find(handle);
  if (open == nullptr) return DosError::invalidHandle;
  const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 0x10000));
  DWORD got = 0;
  if (!::ReadFile(open->handle, buffer.data(), wanted, &got, nullptr)) {
    // A pipe whose writer has gone is at its end.
    if (::GetLastError() == ERROR_BROKEN_PIPE) return std::size_t{0};
    return lastWin32Error(HostCall::read);
  }
  return static_cast<std::size_t>(got);
}

DosResult<std::size_t> Win32Files::write(Handle handle, std::span<const char> bytes) {
  OpenHandle* open = find(handle);
  if (open == nullptr) return DosError::invalidHandle;
  open->written = true;
  if (bytes.empty()) {
    if (open->diskFile && !::SetEndOfFile(open->handle)) {
      const DosError error = lastWin32Error(HostCall::write);
      if (error != DosError::none) return error;
    }
    return std::size_t{0};
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 0x10000));
    DWORD put = 0;
    if (!::WriteFile(open->handle, bytes.data() + done, wanted, &put, nullptr)) {
      const DosError error = lastWin32Error(HostCall::write);
      if (error != DosError::none) return error;
      break;  // a full disk or an exceeded quota: the write is short
    }
    if (put == 0) break;
    done += put;
  }
  return done;
}

DosResult<> Win32Files::seekToEnd(Handle handle) {
  const OpenHandle* open = find(handle);
  if (open == nullptr) return DosError::invalidHandle;
  // A device or a pipe has no position; DOS moves nothing there either.
  if (open->diskFile && !::SetFilePointerEx(open->handle, LARGE_INTEGER{}, nullptr, FILE_END)) {
    return lastWin32Error(HostCall::seek);
  }
  return DosError::none;
}

DosResult<> Win32Files::close(Handle handle) {
  const auto found = handles_.find(handle);
  if (found == handles_.end()) return DosError::invalidHandle;
  const OpenHandle open = found->second;
  handles_.erase(found);
  DosError error = DosError::none;
  if (open.written && open.diskFile && !::FlushFileBuffers(open.handle)) {
    error = lastWin32Error(HostCall::close);
  }
  if (!::CloseHandle(open.handle) && error == DosError::none) {
    error = lastWin32Error(HostCall::close);
  }
  return error;
}

DosResult<bool> Win32Files::isCharacterDevice(Handle handle) {
  const OpenHandle* open = find(handle);
  if (open == nullptr) return DosError::invalidHandle;
  return ::GetFileType(open->handle) == FILE_TYPE_CHAR;
}

// Windows hands a device's bytes through as they are; there is no cooked mode to leave.
DosResult<> Win32Files::setRawMode(Handle handle) {
  if (find(handle) == nullptr) return DosError::invalidHandle;
  return DosError::none;
}

// A working directory without a drive letter has none that DOS could name; every name that
// needs it is then refused.
char Win32Files::currentDrive() {
  const WorkingDirectory working = workingDirectoryOf(currentDirectoryPath());
  return working.drive != 0 ? working.drive : '@';
}

DosResult<std::string> Win32Files::currentDirectory(char drive) {
  drive = text::upperAscii(drive);
  if (drive < 'A' || drive > 'Z') return DosError::invalidDrive;
  const WorkingDirectory working = workingDirectoryOf(currentDirectoryPath());
  if (drive == working.drive) return working.dosForm;
  const wchar_t root[] = {static_cast<wchar_t>(drive), L':', L'\\', L'\0'};
  if (::GetDriveTypeW(root) == DRIVE_NO_ROOT_DIR) return DosError::invalidDrive;
  // Windows keeps a current directory for each drive, as DOS did.
  const wchar_t relative[] = {static_cast<wchar_t>(drive), L':', L'\0'};
  std::vector<wchar_t> buffer(MAX_PATH);
  DWORD length =
      ::GetFullPathNameW(relative, static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
  if (length >= buffer.size()) {
    buffer.resize(length);
    length =
        ::GetFullPathNameW(relative, static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
  }
  if (length == 0 || length >= buffer.size()) return DosError::invalidDrive;
  return workingDirectoryOf(std::wstring_view(buffer.data(), length)).dosForm;
}

DosResult<std::uint8_t> Win32Files::attributes(std::string_view fullPath) {
  const DosResult<Win32Path> resolved = resolve(fullPath, Through::entry);
  if (!resolved.ok()) return resolved.error;
  if (!resolved.value.exists) return DosError::fileNotFound;
  if (resolved.value.isDirectory) return kDirectoryAttribute;
  const DosResult<bool> diskFile = isDiskFile(resolved.value.path());
  if (!diskFile.ok()) return diskFile.error;
  if (diskFile.value) return kArchiveAttribute;
  if (resolved.value.inWorkingDirectory) return DosError::accessDenied;
  return kDeviceAttribute;
}

DosError Win32Files::remove(std::string_view fullPath) {
  const DosResult<Win32Path> resolved = resolve(fullPath, Through::link);
  if (!resolved.ok()) return resolved.error;
  if (!resolved.value.exists) return DosError::fileNotFound;
  if (resolved.value.isDirectory) return DosError::accessDenied;
  if (!::DeleteFileW(resolved.value.path().c_str())) return lastWin32Error(HostCall::remove);
  return DosError::none;
}

DosError Win32Files::rename(std::string_view fullPath, std::string_view newFullPath) {
  const DosResult<Win32Path> source = resolve(fullPath, Through::link);
  if (!source.ok()) return source.error;
  if (!source.value.exists) return DosError::fileNotFound;

  const std::string_view newName = text::lastComponent(newFullPath);
  if (newName.empty() || newName.find('\0') != std::string_view::npos) {
    return DosError::accessDenied;
  }
  // The new name is taken when any entry answers to it, not only one spelled alike; the
  // listing that found the source answers for its directory.
  if (const ListedEntry* taken = matchEntry(source.value.siblings, newName)) {
    // A link, or anything else that is no disk file, was planted there by someone else.
    const auto plantedThere = [&] {
      if (taken->reparsePoint) return true;
      if (taken->directory) return false;
      Win32Path entry;
      entry.directory = source.value.directory;
      entry.name = taken->name;
      const DosResult<bool> diskFile = isDiskFile(entry.path());
      return diskFile.ok() && !diskFile.value;
    };
    const bool planted = source.value.inWorkingDirectory && plantedThere();
    return planted ? DosError::accessDenied : DosError::fileExists;
  }
  Win32Path target;
  target.directory = source.value.directory;
  target.name = wideFromOem(text::lowerAscii(newName));
  if (!::MoveFileExW(source.value.path().c_str(), target.path().c_str(), MOVEFILE_WRITE_THROUGH)) {
    return lastWin32Error(HostCall::rename);
  }
  return DosError::none;
}

namespace {

constexpr std::chrono::milliseconds kLongestLockPause{32};

// The lock file, by its name as it stands in the working directory, made when missing. A
// link planted there is never followed, and anything but a disk file of its own is refused.
// A new file takes the security its directory hands down, as the ledger does when it is made.
DosResult<HANDLE> openLockFile(std::string_view name) {
  HANDLE file =
      ::CreateFileW(wideFromOem(name).c_str(), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return lastWin32Error(HostCall::open);
  BY_HANDLE_FILE_INFORMATION information{};
  constexpr DWORD kNotAFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
  if (::GetFileType(file) != FILE_TYPE_DISK ||
      ::GetFileInformationByHandle(file, &information) == 0 ||
      (information.dwFileAttributes & kNotAFile) != 0) {
    ::CloseHandle(file);
    return DosError::accessDenied;
  }
  return file;
}

}  // namespace

// LockFileEx cannot wait for a time on a handle opened for plain calls, so it asks again
// after short pauses until the deadline, as the POSIX host does; a run that dies holding the
// lock has it freed with its handles.
DosError Win32Files::lockDirectory(std::string_view lockName, std::string_view /*modelName*/,
                                   std::chrono::milliseconds wait) {
  if (lockFile_ != nullptr) return DosError::none;
  const DosResult<HANDLE> opened = openLockFile(lockName);
  if (!opened.ok()) return opened.error;
  HANDLE file = opened.value;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  std::chrono::milliseconds pause{1};
  for (;;) {
    OVERLAPPED whole{};
    if (::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                     MAXDWORD, &whole) != 0) {
      lockFile_ = file;
      return DosError::none;
    }
    const DosError error = lastWin32Error(HostCall::lock);
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (error != DosError::lockViolation || left.count() <= 0) {
      ::CloseHandle(file);
      return error;
    }
    std::this_thread::sleep_for(std::min(pause, left));
    pause = std::min(pause * 2, kLongestLockPause);
  }
}

// Given back before the handle is closed: Windows frees a closed handle's locks only in its
// own time.
void Win32Files::unlockDirectory() {
  if (lockFile_ == nullptr) return;
  OVERLAPPED whole{};
  static_cast<void>(::UnlockFileEx(lockFile_, 0, MAXDWORD, MAXDWORD, &whole));
  ::CloseHandle(lockFile_);
  lockFile_ = nullptr;
}

}  // namespace tolvy::host
