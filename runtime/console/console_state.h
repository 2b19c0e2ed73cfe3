#pragma once

// The console's records, shared by its own output, the screen mirror and the teletype.

#include <cstdint>
#include <string>

#include "host/host.h"
#include "runtime/console/virtual_screen.h"

namespace tolvy {

struct ConsoleState {
  std::uint8_t row = 1;     // within the text window, 1-based
  std::uint8_t column = 1;  // 1 to width + 1; width + 1 is the deferred wrap
  std::uint8_t width = 80;
  std::uint8_t height = 25;
  std::uint8_t windowTop = 1;
  std::uint8_t windowBottom = 24;
  std::uint8_t attribute = 7;
  bool outputRedirected = false;
  bool inputRedirected = false;
  std::uint8_t redirectedColumn = 1;
};

/// Cells written one after another along a row, on their way to the terminal as one run.
struct PendingCells {
  int row = 0;
  int column = 0;
  std::string bytes;
};

/// The console: its state, the screen it writes into, and the terminal it is mirrored to.
struct Console {
  explicit Console(host::Terminal& t) : terminal(t) {}
  host::Terminal& terminal;
  ConsoleState state;
  VirtualScreen screen;
  bool hasDisplay = false;  // a terminal to mirror the screen to was found at start
  bool used = false;        // the screen was cleared or written since the start
  PendingCells pendingCells;
  std::string redirectedBytes;  // for standard output, written at the end of the operation
};

}  // namespace tolvy
