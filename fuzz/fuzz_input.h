#pragma once

// What the fuzz targets share: a file's bytes made from a small input, and the line rules
// written again over a whole file at once, to hold the buffered reader against.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tolvy::testing {

constexpr std::size_t kLongestLine = 32766;

/// The input as a file. When the first byte is FFh, a run of plain bytes comes before the
/// rest, its length set by the second byte so that the first line ends just within the
/// longest line or just beyond it; inputs stay small and the limit is still in reach.
inline std::string fileBytes(std::string_view input) {
  if (input.size() < 2 || static_cast<unsigned char>(input.front()) != 0xFF)
    return std::string(input);
  const auto length = static_cast<unsigned char>(input[1]);
  input.remove_prefix(2);
  std::string bytes(kLongestLine - 128 + length, 'x');
  bytes.append(input);
  return bytes;
}

struct ModelLines {
  std::vector<std::string> lines;  // the lines read, in order
  bool tooLong = false;            // reading stopped at a line longer than the longest line
};

/// The data ends at the first 1Ah. A carriage return ends a line and takes one line feed
/// after it along; line feeds belong to the line, and so does a carriage return right after
/// them; NUL is dropped.
inline ModelLines modelLines(std::string_view bytes) {
  const std::string_view data = bytes.substr(0, bytes.find('\x1A'));
  const std::size_t size = data.size();
  ModelLines model;
  std::size_t at = 0;
  while (at < size) {
    std::string line;
    for (bool ended = false; at < size && !ended;) {
      const char byte = data[at++];
      if (byte == '\r') {
        if (at < size && data[at] == '\n') ++at;
        ended = true;
      } else if (byte == '\n') {
        line += byte;
        while (at < size && data[at] == '\n') line += data[at++];
        if (at < size && data[at] == '\r') line += data[at++];
      } else if (byte != '\0') {
        line += byte;
      }
      if (line.size() > kLongestLine) {
        model.tooLong = true;
        return model;
      }
    }
    model.lines.push_back(std::move(line));
  }
  return model;
}

}  // namespace tolvy::testing
