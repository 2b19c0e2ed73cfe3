#include "launcher/drop_lines.h"

#include "text/door_sys.h"

namespace tolvy::launcher {
namespace {

constexpr char kEndOfFileMark = 0x1A;

// Where line `number` lies in the text: its first byte and the byte after its last. A line
// the text lacks starts and ends at `missingAt`, the end of the readable text.
struct LinePlace {
  bool found = false;
  std::size_t begin = 0;
  std::size_t end = 0;
  int linesBefore = 0;        // lines that end before the place, when not found
  std::size_t missingAt = 0;  // the end of the readable text, when not found
};

LinePlace placeOf(std::string_view dosBytes, int number) {
  LinePlace place;
  int line = 1;
  std::size_t begin = 0;
  std::size_t i = 0;
  for (; i < dosBytes.size() && dosBytes[i] != kEndOfFileMark; ++i) {
    if (dosBytes[i] != '\r') continue;
    if (line == number) return LinePlace{true, begin, i, 0, 0};
    if (i + 1 < dosBytes.size() && dosBytes[i + 1] == '\n') ++i;
    ++line;
    begin = i + 1;
  }
  // A last line without its line end counts when it holds anything.
  if (begin < i && line == number) return LinePlace{true, begin, i, 0, 0};
  place.linesBefore = begin < i ? line : line - 1;
  place.missingAt = i;
  return place;
}

std::string withoutNul(std::string_view text) {
  std::string result;
  for (const char byte : text) {
    if (byte != '\0') result += byte;
  }
  return result;
}

}  // namespace

std::string withDosLineEnds(std::string_view bytes) {
  std::string result;
  result.reserve(bytes.size() + bytes.size() / 16);
  char previous = '\0';
  for (const char byte : bytes) {
    if (byte == '\n' && previous != '\r') result += '\r';
    result += byte;
    previous = byte;
  }
  return result;
}

std::string dropLine(std::string_view dosBytes, int number) {
  const LinePlace place = placeOf(dosBytes, number);
  if (!place.found) return "";
  return withoutNul(dosBytes.substr(place.begin, place.end - place.begin));
}

std::string withDropLine(std::string_view dosBytes, int number, std::string_view text) {
  const LinePlace place = placeOf(dosBytes, number);
  std::string result;
  if (place.found) {
    result.append(dosBytes.substr(0, place.begin));
    result.append(text);
    result.append(dosBytes.substr(place.end));
    return result;
  }
  result.append(dosBytes.substr(0, place.missingAt));
  // A last line without its line end gets one before the lines that follow it.
  if (place.missingAt > 0 && result.back() != '\n' && result.back() != '\r') result += "\r\n";
  for (int line = place.linesBefore + 1; line < number; ++line) result += "\r\n";
  result.append(text);
  result += "\r\n";
  result.append(dosBytes.substr(place.missingAt));
  return result;
}

CallerLines callerLines(std::string_view dosBytes) {
  return CallerLines{.name = dropLine(dosBytes, text::door_sys::kNameLine),
                     .calls = dropLine(dosBytes, text::door_sys::kCallsLine),
                     .messages = dropLine(dosBytes, text::door_sys::kMessagesLine)};
}

}  // namespace tolvy::launcher
