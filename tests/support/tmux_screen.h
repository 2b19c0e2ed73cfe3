#pragma once

// Runs a program on a real terminal emulator: a detached tmux window of a fixed size on a
// private server, so that a test can read the screen as a caller would see it, press keys
// and signal the program. Needs no terminal of its own.
//
//   TempDirectory directory;
//   directory.writeFile("tolvy.dat", "");
//   TmuxScreen screen(TOLVY_BINARY, directory.path(), {.arguments = {"door.sys"}});
//   ASSERT_TRUE(screen.waitForText("Hit any key to return to system"));
//   screen.pressKey("Enter");
//   EXPECT_EQ(screen.waitForExit(), 0);
//   EXPECT_EQ(screen.rows()[1], "Tolvy v1.0  (Tolvy10)");

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/binary_run.h"

namespace tolvy::testing {

struct TerminalRunOptions {
  std::vector<std::string> arguments{};
  /// The program's whole environment; TERM=screen is added unless it names a TERM.
  std::vector<std::string> environment{};
  int columns = 80;
  int rows = 25;
  /// Bytes read from standard input (a file); nothing: the terminal.
  std::optional<std::string> standardInput{};
  /// Standard output into a file (read by standardOutput()) instead of the terminal.
  bool outputToFile = false;
  /// Bytes the terminal shows before the program starts, as a shell would have left them.
  std::string shownBefore{};
  /// Every byte the terminal is sent from the start, for bytesShown().
  bool recordBytes = false;
};

struct TerminalCursor {
  int row = 1;  // 1-based
  int column = 1;
  bool visible = true;
  friend bool operator==(const TerminalCursor&, const TerminalCursor&) = default;
};

class TmuxScreen {
 public:
  /// Starts the program in the directory on a fresh terminal of its own.
  TmuxScreen(const std::string& program, const std::string& directory, TerminalRunOptions options);
  /// Ends the terminal and whatever still runs on it.
  ~TmuxScreen();
  TmuxScreen(const TmuxScreen&) = delete;
  TmuxScreen& operator=(const TmuxScreen&) = delete;

  /// Waits for the program to end: its exit code, or 128 plus the signal that ended it;
  /// nothing when the timeout passed first. The terminal stays as the program left it.
  std::optional<int> waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  /// Waits until some row of the screen holds the text; false when the timeout passed.
  bool waitForText(std::string_view text,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10));
  /// Waits until the terminal's signal keys are off, so that Ctrl-C reaches the program as a
  /// key: the mark of a program that reads one key by itself. False when the timeout passed.
  bool waitForSignalKeysOff(std::chrono::milliseconds timeout = std::chrono::seconds(10));

  /// The screen's rows in UTF-8, trailing blanks dropped, exactly `rows` of them.
  std::vector<std::string> rows();
  TerminalCursor cursor();

  /// Presses one key by its tmux name: "a", "Enter", "Escape", "C-c", "F1".
  void pressKey(std::string_view key);
  /// Types the text as it stands.
  void typeText(std::string_view text);

  /// The program's process id, once it has started.
  pid_t programPid(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  /// What the program wrote to standard output when outputToFile was set.
  std::string standardOutput() const;
  /// The bytes the terminal has been sent so far when recordBytes was set, shownBefore first,
  /// as the terminal's line discipline passed them on (a line feed as CR LF).
  std::string bytesShown() const;

 private:
  std::string tmux(const std::vector<std::string>& arguments);
  bool waitForFile(std::string_view name, std::chrono::milliseconds timeout) const;

  TempDirectory private_;  // the server socket, scripts, the program's status and handles
  std::string socket_;
  TerminalRunOptions options_;
};

}  // namespace tolvy::testing
