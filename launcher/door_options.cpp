#include "launcher/door_options.h"

#include <algorithm>
#include <limits>

#include "launcher/door32.h"
#include "launcher/enigma_db.h"

namespace tolvy::launcher {

std::string usageText() {
  std::string text =
      "Usage: tolvy-door [OPTION]... DROPFILE\n"
      "  or:  tolvy-door [OPTION]... [--socket N | --door32 FILE] [--telnet] DROPFILE\n"
      "Runs tolvy for one caller of a board: tolvy reads a private copy of DROPFILE\n"
      "with DOS line ends and keeps its ledger in DIR. Afterwards the caller's screen\n"
      "is held until a key, a hang-up or the pause; so is a failure report, and the\n"
      "line that says when the door cannot run.\n"
      "\n"
      "  --dir DIR          the ledger directory, holding tolvy.dat (default: the\n"
      "                     current one)\n"
      "  --log FILE         append one line about the run to FILE (relative: in DIR)\n"
      "  --comspec PATH     the command interpreter for the ledger swap (default:\n"
      "                     tolvy's own)\n"
      "  --no-wait          accepted for older set-ups; changes nothing: tolvy's input\n"
      "                     is always the null device, and tolvy waits for no key\n"
      "  --pause SECONDS    hold the caller's screen at most this long (default 30;\n"
      "                     0: not at all)\n"
      "  --socket N         the caller's socket, as the board numbers it: tolvy's\n"
      "                     screen is relayed to it\n"
      "  --door32 FILE      the connection DOOR32.SYS names (type 0: the standard\n"
      "                     handles)\n"
      "  --telnet           the socket is raw telnet: each 0FFh byte is sent doubled\n";
  if (kReadsEnigmaDatabase) {
    text +=
        "  --enigma-db FILE   line 52 from ENiGMA's user database FILE (relative: in\n"
        "                     DIR)\n";
  }
  text +=
      "  --bulletin FILE    after a run that replaced the ledger, write FILE as\n"
      "                     tolvy-ledger bulletin FILE does (relative: in DIR); may be\n"
      "                     given more than once\n"
      "  --help             show this text and exit\n"
      "  --version          show the version and exit\n"
      "\n"
      "Exit status: 0 after a normal run, 1 after a run-time error report or a swap\n"
      "that left the ledger as it was, 2 when tolvy could not be run.\n";
  return text;
}

namespace {

std::string valueOf(std::span<const std::string> arguments, std::size_t& i, std::string_view name,
                    std::size_t equals) {
  const std::string& argument = arguments[i];
  std::string value;
  if (equals != std::string::npos) {
    value = argument.substr(equals + 1);
  } else if (i + 1 < arguments.size()) {
    value = arguments[++i];
  } else {
    throw UsageError(std::string(name) + " needs a value");
  }
  if (value.empty()) throw UsageError(std::string(name) + " needs a value");
  return value;
}

int pauseOf(const std::string& value) {
  const std::optional<long long> seconds = wholeNumber(value);
  if (!seconds || *seconds > kLongestPause) {
    throw UsageError("--pause takes whole seconds from 0 to " + std::to_string(kLongestPause));
  }
  return static_cast<int>(*seconds);
}

host::Connection connectionOf(const std::string& value) {
  const std::optional<long long> number = wholeNumber(value);
  if (!number || *number > std::numeric_limits<host::Connection>::max()) {
    throw UsageError("--socket takes the number of a descriptor");
  }
  return static_cast<host::Connection>(*number);
}

// The options that take a value.
constexpr std::string_view kValueOptions[] = {"--dir",    "--log",    "--comspec",   "--pause",
                                              "--socket", "--door32", "--enigma-db", "--bulletin"};

// An option that takes a value, given its value.
void takeValue(DoorOptions& options, const std::string& name, const std::string& value) {
  if (name == "--dir") {
    options.directory = value;
  } else if (name == "--log") {
    options.logFile = value;
  } else if (name == "--comspec") {
    options.comspec = value;
  } else if (name == "--pause") {
    options.pauseSeconds = pauseOf(value);
  } else if (name == "--socket") {
    options.socket = connectionOf(value);
  } else if (name == "--door32") {
    options.door32 = value;
  } else if (name == "--bulletin") {
    options.bulletins.push_back(value);
  } else {
    options.enigmaDatabase = value;
  }
}

}  // namespace

DoorCommand parseDoorCommand(std::span<const std::string> arguments) {
  DoorCommand command;
  DoorOptions& options = command.options;
  std::optional<std::string> dropFile;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (optionsEnded || !argument.starts_with("-") || argument == "-") {
      if (dropFile) throw UsageError("more than one drop file: " + *dropFile + " and " + argument);
      dropFile = argument;
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    if (argument == "--help") return DoorCommand{Request::help, {}};
    if (argument == "--version") return DoorCommand{Request::version, {}};
    // Older recipes give it; tolvy waits for no key under the launcher whatever they say.
    if (argument == "--no-wait") continue;
    if (argument == "--telnet") {
      options.telnet = true;
      continue;
    }
    // --name VALUE or --name=VALUE
    const std::size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    if (std::find(std::begin(kValueOptions), std::end(kValueOptions), name) ==
        std::end(kValueOptions)) {
      throw UsageError("unknown option " + argument);
    }
    takeValue(options, name, valueOf(arguments, i, name, equals));
  }
  if (options.socket && options.door32) {
    throw UsageError("--socket and --door32 both name the caller's connection: give one");
  }
  if (options.telnet && !options.socket && !options.door32) {
    throw UsageError("--telnet needs --socket or --door32");
  }
  if (!dropFile) throw UsageError("no drop file given");
  options.dropFile = *dropFile;
  return command;
}

}  // namespace tolvy::launcher
