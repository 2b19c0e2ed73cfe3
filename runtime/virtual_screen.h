#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tolvy {

struct Cell {
  char byte = ' ';
  std::uint8_t attribute = 7;
};

/// The text screen the console writes into, as DOS writes into video memory. Rows and
/// columns are 1-based. The terminal mirrors it.
struct VirtualScreen {
  int width = 80;
  int height = 25;
  std::vector<Cell> cells = std::vector<Cell>(80 * 25);

  Cell& at(int row, int column) { return cells[static_cast<std::size_t>((row - 1) * width + column - 1)]; }
  const Cell& at(int row, int column) const {
    return cells[static_cast<std::size_t>((row - 1) * width + column - 1)];
  }
  /// The bytes of one row, trailing blanks kept.
  std::string rowText(int row) const;
};

}  // namespace tolvy
