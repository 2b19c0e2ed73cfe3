#pragma once

// Where a DOS full path lies on the host: drive C: is "/", each component is found in its
// host directory by name, by name upper-cased, or by its DOS short form.

#include <optional>
#include <string>
#include <string_view>

#include "host/dos_error.h"

namespace tolvy::host {

struct HostPath {
  std::string directory;  // the host directory that holds (or will hold) the entry
  std::string name;       // the entry found, or the name a new entry gets
  bool exists = false;
  std::string path() const;
};

/// The entry of a host directory that one DOS component names: the entry named exactly
/// so, else one whose name upper-cased is the component, else one whose DOS short form
/// is; among equals the first in byte order. Nothing when none matches.
DosResult<std::optional<std::string>> findEntry(const std::string& directory,
                                                std::string_view component);

/// Resolves a full path in DOS form ("C:\BBS\DOOR.SYS"). workingDirectory is the current
/// directory's DOS form ("SRV\BBS.NODE.1"); a path that begins with it is resolved from
/// the working directory itself, so a directory that no DOS name could reach still works.
/// pathNotFound when a directory on the way does not resolve or the drive is not C:; a
/// last component that does not resolve gives exists false and its name in lower case.
DosResult<HostPath> resolveHostPath(std::string_view fullPath, std::string_view workingDirectory);

}  // namespace tolvy::host
