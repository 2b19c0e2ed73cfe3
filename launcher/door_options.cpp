/*
 * Turns the launcher's arguments into a DoorCommand and prints the matching usage text, both from
 * one table of options. Each row carries its name, the name of its value, its help and a function
 * that stores the value, so a new option is a new row. The parser looks up a row, fetches its
 * value if it takes one and calls that function; rules between options are checked once all
 * arguments are read. Bad input leaves as a UsageError.
 */
#include "launcher/door_options.h"

#include <algorithm>
#include <limits>

#include "launcher/enigma_db.h"
#include "launcher/whole_number.h"

namespace tolvy::launcher {

namespace {

// Takes the value after the first "=", so "--log=a=b" gives "a=b". Without one it takes the next
// argument and moves the caller's index onto it, so the parser does not read it again. That
// argument is taken whatever it looks like: "--dir --log" makes "--log" the directory. An empty
// value is refused in both forms.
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
  // The upper bound is tested while the number is still a long long, so the cast to int below
  // cannot change it.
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

// Where the usage text's help of an option starts, and the room the name and value have.
constexpr std::size_t kHelpColumn = 21;

// Every option, in the usage text's order: the parser, the usage text and the tests read it.
constexpr DoorOption kOptionRows[] = {
    {"--dir", "DIR", "the ledger directory, holding tolvy.dat (default: the\ncurrent one)",
     [](DoorCommand& command, const std::string& value) { command.options.directory = value; }},
    {"--log", "FILE", "append one line about the run to FILE (relative: in DIR)",
     [](DoorCommand& command, const std::string& value) { command.options.logFile = value; }},
    {"--comspec", "PATH", "the command interpreter for the ledger swap (default:\ntolvy's own)",
     [](DoorCommand& command, const std::string& value) { command.options.comspec = value; }},
    // Older recipes give it; tolvy waits for no key under the launcher whatever they say.
    {"--no-wait", "",
     "accepted for older set-ups; changes nothing: tolvy's input\nis always the null device, "
     "and tolvy waits for no key",
     [](DoorCommand&, const std::string&) {}},
    {"--pause", "SECONDS",
     "hold the caller's screen at most this long (default 30;\n0: not at all)",
     [](DoorCommand& command, const std::string& value) {
       command.options.pauseSeconds = pauseOf(value);
     }},
    {"--socket", "N",
     "the caller's socket, as the board numbers it: tolvy's\nscreen is relayed to it",
     [](DoorCommand& command, const std::string& value) {
       command.options.socket = connectionOf(value);
     }},
    {"--door32", "FILE", "the connection DOOR32.SYS names (type 0: the standard\nhandles)",
     [](DoorCommand& command, const std::string& value) { command.options.door32 = value; }},
    {"--telnet", "", "the socket is raw telnet: each 0FFh byte is sent doubled",
     [](DoorCommand& command, const std::string&) { command.options.telnet = true; }},
    {"--enigma-db", "FILE", "line 52 from ENiGMA's user database FILE (relative: in\nDIR)",
     [](DoorCommand& command, const std::string& value) { command.options.enigmaDatabase = value; },
     DoorOption::Shown::whenReadingEnigma},
    {"--bulletin", "FILE",
     "after a run that replaced the ledger, write FILE as\ntolvy-ledger bulletin FILE does "
     "(relative: in DIR); may be\ngiven more than once",
     [](DoorCommand& command, const std::string& value) {
       // Adds to the list, where the other options that store a value overwrite it, so that for
       // those the last one given wins.
       command.options.bulletins.push_back(value);
     }},
    {"--help", "", "show this text and exit",
     [](DoorCommand& command, const std::string&) { command.request = Request::help; }},
    {"--version", "", "show the version and exit",
     [](DoorCommand& command, const std::string&) { command.request = Request::version; }},
};

}  // namespace

// constinit has the compiler reject an initialiser that would run at start-up, so the table can be
// read from other static initialisers too.
constinit const std::span<const DoorOption> kDoorOptions{kOptionRows};

// Decides on the usage text alone: the parser does not ask, and so accepts an option that the help
// leaves out.
bool DoorOption::shownInThisBuild() const {
  return shown == Shown::always || kReadsEnigmaDatabase;
}

std::string usageText() {
  std::string text =
      "Usage: tolvy-door [OPTION]... DROPFILE\n"
      "  or:  tolvy-door [OPTION]... [--socket N | --door32 FILE] [--telnet] DROPFILE\n"
      "Runs tolvy for one caller of a board: tolvy reads a private copy of DROPFILE\n"
      "with DOS line ends and keeps its ledger in DIR. Afterwards the caller's screen\n"
      "is held until a key, a hang-up or the pause; so is a failure report, and the\n"
      "line that says when the door cannot run.\n"
      "\n";
  for (const DoorOption& option : kDoorOptions) {
    if (!option.shownInThisBuild()) continue;
    std::string line = "  " + std::string(option.name);
    if (!option.value.empty()) line += " " + std::string(option.value);
    // Pads the name and value to the help column, but would also cut a longer one. The longest row
    // now, "  --enigma-db FILE", has 18 characters and gets three blanks, so a new row must stay
    // below 21.
    line.resize(kHelpColumn, ' ');
    std::string_view help = option.help;
    // Writes the help up to its last line break; the rest follows after the loop. Once the first
    // line is out, the name gives way to blanks, so that continuation lines start in the same
    // column.
    for (std::size_t end = help.find('\n'); end != std::string_view::npos; end = help.find('\n')) {
      text += line + std::string(help.substr(0, end)) + "\n";
      line.assign(kHelpColumn, ' ');
      help.remove_prefix(end + 1);
    }
    text += line + std::string(help) + "\n";
  }
  text +=
      "\n"
      "Exit status: 0 after a normal run, 1 after a run-time error report or a swap\n"
      "that left the ledger as it was, 2 when tolvy could not be run.\n";
  return text;
}

DoorCommand parseDoorCommand(std::span<const std::string> arguments) {
  DoorCommand command;
  DoorOptions& options = command.options;
  std::optional<std::string> dropFile;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // A lone "-" is a drop file name, as is anything after "--", even one that begins with a dash.
    // An empty argument counts as well, which is why dropFile is an optional and not tested for
    // being empty.
    if (optionsEnded || !argument.starts_with("-") || argument == "-") {
      if (dropFile) throw UsageError("more than one drop file: " + *dropFile + " and " + argument);
      dropFile = argument;
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    // --name VALUE or --name=VALUE
    const std::size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    const auto option =
        std::find_if(kDoorOptions.begin(), kDoorOptions.end(),
                     [&name](const DoorOption& candidate) { return candidate.name == name; });
    // Names must match in full, with no abbreviations. A value given to an option that takes none,
    // as in "--telnet=1", is refused here too and not silently dropped.
    if (option == kDoorOptions.end() || (option->value.empty() && equals != std::string::npos)) {
      throw UsageError("unknown option " + argument);
    }
    option->take(command,
                 option->value.empty() ? std::string() : valueOf(arguments, i, name, equals));
    // Help and version end the parse at once with default options, so no drop file is needed and
    // later arguments go unchecked. A mistake before them has already thrown.
    if (command.request != Request::run) return DoorCommand{command.request, {}};
  }
  // These checks wait until the loop is over, so that the order of the options makes no
  // difference: "--telnet --socket 5" is as good as the reverse.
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
