#pragma once

#include <string>

#include "host/host.h"

namespace tolvy::host {

/// The display (the terminal on standard output, else /dev/tty; none where TERM is dumb),
/// standard output and the keyboard on standard input.
class PosixTerminal final : public Terminal, public Keyboard {
 public:
  PosixTerminal();
  ~PosixTerminal() override;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  bool isConsole(StandardHandle handle) override;
  std::optional<TextSize> displaySize() override;
  void drawCells(int row, int column, std::string_view bytes) override;
  void eraseRows(int top, int bottom) override;
  void scrollUp(int top, int bottom) override;
  void placeCursor(CursorPosition position, bool visible) override;
  void flushDisplay() override;
  void writeStandardOutput(std::string_view bytes) override;

  void enterProgramMode() override;
  void leaveProgramMode() override;
  void pauseThenWaitForKey(std::chrono::milliseconds pause) override;
  std::optional<CursorPosition> askCursorPosition(std::chrono::milliseconds timeout) override;

 private:
  int replyFd() const;

  int displayFd_ = -1;
  bool ownsDisplayFd_ = false;
  bool inputIsTerminal_ = false;
  int screenRows_ = 25;  // rows of the text mode shown, for the screen clear
  std::string pending_;
};

}  // namespace tolvy::host
