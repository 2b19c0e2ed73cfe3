#pragma once

// The board's files as the launcher reads them: bounded, never a pipe or a device, and the
// log appended to without following a link.

#include <string>
#include <string_view>
#include <vector>

#include "host/door_host.h"
#include "host/win32/door/owned_handle.h"

namespace tolvy::host {

DoorResult<BoardFile> readBoardFile(std::string_view path, const BoardFileChecks& checks);
DoorStatus checkRegularFile(std::string_view path);
DoorResult<std::vector<std::string>> directoryEntries(std::string_view directory);
DoorResult<DirectoryFacts> ledgerDirectory(std::string_view path);

/// A handle open for appending to the log, or the failure.
DoorResult<OwnedHandle> openLogFile(std::string_view path);

/// The bytes written out whole; false when the handle takes no more.
bool writeAll(HANDLE handle, std::string_view bytes);

}  // namespace tolvy::host
