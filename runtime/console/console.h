#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/host.h"
#include "runtime/console/console_state.h"
#include "runtime/console/virtual_screen.h"

namespace tolvy {

enum class PrintEnd { comma, semicolon, lineEnd };

/// The console: its state, the screen it writes into, and the terminal it is mirrored to.
struct Console {
  explicit Console(host::Terminal& t) : terminal(t) {}
  host::Terminal& terminal;
  ConsoleState state;
  VirtualScreen screen;
  bool hasDisplay = false;  // a terminal to mirror the screen to was found at start
  bool used = false;        // the screen was cleared or written since the start
  PendingCells pendingCells;
  std::string redirectedBytes;  // for standard output, written at the end of the operation
};

/// Takes the display's size; the output position starts at row 1, column 1.
void startConsole(Console& console);
/// Blanks the whole screen, bottom row included, on either route; the output position goes
/// to row 1, column 1 and the redirected column is left alone.
void clearScreen(Console& console);
/// Prints one item by the fit rule, then its end. The screen reaches the terminal once;
/// redirected output gets the item's bytes in one write.
void printText(Console& console, std::string_view text, PrintEnd end);
/// One byte through the console on the current route. On the screen route the cell waits
/// for the end of the printed item to reach the terminal; redirected, it is written at once.
void putConsoleChar(Console& console, char byte);
void detectRedirection(Console& console);
bool inputRedirected(const Console& console);
bool outputRedirected(const Console& console);
/// Shows the cursor at the output position; writes nothing to the screen or to output.
void restoreConsole(Console& console);

/// Sends what the screen gathered to the terminal, with the cursor at the output position,
/// shown or hidden. Used around the command interpreter.
void showCursorAtOutputPosition(Console& console, bool visible);

/// Moves the output position to where someone else (the command interpreter) left the cursor
/// and hides the cursor; a position below the text window is brought back by a line end.
void takeOutputPosition(Console& console, host::CursorPosition position);

}  // namespace tolvy
