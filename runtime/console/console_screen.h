#pragma once

// The screen and its mirror on the terminal, shared by the console's own output and the
// output written through DOS. Cells are stored at once; the terminal gets them at
// sendToDisplay, runs along a row gathered into one draw.

#include <string_view>

#include "runtime/console/console.h"

namespace tolvy {

/// Stores bytes with the console's attribute in consecutive cells of one row.
void writeCells(Console& console, int row, int column, std::string_view bytes);
/// Blanks every row of the screen.
void blankScreen(Console& console);
/// Scrolls rows top to bottom up by one line, blanking the bottom one.
void scrollScreenUp(Console& console, int top, int bottom);
/// Places the terminal's cursor at the output position.
void moveCursorToOutputPosition(Console& console, bool visible);
/// The bell goes out through DOS, after what the screen gathered so far.
void soundBell(Console& console);
/// Sends everything gathered to the terminal in one write.
void sendToDisplay(Console& console);

}  // namespace tolvy
