/*
 * Sends console output straight to standard output; clearing the screen and moving the cursor have
 * no effect here. printText goes byte by byte through putConsoleChar, which writes line ends as CR
 * LF, while writeThroughDos passes its bytes on unaltered. The redirection queries read the flags
 * that detectRedirection stores.
 */
#include "runtime/console.h"

namespace tolvy {

void startConsole(Console&) {}
void clearScreen(Console&) {}
void printText(Console& console, std::string_view text, PrintEnd end) {
  for (char byte : text) putConsoleChar(console, byte);
  if (end == PrintEnd::lineEnd) putConsoleChar(console, '\r');
}
void putConsoleChar(Console& console, char byte) {
  // Either byte alone makes a whole line end, so a text holding "\r\n" would give two.
  if (byte == '\r' || byte == '\n') {
    console.terminal.writeStandardOutput("\r\n");
  } else {
    console.terminal.writeStandardOutput(std::string_view(&byte, 1));
  }
}
void detectRedirection(Console& console) {
  console.state.outputRedirected = !console.terminal.isConsole(host::StandardHandle::output);
  console.state.inputRedirected = !console.terminal.isConsole(host::StandardHandle::input);
}
bool inputRedirected(const Console& console) { return console.state.inputRedirected; }
bool outputRedirected(const Console& console) { return console.state.outputRedirected; }
void restoreConsole(Console&) {}
void writeThroughDos(Console& console, std::string_view bytes) {
  console.terminal.writeStandardOutput(bytes);
}
void showCursorAtOutputPosition(Console&, bool) {}
void takeOutputPosition(Console&, host::CursorPosition) {}

}  // namespace tolvy
