#include "runtime/console/redirected_output.h"

#include <algorithm>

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

void putRedirectedText(Console& console, std::string_view text) {
  while (!text.empty()) {
    // The bytes up to the next line end join as they stand; the column moves on by each
    // one from a blank up, and stops at FFh.
    const std::size_t run = std::min(text.find_first_of("\r\n"), text.size());
    const std::string_view bytes = text.substr(0, run);
    console.redirectedBytes += bytes;
    const auto printable =
        static_cast<std::size_t>(std::count_if(bytes.begin(), bytes.end(), [](char byte) {
          return static_cast<unsigned char>(byte) >= 0x20;
        }));
    console.state.redirectedColumn = static_cast<std::uint8_t>(
        std::min<std::size_t>(console.state.redirectedColumn + printable, 0xFF));
    if (run == text.size()) return;
    putRedirectedChar(console, text[run]);
    text.remove_prefix(run + 1);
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
