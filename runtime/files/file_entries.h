#pragma once

// Names as entries of their directory, apart from any channel: what a name stands for, and
// renaming one.

#include <string_view>

#include "host/host.h"

namespace tolvy {

enum class EntryKind { missing, diskFile, other, unknown };

/// What the name stands for, by the name rules and 43h: nothing (a name the rules refuse
/// too), a disk file, anything else (a directory, a device), or unknown when the host could
/// not tell (its look at the directory failed, or it never opens the entry).
EntryKind entryKind(host::Directory& directory, std::string_view name);

enum class Renamed {
  done,
  unsynced,  // done, but the directory's new entry may not have reached the disk
  refused,   // either name refused by the rules or a device, or the host refused
};

/// 56h: gives the file the new name in its own directory, never over another entry.
[[nodiscard]] Renamed renameFile(host::Directory& directory, std::string_view from,
                                 std::string_view to);

}  // namespace tolvy
