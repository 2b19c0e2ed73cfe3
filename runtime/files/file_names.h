#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/host.h"
#include "runtime/failures/run_time_error.h"

namespace tolvy {

/// A name made a full path ("C:\BBS\TOLVY.DAT"), or a device name ("COM1:").
struct FullPath {
  std::string path;
  bool device = false;
};

/// Builds the full path of a name by the DOS name rules, or refuses the name with
/// "Bad file name or number", "Bad file name" or "Device unavailable".
FullPath fullPath(host::Directory& directory, std::string_view name, FailurePlace at);

/// The same full path, or nothing for a name the rules refuse; for the command interpreter,
/// to which a refused name is just a file it cannot find.
std::optional<FullPath> fullPathIfValid(host::Directory& directory, std::string_view name);

}  // namespace tolvy
