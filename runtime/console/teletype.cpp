// Output through DOS follows the BIOS teletype on the screen: it shares the console's screen
// and cursor, wraps at once after the last column and scrolls the whole screen, bottom row
// included, which the console's own output never does.

#include "runtime/console/teletype.h"

#include <string_view>

#include "runtime/console/console_screen.h"
#include "runtime/console/redirected_output.h"

namespace tolvy {
namespace {

void lineFeed(Console& console) {
  ConsoleState& state = console.state;
  if (state.row >= state.height) {
    scrollScreenUp(console, 1, state.height);
    state.row = state.height;
  } else {
    ++state.row;
  }
}

void teletype(Console& console, char byte) {
  ConsoleState& state = console.state;
  switch (byte) {
    case '\a':
      soundBell(console);
      return;
    case '\b':
      if (state.column > 1) --state.column;
      return;
    case '\r':
      state.column = 1;
      return;
    case '\n':
      lineFeed(console);
      return;
    default:
      // The console's deferred wrap is taken before the byte lands.
      if (state.column > state.width) {
        state.column = 1;
        lineFeed(console);
      }
      writeCells(console, state.row, state.column, std::string_view(&byte, 1));
      if (state.column == state.width) {
        state.column = 1;
        lineFeed(console);
      } else {
        ++state.column;
      }
  }
}

}  // namespace

void writeThroughDos(Console& console, std::string_view bytes) {
  if (console.state.outputRedirected) {
    sendRedirectedOutput(console);  // the console's own bytes come first
    console.terminal.writeStandardOutput(bytes);
    return;
  }
  for (const char byte : bytes) teletype(console, byte);
  console.used = true;
  sendToDisplay(console);
}

}  // namespace tolvy
