#pragma once

// The ledger file as the door leaves it: which file a reader reads, the door's lock around
// every command, and the lines read by the door's own text-file rules.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "host/host.h"
#include "runtime/files/text_files.h"

namespace tolvy::ledger {

inline constexpr std::string_view kLedgerName = "tolvy.dat";
inline constexpr std::string_view kWorkFileName = "tolvy.tmp";

/// The door's lock on the ledger directory (the current directory).
enum class LedgerLock {
  taken,
  kept,         // another kept it through the door's whole wait
  unavailable,  // the file system cannot lock; the door goes on without it, and so do we
  refused,      // any other failure, which ends the door's run before it touches anything
};

struct LedgerLockTaken {
  LedgerLock lock = LedgerLock::taken;
  ErrorNumber failure = ErrorNumber::none;  // for refused: the door's own error
};

/// Takes the door's lock, on the door's lock file, with the door's wait and failure rules.
LedgerLockTaken lockLedger(host::Directory& directory);

/// The file a reader reads: the ledger; where a swap cut short left no ledger and the new
/// one in the work file, the work file, which is what the door's repair makes the ledger.
/// Nothing when there is neither.
std::optional<std::string_view> fileToRead(host::Directory& directory);

/// How a read of the ledger's lines ended.
struct LinesRead {
  std::uint64_t lines = 0;
  /// The line the door refuses to read, at 32,767 bytes or more: the door stops there, and
  /// so does the read.
  std::optional<std::uint64_t> tooLong;
};

/// Reads the file's lines on the channel as the door reads the ledger (a carriage return ends
/// a line, one line feed after it goes with it, NULs are dropped, Ctrl-Z ends the file), each
/// handed over with its number, from 1. Any other failure is raised as the door's own.
LinesRead readLines(TextFiles& files, std::string_view name, int channel,
                    const std::function<void(std::uint64_t, std::string_view)>& visit);

/// The words for a failure of the door's run time.
std::string failureText(ErrorNumber number);

}  // namespace tolvy::ledger
