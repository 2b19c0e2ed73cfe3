#include "launcher/door_options.h"

namespace tolvy::launcher {

const char* const kUsageText =
    "Usage: tolvy-door [--dir DIR] [--log FILE] [--comspec PATH] [--no-wait] DROPFILE\n"
    "Runs tolvy for one caller of a board: tolvy reads a private copy of DROPFILE with\n"
    "DOS line ends and keeps its ledger in DIR.\n"
    "\n"
    "  --dir DIR       the ledger directory, holding tolvy.dat (default: the current one)\n"
    "  --log FILE      append one line about the run to FILE\n"
    "  --comspec PATH  the command interpreter for the ledger swap (default: tolvy's own)\n"
    "  --no-wait       standard input from /dev/null: a failure report waits for no key\n"
    "  --help          show this text and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "Exit status: 0 after a normal run, 1 after a run-time error report, 2 when tolvy\n"
    "could not be run.\n";

DoorCommand parseDoorCommand(std::span<const std::string> arguments) {
  DoorCommand command;
  DoorOptions& options = command.options;
  std::optional<std::string> directory;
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
    if (argument == "--no-wait") {
      options.noWait = true;
      continue;
    }
    // --name VALUE or --name=VALUE
    const std::size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    std::optional<std::string>* target = nullptr;
    if (name == "--dir") target = &directory;
    if (name == "--log") target = &options.logFile;
    if (name == "--comspec") target = &options.comspec;
    if (target == nullptr) throw UsageError("unknown option " + argument);
    if (equals != std::string::npos) {
      *target = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      *target = arguments[++i];
    } else {
      throw UsageError(name + " needs a value");
    }
    if ((*target)->empty()) throw UsageError(name + " needs a value");
  }
  if (!dropFile) throw UsageError("no drop file given");
  options.dropFile = *dropFile;
  if (directory) options.directory = *directory;
  return command;
}

}  // namespace tolvy::launcher
