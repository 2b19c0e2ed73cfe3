#pragma once

// Names as entries of their directory, apart from any channel: what a name stands for, and
// renaming one.

#include <string_view>

#include "host/host.h"

namespace tolvy {

enum class EntryKind { missing, diskFile, other };

/// What the name stands for, by the name rules and 43h: nothing (a name the rules refuse
/// too), a disk file, or anything else (a directory, a device, an entry the host never opens,
/// or one it could not look at).
EntryKind entryKind(host::Directory& directory, std::string_view name);

/// 56h: gives the file the new name in its own directory, never over another entry. False
/// when either name is refused by the rules or is a device, or when the host refuses.
bool renameFile(host::Directory& directory, std::string_view from, std::string_view to);

}  // namespace tolvy
