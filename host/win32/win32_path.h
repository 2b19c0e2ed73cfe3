#pragma once

// Where a DOS full path lies on Windows. Each component is found in a listing of its host
// directory, by the same rule as on POSIX, so the answer is the same whether or not the
// volume makes 8.3 names and whatever the case of the names on it.

#include <string>
#include <string_view>
#include <vector>

#include "host/dos_error.h"

namespace tolvy::host {

/// One entry of a directory listing.
struct ListedEntry {
  std::wstring name;      // as the file system spells it
  std::string oemName;    // the name in the OEM code page
  std::string shortName;  // the file system's own short name in the OEM code page, or empty
  bool directory = false;
  bool reparsePoint = false;  // a symbolic link, a junction: a name for another entry
};

/// The entry of the listing that one DOS component names, by text::EntryMatch, the file
/// system's short names taken into account.
const ListedEntry* matchEntry(const std::vector<ListedEntry>& entries, std::string_view component);

/// The working directory as the program sees it.
struct WorkingDirectory {
  char drive = 0;         // upper case; 0 when it has no drive letter (a UNC share)
  std::string dosForm;    // "BBS\NODE1": no drive, no leading backslash, letters upper-cased
  std::wstring hostPath;  // the directory itself, in extended-length form
};

/// The working directory from what GetCurrentDirectoryW answered.
WorkingDirectory workingDirectoryOf(std::wstring_view currentDirectory);

/// The extended-length form of an absolute path ("\\?\C:\BBS"), which no device name or
/// trailing dot in it can change.
std::wstring extendedLengthPath(std::wstring_view path);

struct Win32Path {
  std::wstring directory;  // the host directory that holds (or will hold) the entry
  std::wstring name;       // the entry found, or the name a new entry gets
  bool exists = false;
  bool isDirectory = false;
  bool inWorkingDirectory = false;  // the entry is one of the working directory's own
  bool reparsePoint = false;
  std::vector<ListedEntry> siblings;  // the directory's entries, as the lookup listed them
  std::wstring path() const;
};

/// The entries of a host directory, "." and ".." left out.
DosResult<std::vector<ListedEntry>> listDirectory(const std::wstring& directory);

/// Resolves a full path in DOS form ("C:\BBS\DOOR.SYS"). A path that begins with the working
/// directory's DOS form is resolved from the working directory itself, so a directory that
/// no DOS name could reach still works. pathNotFound when a directory on the way does not
/// resolve; a last component that does not resolve gives exists false and its name in
/// lower case.
DosResult<Win32Path> resolveWin32Path(std::string_view fullPath, const WorkingDirectory& working);

}  // namespace tolvy::host
