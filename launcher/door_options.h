#pragma once

#include <optional>
#include <span>
#include <stdexcept>
#include <string>

namespace tolvy::launcher {

/// What the command line asks of one run.
struct DoorOptions {
  std::string directory = ".";  // the ledger directory tolvy runs in
  std::optional<std::string> logFile;
  std::optional<std::string> comspec;  // nothing: no COMSPEC, tolvy's own interpreter
  bool noWait = false;                 // standard input from the null device
  std::string dropFile;
};

enum class Request { run, help, version };

struct DoorCommand {
  Request request = Request::run;
  DoorOptions options;
};

/// A command line the launcher cannot make sense of.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Reads the arguments after the program's name; throws UsageError.
DoorCommand parseDoorCommand(std::span<const std::string> arguments);

/// The --help text.
extern const char* const kUsageText;

}  // namespace tolvy::launcher
