/*
 * Removes a user's lines by copying the ledger, without them, to the work file and then putting
 * that file in the ledger's place. Nothing changes in the ledger until the copy is complete and
 * closed and at least one line was left out. Every earlier way out discards the work file. The
 * swap is a delete followed by a rename, so between the two the work file is the only copy. The
 * exit status tells a finished removal, a name with no lines and a failure apart.
 */
#include "ledger/remove_user.h"

#include <array>

#include "ledger/ledger_file.h"
#include "ratio/ledger_record.h"
#include "runtime/files/file_entries.h"
#include "runtime/files/file_names.h"

namespace tolvy::ledger {
namespace {

// The copy loop uses these two numbers directly, so removeUser must have opened both channels
// before calling it.
constexpr int kLedgerChannel = 1;
constexpr int kWorkFileChannel = 2;
constexpr FailurePlace kOpenLedger{3, 1};
constexpr FailurePlace kOpenWorkFile{3, 2};
constexpr FailurePlace kTestLedgerEnd{3, 3};
constexpr FailurePlace kReadLedgerLine{3, 4};
constexpr FailurePlace kCarryLine{3, 5};
constexpr FailurePlace kClose{3, 6};
constexpr FailurePlace kNameFile{3, 7};

struct Copied {
  std::size_t removed = 0;
  std::optional<std::uint64_t> tooLong;
};

// The door's copy with nothing in place of the name's lines: the same rule picks them.
Copied copyWithout(TextFiles& files, std::string_view name) {
  const auto isOwnRecord = [&](std::string_view line) { return ratio::isRecordOf(line, name); };
  // The replacement is left empty because the loop below writes nothing for a matching line; only
  // the choice of lines is used.
  const LineReplacement lines{.beginning = name,
                              .shortest = ratio::shortestRecordOf(name),
                              .rule = isOwnRecord,
                              .replacement = {}};
  Copied copied;
  std::uint64_t number = 0;
  while (!atEndOfFile(files, kLedgerChannel, kTestLedgerEnd)) {
    std::string_view line;
    try {
      line = readLine(files, kLedgerChannel, kReadLedgerLine);
    } catch (const RunTimeError& failure) {
      if (failure.number() != ErrorNumber::illegalFunctionCall) throw;
      // number counts the lines already read, so the refused one is the next. The work file is
      // incomplete at this point, and the caller must not swap it in.
      copied.tooLong = number + 1;
      return copied;
    }
    ++number;
    if (replacesLine(lines, line)) {
      ++copied.removed;
    } else {
      writeLine(files, kWorkFileChannel, line, kCarryLine);
    }
  }
  return copied;
}

// Closes what is open and removes the work file; the ledger stays as it was.
void dropWorkFile(TextFiles& files) {
  // Closing comes first so that the file is not removed while a channel still has it open.
  try {
    closeAllChannels(files, kClose);
  } catch (const RunTimeError&) {
    // The work file goes all the same, and the failure that brought us here is the one told.
  }
  if (const std::optional<FullPath> work = fullPathIfValid(files.directory, kWorkFileName)) {
    host::ignoreError(files.directory.remove(work->path));
  }
}

// Both channels must be closed before this is called, so that the work file is completely written
// when it takes the ledger's name.
int swapInWorkFile(LedgerServices& services) {
  host::Directory& directory = services.host.directory;
  const std::string ledger = fullPath(directory, kLedgerName, kNameFile).path;
  const std::string work = fullPath(directory, kWorkFileName, kNameFile).path;
  // Done while the ledger still exists to copy from, and before anything is deleted, so a failure
  // here costs only the work file.
  if (services.system.copyModeAndOwner(ledger, work) != host::DosError::none) {
    services.err << "tolvy-ledger: cannot give " << kWorkFileName << " the mode and owner of "
                 << kLedgerName << "; the ledger is untouched\n";
    host::ignoreError(directory.remove(work));
    return kFailed;
  }
  // As the door swaps, with every signal that would end the process held between the two
  // steps; a crash between them leaves the door's own repair to finish it.
  services.host.system.holdEndSignals(true);
  const host::DosError removed = directory.remove(ledger);
  // The rename is tried only when the delete worked; otherwise renamed carries the delete's error,
  // which is why removed has to be tested first below.
  const host::DosError renamed =
      removed == host::DosError::none ? directory.rename(work, ledger) : removed;
  services.host.system.holdEndSignals(false);
  if (removed != host::DosError::none) {
    services.err << "tolvy-ledger: cannot delete " << kLedgerName << "; the ledger is untouched\n";
    host::ignoreError(directory.remove(work));
    return kFailed;
  }
  // Unlike the failures above, this one keeps the work file: the ledger is already deleted, and
  // the work file holds the only copy of its lines.
  if (renamed != host::DosError::none) {
    services.err << "tolvy-ledger: cannot rename " << kWorkFileName << " to " << kLedgerName
                 << "; the door's next run finishes the swap\n";
    return kFailed;
  }
  return kSound;
}

}  // namespace

int removeUser(std::string_view name, LedgerServices& services) {
  host::Directory& directory = services.host.directory;
  // Checked before any file is opened, because opening the work file for output would overwrite
  // the lines a broken-off swap left there.
  if (entryKind(directory, kLedgerName) == EntryKind::missing) {
    if (entryKind(directory, kWorkFileName) == EntryKind::diskFile) {
      services.err << "tolvy-ledger: no " << kLedgerName << ": a swap cut short left the ledger in "
                   << kWorkFileName
                   << ", which the door's next run makes the ledger; nothing done\n";
    } else {
      services.err << "tolvy-ledger: no ledger (" << kLedgerName << ") here\n";
    }
    return kFailed;
  }
  TextFiles files(services.host.files, directory);
  Copied copied;
  try {
    openTextFile(files, kLedgerName, kLedgerChannel, FileMode::input, kOpenLedger);
    openTextFile(files, kWorkFileName, kWorkFileChannel, FileMode::output, kOpenWorkFile);
    copied = copyWithout(files, name);
    // After an overlong line the channels stay open here, and dropWorkFile closes them below.
    if (!copied.tooLong) closeChannels(files, std::array{kLedgerChannel, kWorkFileChannel}, kClose);
  } catch (const RunTimeError&) {
    dropWorkFile(files);
    throw;
  }
  if (copied.tooLong) {
    dropWorkFile(files);
    services.err << "tolvy-ledger: " << kLedgerName << " line " << *copied.tooLong
                 << " is 32,767 bytes or more, longer than the door reads; nothing removed\n";
    return kFailed;
  }
  // With no match the copy would equal the ledger line for line, so the swap is skipped and the
  // separate status kFound is returned.
  if (copied.removed == 0) {
    dropWorkFile(files);
    services.err << "tolvy-ledger: no line of " << name << " in " << kLedgerName << "\n";
    return kFound;
  }
  const int swapped = swapInWorkFile(services);
  if (swapped != kSound) return swapped;
  // Reported only once the swap has succeeded, so the count is of lines really gone from the
  // ledger.
  services.out << "removed " << copied.removed << (copied.removed == 1 ? " line" : " lines")
               << " of " << name << "\n";
  return kSound;
}

}  // namespace tolvy::ledger
