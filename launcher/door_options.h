#pragma once

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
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

/// Reads the arguments after the program's name; throws UsageError.
DoorCommand parseDoorCommand(std::span<const std::string> arguments);

/// The --help text, of this build: lines of at most 79 columns.
std::string usageText();

}  // namespace tolvy::launcher
