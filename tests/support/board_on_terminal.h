#pragma once

// A door's directory as the board leaves it before it starts the door, and the door then
// started there on a terminal of its own: how every end-to-end test on a terminal begins.
//
//   BoardOnTerminal run(TOLVY_BINARY,
//                       {{"door.sys", dropFileBytes(52, "Ann", "20", "20")}, {"tolvy.dat", ""}},
//                       {.arguments = {"door.sys"}});
//   ASSERT_EQ(run.screen().waitForExit(), 0);
//   EXPECT_EQ(run.board().readFile("tolvy.dat"), "Ann  1  1  20  20\r\n");

#include <optional>
#include <string>
#include <vector>

#include "tests/support/binary_run.h"
#include "tests/support/tmux_screen.h"

namespace tolvy::testing {

struct BoardFile {
  std::string name;
  std::string bytes;
  bool executable = false;  // a program the door may start, such as a command interpreter
};

/// Writes the files into the board's directory.
void writeBoardFiles(const TempDirectory& board, const std::vector<BoardFile>& files);

class BoardOnTerminal {
 public:
  /// Writes the files into a fresh directory, then starts the program there.
  BoardOnTerminal(const std::string& program, const std::vector<BoardFile>& files,
                  TerminalRunOptions options);

  const TempDirectory& board() const { return board_; }
  TmuxScreen& screen() { return *screen_; }

 private:
  TempDirectory board_;
  std::optional<TmuxScreen> screen_;  // ended before the directory goes
};

}  // namespace tolvy::testing
