#pragma once

// The drop file's lines as tolvy's line rules read them: a line ends at a carriage return
// (one line feed after it belongs to the line end), a NUL byte is dropped, 1Ah ends the file.

#include <cstddef>
#include <string>
#include <string_view>

namespace tolvy::launcher {

/// The bytes with a carriage return put before every line feed that has none, so that
/// tolvy's line rules see each line of a board that writes LF alone; every other byte is
/// kept as it is ("a\nb\r\nc\n" -> "a\r\nb\r\nc\r\n").
std::string withDosLineEnds(std::string_view bytes);

/// Line `number` (from 1) of DOS text, without its line end; empty for a line it lacks.
std::string dropLine(std::string_view dosBytes, int number);

/// The DOS text with line `number` holding `text` instead, its line end kept; a text with
/// fewer lines gets empty lines up to it (before any end-of-file mark).
std::string withDropLine(std::string_view dosBytes, int number, std::string_view text);

/// The drop file's three lines that the run takes.
struct CallerLines {
  std::string name;      // line 10
  std::string calls;     // line 16
  std::string messages;  // line 52
};
CallerLines callerLines(std::string_view dosBytes);

}  // namespace tolvy::launcher
