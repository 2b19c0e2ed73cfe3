#pragma once

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/door_host.h"

namespace tolvy::launcher {

/// The longest --pause, in seconds.
inline constexpr int kLongestPause = 3600;

/// What the command line asks of one run.
struct DoorOptions {
  std::string directory = ".";  // the ledger directory tolvy runs in
  std::optional<std::string> logFile;
  std::optional<std::string> comspec;         // nothing: no COMSPEC, tolvy's own interpreter
  int pauseSeconds = 30;                      // how long the caller's screen is held for a key
  std::optional<host::Connection> socket;     // the caller's socket, as the board numbers it
  std::optional<std::string> door32;          // DOOR32.SYS, naming the connection
  bool telnet = false;                        // the socket is raw telnet: 0FFh doubled going out
  std::optional<std::string> enigmaDatabase;  // ENiGMA's user database, for line 52
  std::vector<std::string> bulletins;         // written after a run that replaced the ledger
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

/// One option of the command line, with its line in the usage text.
struct DoorOption {
  enum class Shown { always, whenReadingEnigma };
  std::string_view name;   // "--dir"
  std::string_view value;  // what the usage text calls its value; empty: it takes none
  std::string_view help;   // its words in the usage text, '\n' where they break
  void (*take)(DoorCommand& command, const std::string& value);  // empty value for a flag
  Shown shown = Shown::always;
  /// Whether this build's usage text lists it; the parser takes every option in every build.
  bool shownInThisBuild() const;
};

/// Every option the launcher takes, in the usage text's order.
extern const std::span<const DoorOption> kDoorOptions;

/// Reads the arguments after the program's name; throws UsageError.
DoorCommand parseDoorCommand(std::span<const std::string> arguments);

/// The --help text, of this build: lines of at most 79 columns.
std::string usageText();

}  // namespace tolvy::launcher
