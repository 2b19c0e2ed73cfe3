#pragma once

// The board's files as the launcher reads them: bounded, without blocking on a FIFO or a
// device, and, where asked, never through a symbolic link.

#include <string>
#include <string_view>
#include <vector>

#include "host/door_host.h"

namespace tolvy::host {

/// The failure of a call about `path` that the system refused with `error`.
DoorFailure systemFailure(std::string_view path, int error);

DoorResult<BoardFile> readBoardFile(std::string_view path, const BoardFileChecks& checks);
DoorStatus checkRegularFile(std::string_view path);
DoorResult<std::vector<std::string>> directoryEntries(std::string_view directory);
DoorResult<DirectoryFacts> ledgerDirectory(std::string_view path);

/// A descriptor open for appending to the log, above the standard handles, or the failure.
DoorResult<int> openLogFile(std::string_view path);
/// The line appended in one write.
DoorStatus appendLine(int fd, std::string_view path, std::string_view line);

/// The bytes written out whole; false when the descriptor takes no more.
bool writeAll(int fd, std::string_view bytes);

}  // namespace tolvy::host
