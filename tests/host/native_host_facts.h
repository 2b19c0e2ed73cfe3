#pragma once

// What the file store contract lets differ between the native hosts.

namespace tolvy::testing {

/// True where a file open for writing is shared with readers only, so that a second writer
/// is refused with a sharing violation (Windows); false where files are not shared out at
/// all (POSIX, and DOS without SHARE).
bool nativeHostSharesWithReadersOnly();

}  // namespace tolvy::testing
