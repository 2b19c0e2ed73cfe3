/*
 * Copies one 1-based row of the screen as exactly width bytes, dropping the attributes.
 */
#include "runtime/virtual_screen.h"

namespace tolvy {

std::string VirtualScreen::rowText(int row) const {
  std::string text;
  text.reserve(static_cast<std::size_t>(width));
  for (int column = 1; column <= width; ++column) text.push_back(at(row, column).byte);
  return text;
}

}  // namespace tolvy
