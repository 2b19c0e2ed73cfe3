#pragma once

// The records the console keeps: the output position and the text window, and the cells on
// their way to the terminal.

#include <cstdint>
#include <string>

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

}  // namespace tolvy
