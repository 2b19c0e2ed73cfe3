#pragma once

// Where a DOS full path lies on the host: drive C: is "/", each component is found in its
// host directory by name, by name upper-cased, or by its DOS short form.

#include <sys/types.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/dos_error.h"

namespace tolvy::host {

/// Which file a host entry is, whatever name reached it.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

/// The process's working directory, read once: the program never changes it.
struct WorkingDirectory {
  std::string dosForm;                   // "SRV\BBS.NODE.1"; empty for the root
  std::optional<FileIdentity> identity;  // nothing when it could not be told
};

/// The working directory as the process has it now; an error when it has none.
DosResult<WorkingDirectory> readWorkingDirectory();

struct HostPath {
  std::string directory;  // the host directory that holds (or will hold) the entry
  std::string name;       // the entry found, or the name a new entry gets
  bool exists = false;
  /// The entry is one of the working directory's own, which are never reached through a
  /// symbolic link, whatever route the path took to the directory.
  bool inWorkingDirectory = false;
  std::string path() const;
};

/// The host directory that a full path's last component lies in, and that component.
struct ParentDirectory {
  std::string directory;
  std::string_view last;  // a view into the full path
  bool isWorkingDirectory = false;
};

/// The entries of one host directory that DOS components name, by text::EntryMatch, all
/// looked up together in one listing; nothing for a component that names none.
DosResult<std::vector<std::optional<std::string>>> findEntries(
    const std::string& directory, std::span<const std::string_view> components);

/// The same for one component.
DosResult<std::optional<std::string>> findEntry(const std::string& directory,
                                                std::string_view component);

/// Resolves every directory of a full path in DOS form ("C:\BBS\DOOR.SYS"). A path that
/// begins with the working directory's DOS form is resolved from the working directory
/// itself, so a directory that no DOS name could reach still works. pathNotFound when a
/// directory on the way does not resolve or the drive is not C:; fileNotFound when there is
/// no last component.
DosResult<ParentDirectory> resolveParentDirectory(std::string_view fullPath,
                                                  const WorkingDirectory& working);

/// Resolves a full path: its directories, then its last component. A last component that
/// does not resolve gives exists false and its name in lower case.
DosResult<HostPath> resolveHostPath(std::string_view fullPath, const WorkingDirectory& working);

}  // namespace tolvy::host
