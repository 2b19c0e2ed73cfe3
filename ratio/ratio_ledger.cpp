#include "ratio/ratio_ledger.h"

#include <array>
#include <string_view>

#include "ratio/ledger_record.h"
#include "ratio/swap_guard.h"
#include "runtime/files/file_entries.h"
#include "runtime/files/ledger_copy.h"
#include "runtime/interpreter/command_line.h"
#include "runtime/run_frame.h"

namespace tolvy::ratio {
namespace {

constexpr int kLedgerChannel = 1;
constexpr int kWorkFileChannel = 2;
constexpr std::string_view kLedgerName = "tolvy.dat";
constexpr std::string_view kWorkFileName = "tolvy.tmp";
constexpr std::string_view kDeleteLedger = "del tolvy.dat";
constexpr std::string_view kRenameWorkFile = "ren tolvy.tmp tolvy.dat";

constexpr FailurePlace kOpenLedger{9, 1};
constexpr FailurePlace kOpenWorkFile{9, 2};
constexpr FailurePlace kTestLedgerEnd{9, 3};
constexpr FailurePlace kReadLedgerLine{9, 4};
constexpr FailurePlace kWriteRecordInPlace{9, 5};
constexpr FailurePlace kCarryLine{9, 6};
constexpr FailurePlace kAddRecord{9, 7};
constexpr FailurePlace kCloseLedger{9, 8};
constexpr FailurePlace kCloseWorkFile{9, 9};
constexpr FailurePlace kTakeLedgerLock{9, 10};
constexpr FailurePlace kLockRefused{9, 11};
constexpr FailurePlace kRunDelete{10, 1};
constexpr FailurePlace kRunRename{10, 2};

// A run killed between the swap's two commands left no ledger and the whole new one in the
// work file, closed and synced before the swap began; finishing that swap is the only repair
// ever made.
void finishInterruptedSwap(host::Directory& directory) {
  if (entryKind(directory, kLedgerName) != EntryKind::missing) return;
  if (entryKind(directory, kWorkFileName) != EntryKind::diskFile) return;
  // A rename whose directory did not reach the disk stands all the same; the swap's own
  // rename syncs the directory again.
  static_cast<void>(renameFile(directory, kWorkFileName, kLedgerName));
}

LedgerSwap swapResult(RunState& run) {
  const EntryKind ledger = entryKind(run.host.directory, kLedgerName);
  const EntryKind workFile = entryKind(run.host.directory, kWorkFileName);
  if (ledger == EntryKind::unknown || workFile == EntryKind::unknown) return LedgerSwap::unchecked;
  if (ledger != EntryKind::diskFile) return LedgerSwap::missing;
  if (workFile != EntryKind::missing) return LedgerSwap::unchanged;
  return run.unsyncedRename ? LedgerSwap::unsynced : LedgerSwap::replaced;
}

}  // namespace

text::LedgerLock updateRatioLedger(RunState& run, std::string_view userName,
                                   std::string_view record) {
  // Runs on other nodes in this directory, on this machine or another, wait here until this
  // run's swap is over, so each reads the ledger the one before it left: nothing of the
  // ledger is looked at before the lock is taken, so a network file system hands over what
  // the other machine's run left when it opens it.
  const text::LedgerLock lock = lockLedgerUpdates(run, kLedgerName, kTakeLedgerLock, kLockRefused);
  finishInterruptedSwap(run.host.directory);

  TextFiles& files = run.files;
  openTextFile(files, kLedgerName, kLedgerChannel, FileMode::input, kOpenLedger);
  openTextFile(files, kWorkFileName, kWorkFileChannel, FileMode::output, kOpenWorkFile);
  // Line by line to the ledger's end: each of the user's own records is replaced by the
  // record, every other line is carried over unchanged.
  const auto isOwnRecord = [&](std::string_view line) { return isRecordOf(line, userName); };
  const std::size_t replaced = copyLines(files, kLedgerChannel, kWorkFileChannel,
                                         {.beginning = userName,
                                          .shortest = shortestRecordOf(userName),
                                          .rule = isOwnRecord,
                                          .replacement = record},
                                         {.endTest = kTestLedgerEnd,
                                          .read = kReadLedgerLine,
                                          .writeReplacement = kWriteRecordInPlace,
                                          .writeLine = kCarryLine});
  const bool found = replaced > 0;
  if (!found) writeLine(files, kWorkFileChannel, record, kAddRecord);
  closeChannels(files, std::array{kLedgerChannel}, kCloseLedger);
  closeChannels(files, std::array{kWorkFileChannel}, kCloseWorkFile);
  return lock;
}

LedgerSwap swapRatioLedger(RunState& run) {
  // A signal between the two commands would leave the board without a ledger.
  holdEndSignals(run);
  runCommandLine(run, kDeleteLedger, kRunDelete);
  runCommandLine(run, kRenameWorkFile, kRunRename);
  return swapResult(run);
}

}  // namespace tolvy::ratio
