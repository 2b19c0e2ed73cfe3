/*
 * Turns the host's lock errors and the run time's read errors into results a caller can branch on,
 * and picks the file to read. A reader takes the name from fileToRead and passes it to readLines,
 * which opens the channel, hands each line to a callback and closes the channel again.
 */
#include "ledger/ledger_file.h"

#include "ratio/swap_guard.h"
#include "runtime/failures/message_table.h"
#include "runtime/files/file_entries.h"

namespace tolvy::ledger {
namespace {

constexpr FailurePlace kOpenLedger{2, 1};
constexpr FailurePlace kTestLedgerEnd{2, 2};
constexpr FailurePlace kReadLedgerLine{2, 3};
constexpr FailurePlace kCloseLedger{2, 4};
constexpr std::uint16_t kErrorMessages = 0x1000;

}  // namespace

LedgerLockTaken lockLedger(host::Directory& directory) {
  const host::DosError taken =
      directory.lockDirectory(ratio::kLockFileName, kLedgerName, ratio::kLedgerLockWait);
  switch (taken) {
    case host::DosError::none:
      return {};
    case host::DosError::lockViolation:
      return {.lock = LedgerLock::kept};
    case host::DosError::invalidFunction:
      return {.lock = LedgerLock::unavailable};
    default:
      return {.lock = LedgerLock::refused, .failure = ratio::lockFailureNumber(taken)};
  }
}

// An entry of any kind under the ledger's name wins, even one that is not a disk file; the work
// file counts only when that name is absent and it is itself a disk file.
std::optional<std::string_view> fileToRead(host::Directory& directory) {
  const EntryKind ledger = entryKind(directory, kLedgerName);
  if (ledger != EntryKind::missing) return kLedgerName;
  if (entryKind(directory, kWorkFileName) == EntryKind::diskFile) return kWorkFileName;
  return std::nullopt;
}

LinesRead readLines(TextFiles& files, std::string_view name, int channel,
                    const std::function<void(std::uint64_t, std::string_view)>& visit) {
  openTextFile(files, name, channel, FileMode::input, kOpenLedger);
  const std::array channels{channel};
  LinesRead read;
  while (!atEndOfFile(files, channel, kTestLedgerEnd)) {
    std::string_view line;
    try {
      line = readLine(files, channel, kReadLedgerLine);
    } catch (const RunTimeError& failure) {
      // The one refusal of a read that is about the ledger's bytes rather than the disk.
      if (failure.number() != ErrorNumber::illegalFunctionCall) throw;
      // The refused line is numbered but neither counted nor visited: after four good lines, lines
      // stays 4 and tooLong is 5.
      read.tooLong = read.lines + 1;
      break;
    }
    ++read.lines;
    visit(read.lines, line);
  }
  closeChannels(files, channels, kCloseLedger);
  return read;
}

// Codes below 0x100 are offset into the error block of the message table, so 5 looks up 0x1005; a
// code of 0x100 or more is already a table number and goes through unchanged.
std::string failureText(ErrorNumber number) {
  const auto code = static_cast<std::uint16_t>(number);
  return std::string(
      messageText(code < 0x100 ? static_cast<std::uint16_t>(kErrorMessages + code) : code));
}

}  // namespace tolvy::ledger
