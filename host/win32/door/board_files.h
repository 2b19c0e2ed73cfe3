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
/// The ledger directory's facts; a directory whose full path, after its drive, is longer
/// than kLongestLedgerDirectory is refused before anything else is looked at.
DoorResult<DirectoryFacts> ledgerDirectory(std::string_view path);

/// The longest path of a ledger directory after its drive ("C:"): tolvy names a file of at
/// most 129 characters, and the drive and the drop file's private copy
/// ("\TV123456.789\DOOR.SYS") take 24 of them.
inline constexpr std::size_t kLongestLedgerDirectory = 129 - 2 - 22;

/// The length of the path made full, in characters, without its drive and without a
/// trailing separator.
std::size_t lengthAfterDrive(std::string_view path);

/// A handle open for appending to the log, or the failure.
DoorResult<OwnedHandle> openLogFile(std::string_view path);

/// The bytes written out whole; false when the handle takes no more.
bool writeAll(HANDLE handle, std::string_view bytes);

}  // namespace tolvy::host
