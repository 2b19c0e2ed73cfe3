#include "host/posix/posix_terminal.h"

#include <unistd.h>

namespace tolvy::host {

PosixTerminal::PosixTerminal() = default;
PosixTerminal::~PosixTerminal() = default;

bool PosixTerminal::isConsole(StandardHandle handle) {
  return ::isatty(static_cast<int>(handle)) == 1;
}
std::optional<TextSize> PosixTerminal::displaySize() { return std::nullopt; }
void PosixTerminal::drawCells(int, int, std::string_view) {}
void PosixTerminal::eraseRows(int, int) {}
void PosixTerminal::scrollUp(int, int) {}
void PosixTerminal::placeCursor(CursorPosition, bool) {}
void PosixTerminal::flushDisplay() {}
void PosixTerminal::writeStandardOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(1, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}
void PosixTerminal::enterProgramMode() {}
void PosixTerminal::leaveProgramMode() {}
void PosixTerminal::pauseThenWaitForKey(std::chrono::milliseconds) {}
std::optional<CursorPosition> PosixTerminal::askCursorPosition(std::chrono::milliseconds) {
  return std::nullopt;
}

}  // namespace tolvy::host
