/*
 * Makes a directory with a random name inside the ledger directory, writes the bytes into a
 * DOOR.SYS there and keeps both open until remove. make starts by removing an earlier copy and
 * calls remove again when opening or writing fails, so a failed make leaves the object holding no
 * copy.
 */
#include "host/win32/door/private_copy.h"

#include <random>

#include "host/win32/door/board_files.h"
#include "host/win32/door/door_text.h"
#include "text/dos_name.h"

namespace tolvy::host {
namespace {

constexpr int kNameAttempts = 100;
constexpr std::wstring_view kCopyName = L"DOOR.SYS";

}  // namespace

DoorResult<std::string> PrivateCopy::make(std::string_view ledgerDirectory,
                                          std::string_view bytes) {
  remove();
  std::wstring base = wideFromUtf8(ledgerDirectory);
  if (!base.empty() && base.back() != L'\\' && base.back() != L'/') base += L'\\';
  std::random_device seed;
  std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
  std::string name;
  for (int attempt = 0;; ++attempt) {
    name = text::privateCopyName(random());
    const std::wstring candidate = base + wideFromUtf8(name);
    if (::CreateDirectoryW(candidate.c_str(), nullptr)) {
      directory_ = candidate;
      break;
    }
    const DWORD error = ::GetLastError();
    // Only a name already taken is worth another draw; a different error, or a name still taken on
    // attempt 100, ends the search.
    if (error != ERROR_ALREADY_EXISTS || attempt == kNameAttempts) {
      return systemFailure(ledgerDirectory, error);
    }
  }
  // Converted before the open, so that no conversion call comes between a failed open and
  // GetLastError.
  const std::string shown = utf8FromWide(directory_);
  directoryHandle_.reset(::CreateFileW(directory_.c_str(), FILE_LIST_DIRECTORY,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!directoryHandle_) {
    const DoorFailure failure = systemFailure(shown, ::GetLastError());
    remove();
    return failure;
  }
  file_ = directory_ + L"\\" + std::wstring(kCopyName);
  fileHandle_.reset(::CreateFileW(file_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!fileHandle_ || !writeAll(fileHandle_.get(), bytes)) {
    const DoorFailure failure = systemFailure(utf8FromWide(file_), ::GetLastError());
    remove();
    return failure;
  }
  return name + "\\" + utf8FromWide(kCopyName);
}

void PrivateCopy::remove() {
  // Each handle is closed before its name is deleted, since neither shares delete access, and the
  // file goes first because only an empty directory can be removed.
  fileHandle_.reset();
  if (!file_.empty()) ::DeleteFileW(file_.c_str());
  directoryHandle_.reset();
  if (!directory_.empty()) ::RemoveDirectoryW(directory_.c_str());
  file_.clear();
  directory_.clear();
}

bool PrivateCopy::holds(HANDLE handle) const {
  // Before make the copy's handles are null, so without the first test a null argument would
  // match.
  return handle != nullptr && (handle == fileHandle_.get() || handle == directoryHandle_.get());
}

}  // namespace tolvy::host
