#pragma once

#include <cstdint>
#include <string_view>

#include "host/host.h"
#include "runtime/virtual_screen.h"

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
  std::uint16_t startCursorShape = 0x0607;
};

/// The console: its state, the screen it writes into, and the terminal it is mirrored to.
struct Console {
  explicit Console(host::Terminal& t) : terminal(t) {}
  host::Terminal& terminal;
  ConsoleState state;
  VirtualScreen screen;
  bool hasDisplay = false;     // a terminal to mirror the screen to was found at start
  bool scrollAtFirstOutput = false;  // the cursor was found on the bottom row
};

void startConsole(Console& console);
void clearScreen(Console& console);
void printText(Console& console, std::string_view text, PrintEnd end);
void putConsoleChar(Console& console, char byte);
void detectRedirection(Console& console);
bool inputRedirected(const Console& console);
bool outputRedirected(const Console& console);
void restoreConsole(Console& console);

/// Output written through DOS (the error report, the prompt, the interpreter's messages):
/// the BIOS teletype rules on the screen, standard output unchanged when it is redirected.
void writeThroughDos(Console& console, std::string_view bytes);

/// Sends what the screen gathered to the terminal, with the cursor at the output position,
/// shown or hidden. Used around the command interpreter.
void showCursorAtOutputPosition(Console& console, bool visible);

/// Moves the output position to where someone else (the command interpreter) left the cursor.
void takeOutputPosition(Console& console, host::CursorPosition position);

}  // namespace tolvy
