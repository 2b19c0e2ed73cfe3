#pragma once

#include <string>
#include <string_view>

#include "host/host.h"
#include "runtime/run_time_error.h"

namespace tolvy {

/// A name made a full path ("C:\BBS\TOLVY.DAT"), or a device name ("COM1:").
struct FullPath {
  std::string path;
  bool device = false;
};

/// Builds the full path of a name by the DOS name rules, or refuses the name with
/// "Bad file name or number", "Bad file name" or "Device unavailable".
FullPath fullPath(host::Directory& directory, std::string_view name, FailurePlace at);

}  // namespace tolvy
