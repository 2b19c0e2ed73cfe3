#include "runtime/console/virtual_screen.h"

#include <algorithm>

namespace tolvy {
namespace {

// The first cell of a row, or the end of the cells for the row after the last.
std::vector<Cell>::iterator rowStart(VirtualScreen& screen, int row) {
  return screen.cells.begin() + static_cast<std::ptrdiff_t>(screen.index(row, 1));
}

// One cell set, then copied onto the cells that follow in ever longer runs: a few block
// copies for a whole screen rather than one store per cell.
void fillCells(std::vector<Cell>::iterator first, std::vector<Cell>::iterator last, Cell cell) {
  const std::ptrdiff_t count = last - first;
  if (count <= 0) return;
  *first = cell;
  for (std::ptrdiff_t done = 1; done < count;) {
    const std::ptrdiff_t run = std::min(done, count - done);
    std::copy_n(first, run, first + done);
    done += run;
  }
}

}  // namespace

std::string VirtualScreen::rowText(int row) const {
  std::string text;
  text.reserve(static_cast<std::size_t>(width));
  for (int column = 1; column <= width; ++column) text.push_back(at(row, column).byte);
  return text;
}

void VirtualScreen::resize(int columns, int rows, std::uint8_t attribute) {
  width = columns;
  height = rows;
  cells.resize(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
  fillCells(cells.begin(), cells.end(), Cell{' ', attribute});
}

void VirtualScreen::blankRows(int top, int bottom, std::uint8_t attribute) {
  fillCells(rowStart(*this, top), rowStart(*this, bottom + 1), Cell{' ', attribute});
}

void VirtualScreen::scrollUp(int top, int bottom, std::uint8_t attribute) {
  std::copy(rowStart(*this, top + 1), rowStart(*this, bottom + 1), rowStart(*this, top));
  blankRows(bottom, bottom, attribute);
}

}  // namespace tolvy
