/*
 * Keeps the stored screen and the terminal in step. Cells are stored at once, while their bytes
 * wait in pendingCells as a single run along one row. Scrolling, cursor moves and the bell send
 * that run first, so the terminal sees the operations in their original order; blanking drops it
 * instead. Without a display the stored screen is still kept up to date.
 */
#include "runtime/console/console_screen.h"

#include <algorithm>

namespace tolvy {
namespace {

void sendPendingCells(Console& console) {
  PendingCells& pending = console.pendingCells;
  if (pending.bytes.empty()) return;
  if (console.hasDisplay) console.terminal.drawCells(pending.row, pending.column, pending.bytes);
  // Cleared without a display too, so that old bytes never join a later run.
  pending.bytes.clear();
}

}  // namespace

void writeCells(Console& console, int row, int column, std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    console.screen.at(row, column + static_cast<int>(i)) = Cell{bytes[i], console.state.attribute};
  }
  PendingCells& pending = console.pendingCells;
  // Four bytes pending from column 5 are continued by a write at column 9 of the same row; any
  // other position starts a new run.
  const bool continuesRun = !pending.bytes.empty() && pending.row == row &&
                            pending.column + static_cast<int>(pending.bytes.size()) == column;
  if (!continuesRun) {
    sendPendingCells(console);
    pending.row = row;
    pending.column = column;
  }
  pending.bytes.append(bytes);
  console.used = true;
}

void blankScreen(Console& console) {
  console.pendingCells.bytes.clear();  // about to be blanked anyway
  console.screen.blankRows(1, console.screen.height, console.state.attribute);
  if (console.hasDisplay) console.terminal.eraseRows(1, console.screen.height);
  console.used = true;
}

void scrollScreenUp(Console& console, int top, int bottom) {
  // The pending run carries its row from before the scroll; drawn afterwards, it would land one
  // row too low.
  sendPendingCells(console);
  console.screen.scrollUp(top, bottom, console.state.attribute);
  if (console.hasDisplay) console.terminal.scrollUp(top, bottom);
}

void moveCursorToOutputPosition(Console& console, bool visible) {
  sendPendingCells(console);
  if (!console.hasDisplay) return;
  // The deferred wrap has no cell of its own: the cursor waits on the last column.
  const ConsoleState& state = console.state;
  const host::CursorPosition position{std::clamp<int>(state.row, 1, state.height),
                                      std::clamp<int>(state.column, 1, state.width)};
  console.terminal.placeCursor(position, visible);
}

void soundBell(Console& console) {
  sendPendingCells(console);
  console.terminal.writeStandardOutput("\x07");
}

void sendToDisplay(Console& console) {
  sendPendingCells(console);
  // Flushed even with no cells pending, since a scroll or cursor move may be all there is to show.
  if (console.hasDisplay) console.terminal.flushDisplay();
}

}  // namespace tolvy
