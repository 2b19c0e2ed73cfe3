#include "runtime/console/virtual_screen.h"

#include <algorithm>

namespace tolvy {

std::string VirtualScreen::rowText(int row) const {
  std::string text;
  text.reserve(static_cast<std::size_t>(width));
  for (int column = 1; column <= width; ++column) text.push_back(at(row, column).byte);
  return text;
}

void VirtualScreen::resize(int columns, int rows, std::uint8_t attribute) {
  width = columns;
  height = rows;
  cells.assign(static_cast<std::size_t>(columns * rows), Cell{' ', attribute});
}

void VirtualScreen::blankRows(int top, int bottom, std::uint8_t attribute) {
  std::fill(cells.begin() + (top - 1) * width, cells.begin() + bottom * width,
            Cell{' ', attribute});
}

void VirtualScreen::scrollUp(int top, int bottom, std::uint8_t attribute) {
  std::copy(cells.begin() + top * width, cells.begin() + bottom * width,
            cells.begin() + (top - 1) * width);
  blankRows(bottom, bottom, attribute);
}

}  // namespace tolvy
