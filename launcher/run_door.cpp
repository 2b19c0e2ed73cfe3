#include "launcher/run_door.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "launcher/bulletin.h"
#include "launcher/caller_screen.h"
#include "launcher/door32.h"
#include "launcher/drop_lines.h"
#include "launcher/enigma_db.h"
#include "launcher/hold.h"
#include "launcher/launch_error.h"
#include "launcher/run_log.h"
#include "launcher/socket_rules.h"
#include "launcher/tolvy_end.h"
#include "launcher/whole_number.h"
#include "text/ascii_case.h"
#include "text/door_sys.h"
#include "text/dos_name.h"

namespace tolvy::launcher {
namespace {

constexpr std::string_view kComspec = "COMSPEC=";
constexpr std::string_view kTerm = "TERM=";
// A terminal type every caller's terminal program takes, where the board names none.
constexpr std::string_view kDefaultTerm = "ansi";

// Where the caller is: the standard handles, or a connection with its byte rules.
struct Caller {
  std::optional<host::Connection> socket;
  bool asciiOnly = false;  // DOOR32.SYS emulation 0
};

// What the run did, for the log, the exit status and the hold.
struct DoorRunState {
  LogEntry entry;
  std::optional<host::LogFile> log;
  Caller caller;
  int status = kNotRun;
  int endingSignal = 0;  // the signal that ended tolvy, or came before it started
  bool tolvyRan = false;
  bool refused = false;  // a launch error kept tolvy from running
};

// The directory keeps its separator, so the two parts join again as they are: "/a/DOOR.SYS" gives
// "/a/" and "DOOR.SYS". A bare name gives "." as a directory that can be listed.
std::pair<std::string, std::string> splitLastPart(const std::string& path) {
  std::size_t at = path.size();
  while (at > 0 && !text::isNameSeparator(path[at - 1])) --at;
  if (at == 0) return {".", path};
  return {path.substr(0, at), path.substr(at)};
}

class DoorRun {
 public:
  DoorRun(const DoorOptions& options, host::DoorHost& host)
      : options_(options),
        files_(host),
        caller_(host),
        process_(host),
        log_(host),
        signals_(host) {}

  int run() {
    state_.entry.time = log_.localTime();
    state_.entry.dropFile = files_.absolutePath(options_.dropFile);
    openLog();
    try {
      runSteps();
    } catch (const LaunchError& error) {
      refuse(error.what());
    } catch (const std::bad_alloc&) {
      refuse("out of memory");
    } catch (const std::exception& error) {
      refuse(fittedMessage("internal error: ", error.what(), ""));
    } catch (...) {
      refuse("internal error");
    }
    writeBulletins();
    appendLog();
    files_.removePrivateCopy();
    if (state_.endingSignal != 0) signals_.endBy(state_.endingSignal);
    try {
      if (state_.tolvyRan) {
        hold({});
      } else if (state_.refused) {
        showCannotRun();
      }
    } catch (...) {
      // The run's end is logged and its status stands; only the wait is lost.
    }
    return state_.status;
  }

 private:
  void runSteps() {
    // The caller first, so that whatever keeps tolvy from running can be shown there.
    std::optional<host::Connection> socket = options_.socket;
    if (options_.door32) socket = readConnection();
    if (socket) {
      checkConnection(*socket);
      state_.caller.socket = socket;
    }
    const std::string dropFile = readBoardDropFile();
    std::string copy = withDosLineEnds(dropFile);
    state_.entry.caller = callerLines(copy);
    if (options_.enigmaDatabase) copy = withMessagesFromDatabase(copy);
    checkLedgerDirectory();
    const DoorResult<std::string> privateCopy = files_.makePrivateCopy(options_.directory, copy);
    if (!privateCopy.ok()) {
      raiseLaunchError(launchMessage("cannot make the private copy", privateCopy.failure()));
    }
    // A signal that came before tolvy could take it ends the run here, tolvy never started.
    if (const int signal = signals_.takeEndSignal(); signal != 0) {
      state_.endingSignal = signal;
      state_.entry.fields.emplace_back("signal", signals_.signalName(signal));
      return;
    }
    runTolvy(privateCopy.value());
  }

  template <class T>
  using DoorResult = host::DoorResult<T>;

  std::string readBoardDropFile() {
    const host::BoardFileChecks checks{.refuseLinks = files_.runsPrivileged(),
                                       .requireDirectoryOwner = files_.runsPrivileged()};
    DoorResult<host::BoardFile> read = files_.readBoardFile(options_.dropFile, checks);
    if (!read.ok() && read.failure().refusal == host::Refusal::missing) {
      if (const std::optional<std::string> other = sameNameInOtherCase(options_.dropFile)) {
        read = files_.readBoardFile(*other, checks);
      }
    }
    if (!read.ok()) raiseLaunchError(launchMessage("cannot read the drop file", read.failure()));
    return std::move(read.value().bytes);
  }

  // Boards differ in the letter case of a drop file's name (DOOR.SYS, door.sys): the entry
  // of the same directory whose name differs only in letter case, the first in byte order.
  std::optional<std::string> sameNameInOtherCase(const std::string& path) {
    const auto [directory, name] = splitLastPart(path);
    const DoorResult<std::vector<std::string>> entries = files_.directoryEntries(directory);
    if (!entries.ok()) return std::nullopt;
    std::optional<std::string> best;
    for (const std::string& entry : entries.value()) {
      if (entry != name && text::equalsFolded(entry, name) && (!best || entry < *best)) {
        best = entry;
      }
    }
    if (!best) return std::nullopt;
    return directory == "." && !path.starts_with("./") ? *best : directory + *best;
  }

  std::optional<host::Connection> readConnection() {
    const std::string path = files_.resolvedPath(options_.directory, *options_.door32);
    const host::BoardFileChecks checks{.refuseLinks = files_.runsPrivileged(),
                                       .requireDirectoryOwner = files_.runsPrivileged()};
    const DoorResult<host::BoardFile> read = files_.readBoardFile(path, checks);
    if (!read.ok()) {
      raiseLaunchError(launchMessage("cannot read the DOOR32.SYS file", read.failure()));
    }
    const std::variant<Door32, std::string> door32 =
        readDoor32(withDosLineEnds(read.value().bytes));
    if (const std::string* wrong = std::get_if<std::string>(&door32)) {
      raiseLaunchError(launchMessage("cannot use the DOOR32.SYS file", path, *wrong));
    }
    const Door32& connection = std::get<Door32>(door32);
    state_.caller.asciiOnly = connection.asciiOnly;
    return connection.socket;
  }

  void checkConnection(host::Connection socket) {
    const host::HandleKind kind = caller_.connectionKind(socket);
    const std::string what = caller_.connectionName(socket);
    if (kind == host::HandleKind::closed) {
      raiseLaunchError(launchMessage("cannot use the caller's socket,", what, "it is not open"));
    }
    if (kind == host::HandleKind::file) {
      raiseLaunchError(
          launchMessage("cannot use the caller's socket,", what, "it is a file, no connection"));
    }
  }

  std::string withMessagesFromDatabase(const std::string& copy) {
    const std::string path = files_.resolvedPath(options_.directory, *options_.enigmaDatabase);
    constexpr std::string_view kWhat = "cannot read the user database";
    if (const host::DoorStatus notFile = files_.checkRegularFile(path)) {
      raiseLaunchError(launchMessage(kWhat, *notFile));
    }
    const std::string userLine = dropLine(copy, text::door_sys::kUserNumberLine);
    const std::optional<long long> user = wholeNumber(userLine);
    if (!user) {
      raiseLaunchError(launchMessage(kWhat, path, "line 26 of the drop file is no user number"));
    }
    const std::variant<std::int64_t, std::string> count = enigmaPostCount(path, *user);
    if (const std::string* wrong = std::get_if<std::string>(&count)) {
      raiseLaunchError(launchMessage(kWhat, path, *wrong));
    }
    const std::string messages = std::to_string(std::get<std::int64_t>(count));
    state_.entry.caller.messages = messages;
    return withDropLine(copy, text::door_sys::kMessagesLine, messages);
  }

  void checkLedgerDirectory() {
    const DoorResult<host::DirectoryFacts> facts = files_.ledgerDirectory(options_.directory);
    if (!facts.ok()) {
      raiseLaunchError(launchMessage("cannot use the ledger directory", facts.failure()));
    }
    if (facts.value().writableByOthers) {
      warn(launchMessage("the ledger directory", options_.directory,
                         "writable by its group or by others, who can replace the ledger",
                         kLongestWarning),
           true);
    }
  }

  std::vector<std::string> tolvyEnvironment() const {
    const bool setsTerm = state_.caller.asciiOnly || state_.caller.socket;
    std::optional<std::string> boardTerm;
    std::vector<std::string> environment;
    for (const std::string& entry : process_.environment()) {
      if (entry.starts_with(kComspec)) continue;
      if (entry.starts_with(kTerm) && setsTerm) {
        boardTerm = entry.substr(kTerm.size());
        continue;
      }
      environment.push_back(entry);
    }
    if (options_.comspec) environment.push_back(std::string(kComspec) + *options_.comspec);
    // A caller who asked for plain text gets tolvy's redirected lines; on a connection of
    // the launcher's own, the board's terminal type stands for the caller's.
    if (state_.caller.asciiOnly) {
      environment.push_back(std::string(kTerm) + "dumb");
    } else if (state_.caller.socket) {
      const bool named = boardTerm && !boardTerm->empty();
      environment.push_back(std::string(kTerm) + (named ? *boardTerm : std::string(kDefaultTerm)));
    }
    return environment;
  }

  void runTolvy(const std::string& copyPath) {
    const host::TolvyStart start{.program = process_.tolvyProgram(),
                                 .directory = options_.directory,
                                 .arguments = {copyPath},
                                 .environment = tolvyEnvironment(),
                                 // The launcher's hold is the one wait for a key, bounded.
                                 .inputFromNullDevice = true};
    SocketRules rules(iacGoingOut());
    const std::optional<host::Connection> socket = state_.caller.socket;
    const host::ConnectionRoute route = caller_.connectionRoute();
    if (socket) startCallerScreen(*socket, route, rules);
    const DoorResult<host::TolvyEnd> end =
        socket ? process_.runTolvyOnConnection(start, *socket, rules) : process_.runTolvy(start);
    if (!end.ok()) raiseLaunchError(launchMessage("cannot start", end.failure()));
    state_.tolvyRan = true;
    const host::TolvyEnd& ended = end.value();
    EndMeaning meaning = describeEnd(ended, signals_.signalName(ended.signal));
    state_.status = meaning.status;
    state_.endingSignal = ended.signal;
    for (auto& field : meaning.fields) state_.entry.fields.push_back(std::move(field));
    // A signal that came as tolvy was ending, too late to end it, still ends the launcher,
    // after the log line and the copy, instead of the hold.
    if (state_.endingSignal == 0) {
      if (const int signal = signals_.takeEndSignal(); signal != 0) {
        state_.endingSignal = signal;
        state_.entry.fields.emplace_back("signal", signals_.signalName(signal));
      }
    }
  }

  IacGoingOut iacGoingOut() const {
    return options_.telnet ? IacGoingOut::doubled : IacGoingOut::asIs;
  }

  // A caller who cannot be sent the start of the screen is gone; tolvy still runs, so that
  // the record is kept.
  void startCallerScreen(host::Connection socket, host::ConnectionRoute route,
                         host::ConnectionRules& rules) {
    const std::string_view start = callerScreenStart(route, state_.caller.asciiOnly);
    if (start.empty()) return;
    std::string bytes;
    rules.toCaller(start, bytes);
    static_cast<void>(caller_.sendToCaller(socket, bytes));
  }

  // The caller is the socket, or standard handles that are a screen; the line goes nowhere
  // else, since a board that reads them itself shows no door's output.
  void showCannotRun() {
    if (!state_.caller.socket && !isCallersScreen(caller_.standardHandle(1))) return;
    hold(kCannotRunLine);
  }

  void hold(std::string_view line) {
    holdScreen(caller_,
               HoldPlace{.socket = state_.caller.socket,
                         .pauseSeconds = options_.pauseSeconds,
                         .iacGoingOut = iacGoingOut()},
               line);
  }

  // Only a run that replaced the ledger changes what a bulletin shows; a run that is to end
  // by a signal ends now, and leaves the bulletins to the next call.
  void writeBulletins() {
    if (options_.bulletins.empty() || state_.status != kNormalEnd || state_.refused) return;
    if (state_.endingSignal != 0) {
      warn("no bulletin written: the launcher ends by " + signals_.signalName(state_.endingSignal),
           true);
      return;
    }
    std::vector<std::string> paths;
    try {
      for (const std::string& file : options_.bulletins) {
        paths.push_back(files_.resolvedPath(options_.directory, file));
      }
      for (const std::string& warning :
           launcher::writeBulletins(process_, signals_, options_.directory, paths)) {
        warn(warning, true);
      }
    } catch (...) {
      warn("no bulletin written: internal error", true);
    }
    if (const int signal = signals_.takeEndSignal(); signal != 0) {
      state_.endingSignal = signal;
      state_.entry.fields.emplace_back("signal", signals_.signalName(signal));
    }
  }

  void openLog() {
    if (!options_.logFile) return;
    const std::string path = files_.resolvedPath(options_.directory, *options_.logFile);
    const DoorResult<host::LogFile> log = log_.openLog(path);
    if (!log.ok()) {
      const host::DoorFailure& failure = log.failure();
      const std::string reason = failure.refusal == host::Refusal::throughLink
                                     ? std::string("a symbolic link, never followed")
                                     : failureReason(failure);
      warn(launchMessage("cannot open the log", failure.path,
                         reason + "; the run goes on without it", kLongestWarning),
           false);
      return;
    }
    state_.log = log.value();
  }

  void appendLog() {
    if (!state_.log) return;
    if (const host::DoorStatus failed = log_.appendLog(*state_.log, logLine(state_.entry))) {
      warn(launchMessage("cannot write the log", *failed, kLongestWarning), false);
    }
  }

  void warn(const std::string& message, bool logged) {
    log_.writeStandardError(std::string(kLineStart) + std::string(kWarningStart) + message + "\n");
    if (logged) state_.entry.fields.emplace_back("warning", message);
  }

  void refuse(const std::string& message) {
    log_.writeStandardError(std::string(kLineStart) + message + "\n");
    state_.entry.fields.emplace_back("error", message);
    state_.status = kNotRun;
    state_.refused = true;
  }

  const DoorOptions& options_;
  host::BoardFiles& files_;
  host::CallerConnection& caller_;
  host::TolvyProcess& process_;
  host::RunLog& log_;
  host::EndingSignals& signals_;
  DoorRunState state_;
};

}  // namespace

int runDoor(const DoorOptions& options, host::DoorHost& host) {
  return DoorRun(options, host).run();
}

int runDoorCommand(std::span<const std::string> arguments, host::DoorHost& host) {
  try {
    const DoorCommand command = parseDoorCommand(arguments);
    switch (command.request) {
      case Request::help:
        host.writeStandardOutput(usageText());
        return kNormalEnd;
      case Request::version:
        host.writeStandardOutput("tolvy-door " TOLVY_VERSION "\n");
        return kNormalEnd;
      case Request::run:
        break;
    }
    return runDoor(command.options, host);
  } catch (const UsageError& error) {
    // The board may show it the caller: one line, whatever bytes the arguments held.
    host.writeStandardError(std::string(kLineStart) +
                            fittedMessage("", error.what(), "; see tolvy-door --help") + "\n");
  } catch (const std::bad_alloc&) {
    host.writeStandardError("tolvy-door: out of memory\n");
  } catch (...) {
    host.writeStandardError("tolvy-door: internal error\n");
  }
  return kNotRun;
}

}  // namespace tolvy::launcher
