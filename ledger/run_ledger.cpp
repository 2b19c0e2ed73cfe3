/*
 * Carries a tolvy-ledger run from the command line to an exit status. startLedger parses the
 * arguments or answers at once, enterLedgerDirectory moves into the ledger's directory, and
 * runLedger takes the lock and hands over to one command. That order matters: bulletin paths are
 * resolved before the directory changes, and no command starts until takeLock lets it. Listing and
 * bulletins both read through rankLedger, which fills a TopUsers, while check walks the lines
 * itself.
 */
#include "ledger/run_ledger.h"

#include <filesystem>
#include <system_error>
#include <unordered_map>

#include "ledger/bulletin.h"
#include "ledger/ledger_file.h"
#include "ledger/ledger_records.h"
#include "ledger/list_output.h"
#include "ledger/remove_user.h"
#include "ratio/ledger_record.h"
#include "ratio/swap_guard.h"

namespace tolvy::ledger {
namespace {

constexpr int kLedgerChannel = 1;

// The lock, or the reason there is none; the door goes on where the file system cannot lock,
// and so does every command.
bool takeLock(LedgerServices& services) {
  const LedgerLockTaken taken = lockLedger(services.host.directory);
  // Four answers come down to two: taken and unavailable let the command go on, refused and kept
  // stop it. Kept leaves the switch for the message below it, so a new enumerator without a case
  // of its own would also be reported as a lock kept too long.
  switch (taken.lock) {
    case LedgerLock::taken:
      return true;
    case LedgerLock::unavailable:
      services.err << "tolvy-ledger: warning: the file system cannot lock the ledger directory; "
                      "going on without the lock, as the door does\n";
      return true;
    case LedgerLock::refused:
      services.err << "tolvy-ledger: cannot take the ledger's lock on tolvy.lck: "
                   << failureText(taken.failure) << "; nothing done\n";
      return false;
    case LedgerLock::kept:
      break;
  }
  services.err << "tolvy-ledger: another run kept the ledger locked for "
               << ratio::kLedgerLockWait.count() << " seconds; nothing done\n";
  return false;
}

void sayTooLong(LedgerServices& services, std::string_view file, std::uint64_t line) {
  services.err << "tolvy-ledger: " << file << " line " << line
               << " is 32,767 bytes or more, longer than the door reads; run tolvy-ledger check\n";
}

// The users of the ledger a reader reads, ranked; false when it cannot be read.
bool rankLedger(LedgerServices& services, const LedgerOptions& options, TopUsers& top) {
  const std::optional<std::string_view> file = fileToRead(services.host.directory);
  if (!file) {
    services.err << "tolvy-ledger: no ledger (" << kLedgerName << ") here\n";
    return false;
  }
  TextFiles files(services.host.files, services.host.directory);
  const LinesRead read =
      readLines(files, *file, kLedgerChannel, [&](std::uint64_t number, std::string_view line) {
        const std::optional<RecordView> record = readRecord(line);
        // A line that is no record is passed over silently here; check is the command that names
        // such lines.
        if (!record) return;
        for (const std::string& name : options.excluded) {
          // The test is the one the door uses to find a user's own lines, so letter case is
          // ignored and a longer name is not caught: excluding "ANN" drops "Ann  5  .2  5  1" but
          // keeps "Ann Lee  5  .2  5  1".
          if (ratio::isRecordOf(line, name)) return;
        }
        top.offer(*record, number);
      });
  // Users offered before the long line are already in top, but false makes both callers stop
  // before they print or write, so a ranking of half a ledger is never shown.
  if (read.tooLong) {
    sayTooLong(services, *file, *read.tooLong);
    return false;
  }
  return true;
}

int listLedger(const LedgerOptions& options, LedgerServices& services) {
  TopUsers top(options.top, options.by);
  if (!rankLedger(services, options, top)) return kFailed;
  const std::vector<RankedUser> users = std::move(top).ranked();
  services.out << (options.json ? listJson(users) : listTable(users));
  return kSound;
}

int checkLedger(LedgerServices& services) {
  const std::optional<std::string_view> file = fileToRead(services.host.directory);
  if (!file) {
    services.err << "tolvy-ledger: no ledger (" << kLedgerName << ") here\n";
    return kFailed;
  }
  // Reading the work file is only a notice and adds no problem, so a sound work file still ends
  // with kSound.
  if (*file == kWorkFileName) {
    services.out << kWorkFileName << ": no " << kLedgerName
                 << " (a swap cut short); this is what the door's next run makes the ledger\n";
  }
  // Which line each name was first seen on, by the name letter case folded.
  std::unordered_map<std::string, std::uint64_t> seen;
  std::uint64_t problems = 0;
  TextFiles files(services.host.files, services.host.directory);
  const LinesRead read =
      readLines(files, *file, kLedgerChannel, [&](std::uint64_t number, std::string_view line) {
        const std::optional<RecordView> record = readRecord(line);
        if (!record) {
          ++problems;
          services.out << *file << ":" << number
                       << ": no record the door writes (a name, then four figures)\n";
          return;
        }
        const auto [first, added] = seen.try_emplace(foldedName(record->name), number);
        if (added) return;
        ++problems;
        services.out << *file << ":" << number << ": a second line for "
                     << shownName(record->name, record->name.size(), BulletinForm::ansi)
                     << " (the first is line " << first->second
                     << "); the door replaces both with one\n";
      });
  // Here a line that is too long is a finding, not a failure: it counts as one problem and the run
  // ends with kFound, where list and bulletin end with kFailed.
  if (read.tooLong) {
    ++problems;
    services.out << *file << ":" << *read.tooLong
                 << ": 32,767 bytes or more, over the door's limit of 32,766; the door stops "
                    "reading here, and so did check\n";
  }
  services.out << *file << ": " << read.lines << (read.lines == 1 ? " line" : " lines") << ", ";
  if (problems == 0) {
    services.out << "sound\n";
    return kSound;
  }
  services.out << problems << (problems == 1 ? " problem\n" : " problems\n");
  return kFound;
}

// What a sysop can do about a bulletin that could not be written.
std::string_view bulletinFailure(host::DosError error) {
  switch (error) {
    case host::DosError::fileNotFound:
    case host::DosError::pathNotFound:
      return "its directory does not exist";
    case host::DosError::accessDenied:
      return "access denied, or the disk is full or read-only";
    default:
      return "the system refused it";
  }
}

int writeBulletins(const LedgerOptions& options, LedgerServices& services) {
  // The ranking is fixed for bulletins; options.by is not consulted, only the number of users and
  // the exclusions.
  TopUsers top(options.top, RankBy::messagesPerCall);
  if (!rankLedger(services, options, top)) return kFailed;
  const std::vector<RankedUser> users = std::move(top).ranked();
  const std::string_view title = options.title ? std::string_view(*options.title) : kDefaultTitle;
  int status = kSound;
  // The ledger is read and ranked once, so every bulletin of a run shows the same users; only the
  // form differs, chosen from each path.
  for (const std::string& path : options.arguments) {
    const std::string bytes = renderBulletin(users, title, bulletinFormOf(path));
    // A signal that comes meanwhile ends the run once the file is whole, never leaving its
    // new copy beside it.
    services.host.system.holdEndSignals(true);
    const host::DosError error = services.system.replaceFileWhole(path, bytes);
    services.host.system.holdEndSignals(false);
    // One bulletin that fails does not stop the rest. With three paths and a failure on the
    // second, the third is still tried, and the run ends with kFailed.
    if (error == host::DosError::none) continue;
    services.err << "tolvy-ledger: cannot write the bulletin " << path << ": "
                 << bulletinFailure(error) << " (DOS error " << static_cast<int>(error) << ")\n";
    status = kFailed;
  }
  return status;
}

int runLocked(const LedgerOptions& options, LedgerServices& services) {
  const host::DosResult<int> ran = services.system.runCommand(options.arguments);
  // The command's own status is handed on unchanged, so a 1 or 2 from it looks the same as kFound
  // or kFailed; kNoCommand is kept for a command that never started.
  if (ran.ok()) return ran.value;
  services.err << "tolvy-ledger: cannot start " << options.arguments.front() << "\n";
  return kNoCommand;
}

int runLockedCommand(const LedgerOptions& options, LedgerServices& services) {
  switch (options.command) {
    case Command::list:
      return listLedger(options, services);
    case Command::check:
      return checkLedger(services);
    case Command::bulletin:
      return writeBulletins(options, services);
    case Command::remove:
      return removeUser(options.arguments.front(), services);
    case Command::lock:
      return runLocked(options, services);
    // startLedger has already answered these two, so they are listed only to keep the switch
    // complete.
    case Command::help:
    case Command::version:
      break;
  }
  return kSound;
}

}  // namespace

// Options in the result mean the run goes on; an int means it is over and is the exit status. A
// refused command line puts its reason and the usage on err, while usage that was asked for goes
// to out with kSound.
std::variant<LedgerOptions, int> startLedger(const std::vector<std::string>& args,
                                             std::ostream& out, std::ostream& err) {
  std::variant<LedgerOptions, std::string> parsed = parseLedgerOptions(args);
  if (const std::string* refused = std::get_if<std::string>(&parsed)) {
    err << "tolvy-ledger: " << *refused << "\n" << usageText();
    return kFailed;
  }
  LedgerOptions& options = std::get<LedgerOptions>(parsed);
  if (options.command == Command::help) {
    out << usageText();
    return kSound;
  }
  if (options.command == Command::version) {
    out << "tolvy-ledger " << TOLVY_VERSION << "\n";
    return kSound;
  }
  // options is a reference into parsed, so without the move the return would copy it.
  return std::move(options);
}

bool enterLedgerDirectory(LedgerOptions& options, std::ostream& err) {
  std::error_code error;
  // Must come before the directory changes: started in /bbs with /bbs/ledger as the directory,
  // "top.ans" has to mean /bbs/top.ans, not /bbs/ledger/top.ans. Other commands' arguments are
  // left as typed.
  if (options.command == Command::bulletin) {
    for (std::string& path : options.arguments) {
      path = std::filesystem::absolute(path, error).string();
      if (error) {
        err << "tolvy-ledger: cannot find where " << path << " is: " << error.message() << "\n";
        return false;
      }
    }
  }
  if (!options.directory) return true;
  std::filesystem::current_path(*options.directory, error);
  if (!error) return true;
  err << "tolvy-ledger: cannot enter " << *options.directory << ": " << error.message() << "\n";
  return false;
}

int runLedger(const LedgerOptions& options, LedgerServices& services) {
  // lock passes on the status of the command it runs, which may well be 2, so its own failures get
  // a number of their own.
  const int lockFailure = options.command == Command::lock ? kLockFailed : kFailed;
  // The try spans both the lock and the command, so a run-time error in either becomes one message
  // and a status. Other exceptions pass through to main, which ends with kFailed.
  try {
    if (!takeLock(services)) return lockFailure;
    return runLockedCommand(options, services);
  } catch (const RunTimeError& failure) {
    services.err << "tolvy-ledger: " << failureText(failure.number()) << "\n";
    return lockFailure;
  }
}

}  // namespace tolvy::ledger
