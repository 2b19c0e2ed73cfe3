#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/host.h"
#include "text/terminal_sequences.h"

namespace tolvy::testing {

/// A terminal that records: standard output bytes, display calls, keys awaited. Display
/// calls reach `shown`, its picture of the terminal, only at flushDisplay, as on a real one.
class FakeTerminal final : public host::Terminal, public host::Keyboard {
 public:
  bool inputIsConsole = true;
  bool outputIsConsole = true;
  /// The display's size in cells, nothing for no display; it shows the text mode that size
  /// gives, as a real host's does.
  std::optional<host::TextSize> size = host::TextSize{80, 25};
  std::string standardOutput;
  int standardOutputWrites = 0;
  int flushes = 0;
  int keysAwaited = 0;
  bool programMode = false;
  std::optional<host::CursorPosition> cursorReport;

  /// Every display call in order, as "draw 2,1 Tolvy", "erase 1-25", "scroll 1-24",
  /// "cursor 18,1 shown" (or "hidden") and "flush".
  std::vector<std::string> displayCalls;
  /// The terminal's rows as the flushed calls left them, and its cursor.
  std::vector<std::string> shown;
  host::CursorPosition shownCursor;
  bool shownCursorVisible = true;

  bool isConsole(host::StandardHandle handle) override {
    return handle == host::StandardHandle::input ? inputIsConsole : outputIsConsole;
  }
  std::optional<host::TextSize> displaySize() override {
    if (!size) return std::nullopt;
    return text::textModeForWindow(size->columns, size->rows);
  }
  void drawCells(int row, int column, std::string_view bytes) override {
    record("draw " + position(row, column) + " " + std::string(bytes));
    gathered_.push_back([=, text = std::string(bytes)](FakeTerminal& t) {
      t.shownRow(row).replace(static_cast<std::size_t>(column - 1), text.size(), text);
    });
  }
  void eraseRows(int top, int bottom) override {
    record("erase " + range(top, bottom));
    gathered_.push_back([=](FakeTerminal& t) {
      for (int row = top; row <= bottom; ++row) t.shownRow(row).assign(t.columns(), ' ');
    });
  }
  void scrollUp(int top, int bottom) override {
    record("scroll " + range(top, bottom));
    gathered_.push_back([=](FakeTerminal& t) {
      for (int row = top; row < bottom; ++row) t.shownRow(row) = t.shownRow(row + 1);
      t.shownRow(bottom).assign(t.columns(), ' ');
    });
  }
  void placeCursor(host::CursorPosition at, bool visible) override {
    record("cursor " + position(at.row, at.column) + (visible ? " shown" : " hidden"));
    gathered_.push_back([=](FakeTerminal& t) {
      t.shownCursor = at;
      t.shownCursorVisible = visible;
    });
  }
  void flushDisplay() override {
    ++flushes;
    record("flush");
    for (const auto& apply : gathered_) apply(*this);
    gathered_.clear();
  }
  void writeStandardOutput(std::string_view bytes) override {
    ++standardOutputWrites;
    standardOutput.append(bytes);
  }

  void enterProgramMode() override { programMode = true; }
  void leaveProgramMode() override { programMode = false; }
  void pauseThenWaitForKey(std::chrono::milliseconds) override { ++keysAwaited; }
  std::optional<host::CursorPosition> askCursorPosition(std::chrono::milliseconds) override {
    return cursorReport;
  }

  /// Forgets the calls and writes recorded so far; the picture stays.
  void clearRecord() {
    displayCalls.clear();
    flushes = 0;
    standardOutput.clear();
    standardOutputWrites = 0;
  }

  /// One row of the picture, 1-based.
  std::string& shownRow(int row) {
    const std::size_t rows = static_cast<std::size_t>(size ? size->rows : 25);
    if (shown.size() != rows) shown.assign(rows, std::string(columns(), ' '));
    return shown[static_cast<std::size_t>(row - 1)];
  }

 private:
  std::size_t columns() const { return static_cast<std::size_t>(size ? size->columns : 80); }
  void record(std::string call) { displayCalls.push_back(std::move(call)); }
  static std::string position(int row, int column) {
    return std::to_string(row) + "," + std::to_string(column);
  }
  static std::string range(int top, int bottom) {
    return std::to_string(top) + "-" + std::to_string(bottom);
  }

  std::vector<std::function<void(FakeTerminal&)>> gathered_;
};

}  // namespace tolvy::testing
