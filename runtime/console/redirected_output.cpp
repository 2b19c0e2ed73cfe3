#include "runtime/console/redirected_output.h"

namespace tolvy {

void putRedirectedChar(Console& console, char byte) {
  std::string& gathered = console.redirectedBytes;
  if (byte == '\r' || byte == '\n') {
    gathered += "\r\n";
    console.state.redirectedColumn = 1;
    return;
  }
  gathered.push_back(byte);
  if (static_cast<unsigned char>(byte) >= 0x20 && console.state.redirectedColumn < 0xFF) {
    ++console.state.redirectedColumn;
  }
}

void sendRedirectedOutput(Console& console) {
  std::string& gathered = console.redirectedBytes;
  if (gathered.empty()) return;
  // A write that fails or falls short loses its bytes, and the run goes on.
  console.terminal.writeStandardOutput(gathered);
  gathered.clear();
}

}  // namespace tolvy
