#pragma once

#include <string>
#include <variant>
#include <vector>

#include "host/host.h"

namespace tolvy::host {

/// The display (the console on standard output, else the process's console), standard output
/// and the keyboard on standard input, through the console API: older consoles and Wine's
/// read no escape sequences.
class Win32Console final : public Terminal, public Keyboard {
 public:
  Win32Console();
  ~Win32Console() override;
  Win32Console(const Win32Console&) = delete;
  Win32Console& operator=(const Win32Console&) = delete;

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
  struct Draw {
    int row;
    int column;
    std::wstring glyphs;
  };
  struct Erase {
    int top;
    int bottom;
  };
  struct Scroll {
    int top;
    int bottom;
  };
  struct Cursor {
    CursorPosition position;
    bool visible;
  };
  using Change = std::variant<Draw, Erase, Scroll, Cursor>;

  struct ScreenBuffer;  // the console's, as it was before the first change of a flush
  void apply(const Change& change, const ScreenBuffer& buffer);

  void* display_ = nullptr;
  bool ownsDisplay_ = false;
  bool displayIsOutput_ = false;
  unsigned short attribute_ = 0x07;  // the console's own, for every cell the mirror writes
  int screenRows_ = 25;              // rows of the text mode shown, for the screen clear
  std::vector<Change> pending_;
};

/// Gives the console on standard input its mode from before enterProgramMode and shows the
/// cursor; harmless when the program did not take it. Safe from the console event handler.
void giveConsoleBack();

}  // namespace tolvy::host
