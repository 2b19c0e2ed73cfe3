/*
 * Finds the host entry that a DOS full path names. resolveWin32Path picks a starting directory,
 * either the drive's root or the working directory itself, then goes down one component at a time:
 * listDirectory reads a directory and matchEntry picks the entry that the component names. Host
 * paths are built in extended-length form from the names found in the listings, not from the
 * spelling the caller gave. Nothing is cached between calls, so each answer reflects the
 * directories as they were when listed.
 */
#include "host/win32/win32_path.h"

#include <windows.h>

#include <optional>

#include "host/win32/win32_errors.h"
#include "host/win32/win32_text.h"
#include "text/dos_name.h"
#include "text/entry_match.h"

namespace tolvy::host {
namespace {

constexpr std::wstring_view kExtendedPrefix = L"\\\\?\\";

std::wstring joinHostPath(const std::wstring& directory, std::wstring_view name) {
  std::wstring path = directory;
  if (path.empty() || path.back() != L'\\') path += L'\\';
  path += name;
  return path;
}

// A reparse point that names another entry: a symbolic link, a junction. Others (a file
// deduplicated or kept in the cloud) are files like any other. A listing that gives no tag
// is taken at its word that the entry is a reparse point.
bool isLink(const WIN32_FIND_DATAW& found) {
  if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return false;
  return found.dwReserved0 == 0 || IsReparseTagNameSurrogate(found.dwReserved0);
}

}  // namespace

// The result points into entries, or is null when nothing matches, so the vector must outlive it
// and stay unchanged.
const ListedEntry* matchEntry(const std::vector<ListedEntry>& entries, std::string_view component) {
  text::EntryMatch match(component);
  for (const ListedEntry& entry : entries) {
    if (match.settled()) break;
    // Entries are offered from the first without gaps, because the position of the pick is used as
    // an index into the vector.
    match.offer(entry.oemName, entry.shortName);
  }
  const std::optional<text::EntryMatch::Pick> picked = match.picked();
  return picked ? &entries[picked->position] : nullptr;
}

std::wstring extendedLengthPath(std::wstring_view path) {
  if (path.starts_with(kExtendedPrefix)) return std::wstring(path);
  // \\server\share becomes \\?\UNC\server\share. The test for the prefix has to come first, since
  // an extended path also begins with two backslashes.
  if (path.starts_with(L"\\\\"))
    return std::wstring(kExtendedPrefix) + L"UNC\\" + std::wstring(path.substr(2));
  return std::wstring(kExtendedPrefix) + std::wstring(path);
}

// C:\bbs\Node1 gives drive C and the DOS form BBS\NODE1, while hostPath keeps the original case.
// At a drive's root the DOS form is empty.
WorkingDirectory workingDirectoryOf(std::wstring_view currentDirectory) {
  WorkingDirectory working;
  working.hostPath = extendedLengthPath(currentDirectory);
  std::wstring_view path = currentDirectory;
  if (path.starts_with(kExtendedPrefix)) path.remove_prefix(kExtendedPrefix.size());
  const bool lettered =
      path.size() >= 2 && path[1] == L':' &&
      ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
  if (!lettered) return working;
  working.drive = text::upperAscii(static_cast<char>(path[0]));
  path.remove_prefix(2);
  while (!path.empty() && (path.front() == L'\\' || path.front() == L'/')) path.remove_prefix(1);
  while (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) path.remove_suffix(1);
  working.dosForm = text::upperAscii(oemFromWide(path));
  for (char& c : working.dosForm) {
    if (c == '/') c = '\\';
  }
  return working;
}

std::wstring Win32Path::path() const {
  return joinHostPath(directory, name);
}

DosResult<std::vector<ListedEntry>> listDirectory(const std::wstring& directory) {
  std::vector<ListedEntry> entries;
  WIN32_FIND_DATAW found{};
  HANDLE listing = ::FindFirstFileW(joinHostPath(directory, L"*").c_str(), &found);
  if (listing == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    // A root directory with nothing in it has not even "." to list.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES) return entries;
    return dosErrorFromWin32(error, HostCall::directoryLookup);
  }
  do {
    const std::wstring_view name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    entries.push_back(ListedEntry{
        .name = std::wstring(name),
        .oemName = oemFromWide(name),
        .shortName = oemFromWide(found.cAlternateFileName),
        .directory = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
        .reparsePoint = isLink(found),
    });
  } while (::FindNextFileW(listing, &found));
  // FindNextFileW returns false both at the end and on a failure, and only the error code tells
  // them apart. It is read before FindClose, which could overwrite it.
  const DWORD error = ::GetLastError();
  ::FindClose(listing);
  if (error != ERROR_NO_MORE_FILES) return dosErrorFromWin32(error, HostCall::directoryLookup);
  return entries;
}

DosResult<Win32Path> resolveWin32Path(std::string_view fullPath, const WorkingDirectory& working) {
  if (fullPath.size() < 3 || fullPath[1] != ':' || !text::isNameSeparator(fullPath[2])) {
    return DosError::pathNotFound;
  }
  const char drive = text::upperAscii(fullPath[0]);
  if (drive < 'A' || drive > 'Z') return DosError::pathNotFound;
  std::string_view rest = fullPath.substr(3);
  std::wstring directory =
      extendedLengthPath(std::wstring{static_cast<wchar_t>(drive), L':', L'\\'});
  bool inWorkingDirectory = false;
  if (drive == working.drive) {
    // An empty DOS form with a matching drive means the working directory is the root, so every
    // path on that drive starts there.
    if (working.dosForm.empty()) {
      directory = working.hostPath;
      inWorkingDirectory = true;
    } else if (const std::optional<std::string_view> inWorking =
                   text::afterPrefix(rest, working.dosForm)) {
      // With the DOS form BBS\NODE1, only what follows it in the path is left to look up; the
      // directories above are never listed.
      directory = working.hostPath;
      inWorkingDirectory = true;
      rest = *inWorking;
    }
  }

  const std::vector<std::string_view> components = text::splitComponents(rest);
  for (std::size_t i = 0; i + 1 < components.size(); ++i) {
    const DosResult<std::vector<ListedEntry>> listing = listDirectory(directory);
    if (!listing.ok()) return listing.error;
    const ListedEntry* entry = matchEntry(listing.value, components[i]);
    if (entry == nullptr || !entry->directory) return DosError::pathNotFound;
    directory = joinHostPath(directory, entry->name);
    // One step down, the entry no longer belongs to the working directory itself, so the stricter
    // checks Win32Files makes on links and devices there do not apply to it.
    inWorkingDirectory = false;
  }

  const std::string_view last = components.back();
  if (last.empty()) return DosError::fileNotFound;
  DosResult<std::vector<ListedEntry>> listing = listDirectory(directory);
  if (!listing.ok()) return listing.error;
  Win32Path path;
  path.directory = directory;
  path.inWorkingDirectory = inWorkingDirectory;
  if (const ListedEntry* entry = matchEntry(listing.value, last)) {
    path.name = entry->name;
    path.exists = true;
    path.isDirectory = entry->directory;
    path.reparsePoint = entry->reparsePoint;
  } else {
    path.name = wideFromOem(text::lowerAscii(last));
  }
  // Moved only now, as entry above points into this listing.
  path.siblings = std::move(listing.value);
  return path;
}

}  // namespace tolvy::host
