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
  std::vector<Cell> cells = std::vector<Cell>(std::size_t{80} * 25);

  Cell& at(int row, int column) { return cells[index(row, column)]; }
  const Cell& at(int row, int column) const { return cells[index(row, column)]; }
  /// Where a cell stands in cells, counted in the index type.
  std::size_t index(int row, int column) const {
    return static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(width) +
           static_cast<std::size_t>(column - 1);
  }
  /// The bytes of one row, trailing blanks kept.
  std::string rowText(int row) const;

  /// A blank screen of the given size.
  void resize(int columns, int rows, std::uint8_t attribute);
  /// Blanks rows top to bottom over the whole width.
  void blankRows(int top, int bottom, std::uint8_t attribute);
  /// Moves rows top + 1 to bottom up by one and blanks the bottom one.
  void scrollUp(int top, int bottom, std::uint8_t attribute);
};

}  // namespace tolvy
