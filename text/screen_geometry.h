#pragma once

// The sizes and places of the text screen, as the terminal sequences and the host's display
// both give them.

namespace tolvy::text {

struct TextSize {
  int columns = 80;
  int rows = 25;
};

struct CursorPosition {
  int row = 1;  // 1-based
  int column = 1;
};

}  // namespace tolvy::text
