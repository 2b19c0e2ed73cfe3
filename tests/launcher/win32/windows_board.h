#pragma once

// A Windows board as the launcher's tests set it up: a ledger directory, node directories,
// a log; the caller's side of a telnet connection; and programs started in the background,
// on a console of their own or on pipes, as the boards start doors.
//
//   WindowsBoard board;
//   RunningProgram boardProgram(TOLVY_BOARD_BINARY, {...}, {.console = Console::fresh});
//   CallerConnection caller(board.portOf(...));
//   const std::string screen = caller.receiveUntil(launcher::kHoldPrompt);
//   caller.send("x");

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/binary_run.h"

namespace tolvy::testing {

/// The environment of a board's door: this process's, without the variables the runs would
/// otherwise pick up, and with those given in place of its own.
std::vector<std::string> doorEnvironment(const std::vector<std::string>& extra = {});

class WindowsBoard {
 public:
  WindowsBoard();

  /// The ledger directory, with an empty tolvy.dat to begin with.
  const TempDirectory& ledger() const { return ledger_; }
  /// A path under the nodes' directory; makeDirectory makes the directories on the way.
  std::string pathOf(std::string_view relative) const;
  void makeDirectory(std::string_view relative) const;
  void writeDropFile(std::string_view relative, std::string_view bytes) const;
  std::string logPath() const { return ledger_.pathOf("tolvy-door.log"); }
  std::vector<std::string> logLines() const;
  /// What the launcher left of its private copies in the ledger directory: nothing, once a
  /// run is over.
  std::vector<std::string> copiesLeft() const;
  /// The options that point a run at this board.
  std::vector<std::string> boardOptions() const;
  /// Runs tolvy-door from the nodes' directory with the board's options, then those given.
  RunResult run(std::vector<std::string> arguments,
                const std::vector<std::string>& extraEnvironment = {}) const;

 private:
  TempDirectory ledger_;
  TempDirectory nodes_;
};

enum class Console {
  none,   // as a service starts a program
  fresh,  // a console of its own, as a board's node has
};

struct StartOptions {
  Console console = Console::none;
  /// Standard input and output on pipes that the test writes and reads, as Synchronet's
  /// "Standard" I/O method connects a door; otherwise the null device and a file.
  bool pipes = false;
  std::vector<std::string> environment = doorEnvironment();
};

/// A program started in the background, with its arguments on its command line as they
/// stand, one blank between them.
class RunningProgram {
 public:
  RunningProgram(const std::string& program, const std::string& directory,
                 const std::vector<std::string>& arguments, const StartOptions& options);
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  /// The exit status; nothing when the timeout passed first.
  std::optional<int> waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  /// What the program has written on its standard output pipe so far and goes on writing,
  /// until it ends with `text`, the pipe ends or the timeout passes.
  std::string receiveUntil(std::string_view text,
                           std::chrono::milliseconds timeout = std::chrono::seconds(20));
  /// Everything written until the program's end of the pipe closes.
  std::string receiveToEnd(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  /// Bytes for its standard input pipe.
  void send(std::string_view bytes);
  std::string standardOutput() const;
  std::string standardError() const;

 private:
  bool receiveSome();

  TempDirectory capture_;
  void* process_ = nullptr;
  void* input_ = nullptr;   // the test's end of the input pipe
  void* output_ = nullptr;  // the test's end of the output pipe
  std::string received_;
  std::optional<int> status_;
};

/// The caller's side of a telnet connection to 127.0.0.1.
class CallerConnection {
 public:
  explicit CallerConnection(int port);
  ~CallerConnection();
  CallerConnection(const CallerConnection&) = delete;
  CallerConnection& operator=(const CallerConnection&) = delete;

  /// What the caller has received so far and goes on receiving, until the bytes end with
  /// `text`, the connection ends or the timeout passes.
  std::string receiveUntil(std::string_view text,
                           std::chrono::milliseconds timeout = std::chrono::seconds(20));
  /// Everything received until the board ends the connection (or the timeout passes).
  std::string receiveToEnd(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  void send(std::string_view bytes);
  /// The caller hangs up.
  void hangUp();

 private:
  bool receiveSome(std::chrono::milliseconds timeout);

  unsigned long long socket_;
  std::string received_;
  bool open_ = true;
};

/// The port a test board wrote into its port file, once it listens; nothing when it failed
/// or the timeout passed.
std::optional<int> boardPort(const std::string& portFile,
                             std::chrono::milliseconds timeout = std::chrono::seconds(20));

}  // namespace tolvy::testing
