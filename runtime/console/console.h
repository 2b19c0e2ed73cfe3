#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/host.h"
#include "runtime/console/virtual_screen.h"

namespace tolvy {

enum class PrintEnd { comma, semicolon, lineEnd };

struct ConsoleState {
  std::uint8_t row = 1;     // within the text window, 1-based
  std::uint8_t column = 1;  // 1 to width + 1; width + 1 is the deferred wrap
  std::uint8_t width = 80;
  std::uint8_t height = 25;
  std::uint8_t windowTop = 1;
  std::uint8_t windowBottom = 24;
  std::uint8_t attribute = 7;
  bool outputRedirected = false;
  bool inputRedirected = false;
  std::uint8_t redirectedColumn = 1;
};

/// Cells written one after another along a row, on their way to the terminal as one run.
struct PendingCells {
  int row = 0;
  int column = 0;
  std::string bytes;
};

/// The console: its state, the screen it writes into, and the terminal it is mirrored to.
struct Console {
  explicit Console(host::Terminal& t) : terminal(t) {}
  host::Terminal& terminal;
  ConsoleState state;
  VirtualScreen screen;
  bool hasDisplay = false;  // a terminal to mirror the screen to was found at start
  bool used = false;        // the screen was cleared or written since the start
  PendingCells pendingCells;
};

/// Takes the display's size; the output position starts at row 1, column 1.
void startConsole(Console& console);
/// Blanks the whole screen, bottom row included, on either route; the output position goes
/// to row 1, column 1 and the redirected column is left alone.
void clearScreen(Console& console);
/// Prints one item by the fit rule, then its end. The screen reaches the terminal once.
void printText(Console& console, std::string_view text, PrintEnd end);
/// One byte through the console on the current route. On the screen route the cell waits
/// for the end of the printed item to reach the terminal.
void putConsoleChar(Console& console, char byte);
void detectRedirection(Console& console);
bool inputRedirected(const Console& console);
bool outputRedirected(const Console& console);
/// Shows the cursor at the output position; writes nothing to the screen or to output.
void restoreConsole(Console& console);

/// Output written through DOS (the error report, the prompt, the interpreter's messages):
/// the BIOS teletype rules on the screen, standard output unchanged when it is redirected.
void writeThroughDos(Console& console, std::string_view bytes);

/// Sends what the screen gathered to the terminal, with the cursor at the output position,
/// shown or hidden. Used around the command interpreter.
void showCursorAtOutputPosition(Console& console, bool visible);

/// Moves the output position to where someone else (the command interpreter) left the cursor
/// and hides the cursor; a position below the text window is brought back by a line end.
void takeOutputPosition(Console& console, host::CursorPosition position);

}  // namespace tolvy
