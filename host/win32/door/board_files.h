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
/// The ledger directory's facts; a directory whose full path is longer than
/// kLongestLedgerDirectory is refused before anything else is looked at.
DoorResult<DirectoryFacts> ledgerDirectory(std::string_view path);

/// The longest full path of a ledger directory: tolvy names a file of at most 127
/// characters, and the drop file's private copy adds 22 to the directory's path
/// ("\TV123456.789\DOOR.SYS").
inline constexpr std::size_t kLongestLedgerDirectory = 127 - 22;

/// The length of the path made full, in characters, without a trailing separator.
std::size_t fullPathLength(std::string_view path);

/// A handle open for appending to the log, or the failure.
DoorResult<OwnedHandle> openLogFile(std::string_view path);

/// The bytes written out whole; false when the handle takes no more.
bool writeAll(HANDLE handle, std::string_view bytes);

}  // namespace tolvy::host
