#pragma once

#include <string>

#include "host/host.h"

namespace tolvy::testing {

/// A terminal that records: standard output bytes, display calls, keys awaited.
class FakeTerminal final : public host::Terminal, public host::Keyboard {
 public:
  bool inputIsConsole = true;
  bool outputIsConsole = true;
  std::optional<host::TextSize> size = host::TextSize{80, 25};
  std::string standardOutput;
  int flushes = 0;
  int keysAwaited = 0;
  bool programMode = false;
  std::optional<host::CursorPosition> cursorReport;

  bool isConsole(host::StandardHandle handle) override {
    return handle == host::StandardHandle::input ? inputIsConsole : outputIsConsole;
  }
  std::optional<host::TextSize> displaySize() override { return size; }
  void drawCells(int, int, std::string_view) override {}
  void eraseRows(int, int) override {}
  void scrollUp(int, int) override {}
  void placeCursor(host::CursorPosition, bool) override {}
  void flushDisplay() override { ++flushes; }
  void writeStandardOutput(std::string_view bytes) override { standardOutput.append(bytes); }

  void enterProgramMode() override { programMode = true; }
  void leaveProgramMode() override { programMode = false; }
  void pauseThenWaitForKey(std::chrono::milliseconds) override { ++keysAwaited; }
  std::optional<host::CursorPosition> askCursorPosition(std::chrono::milliseconds) override {
    return cursorReport;
  }
};

}  // namespace tolvy::testing
