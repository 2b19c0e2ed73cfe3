#pragma once

// What tolvy-ledger asks of the system beyond the DOS services of host/host.h: a command run
// while it holds the door's lock, a bulletin written whole at a path of the system's own, and
// the ledger's mode and owner carried over to its successor. Answers with values or errors,
// never throws, decides nothing.
//
// Implemented by host/posix/ledger_host.cpp, host/win32/ledger_host.cpp and the tests' fake
// (tests/ledger/fake_ledger_host.h).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/dos_error.h"

namespace tolvy::host {

class LedgerHost {
 public:
  virtual ~LedgerHost() = default;
  /// Runs the program the first argument names (looked up on the path as a shell would) with
  /// the rest, on the process's own handles and environment, and waits for it: its exit
  /// status, or 128 and the number of the signal that ended it. fileNotFound when there is no
  /// such program, another error when it could not be started.
  virtual DosResult<int> runCommand(const std::vector<std::string>& arguments) = 0;
  /// Makes the file at the system path hold exactly the bytes: written to a new file in the
  /// same directory, synced, then renamed over the path in one step, so that a reader finds
  /// the old file or the new one whole. An existing file's mode is kept.
  virtual DosError replaceFileWhole(std::string_view path, std::string_view bytes) = 0;
  /// Gives the file the DOS full path `to` names the mode and owner of the one `from` names,
  /// where the system has them (nothing to do where it has not).
  virtual DosError copyModeAndOwner(std::string_view from, std::string_view to) = 0;
};

/// The host of the platform the program is built for.
std::unique_ptr<LedgerHost> makeNativeLedgerHost();

/// The arguments after the program's name, as bytes (OEM bytes on Windows, as DOS names are).
std::vector<std::string> nativeLedgerArguments(int argc, const char* const* argv);

}  // namespace tolvy::host
