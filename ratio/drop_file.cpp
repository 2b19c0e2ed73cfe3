/*
 * Finds the drop file from the command tail, reads it into a table indexed by line number, and
 * picks out the caller's name, calls and messages. The three steps run in that order, each working
 * on what the one before returned. The runtime calls are given a FailurePlace, so a failure can be
 * tied to its step.
 */
#include "ratio/drop_file.h"

#include <array>

#include "runtime/numbers/single_precision.h"
#include "runtime/numbers/text_to_number.h"
#include "text/ascii_case.h"
#include "text/door_sys.h"

namespace tolvy::ratio {
namespace {

constexpr int kDropFileChannel = 1;
constexpr std::string_view kDefaultDropFile = "Door.SYS";

constexpr FailurePlace kOpenDropFile{4, 1};
constexpr FailurePlace kTestDropFileEnd{4, 2};
constexpr FailurePlace kReadDropFileLine{4, 3};
constexpr FailurePlace kCloseDropFile{4, 4};
constexpr FailurePlace kReadCalls{5, 1};
constexpr FailurePlace kRoundCalls{5, 2};
constexpr FailurePlace kReadMessages{5, 3};
constexpr FailurePlace kRoundMessages{5, 4};

// Conversion and rounding have separate places, so a text that is no usable number can be told
// from a value that fails when rounded to single precision.
float readCount(std::string_view text, FailurePlace read, FailurePlace round) {
  return roundToSingle(textToNumber(text, read), round);
}

}  // namespace

// Only leading blanks are skipped; blanks inside or at the end stay in the path. The tail ends at
// a carriage return or NUL: "  c:\door.sys" and a return give "C:\DOOR.SYS".
std::string dropFilePath(std::string_view commandTail) {
  std::size_t start = 0;
  while (start < commandTail.size() && commandTail[start] == ' ') ++start;
  std::string path;
  for (const char byte : commandTail.substr(start)) {
    if (byte == '\r' || byte == '\0') break;
    path.push_back(text::upperAscii(byte));
  }
  // The default keeps its letter case: it is not taken from the tail.
  if (path.empty()) path = kDefaultDropFile;
  return path;
}

LineTable readDropFile(TextFiles& files, std::string_view path) {
  LineTable table;
  openTextFile(files, path, kDropFileChannel, FileMode::input, kOpenDropFile);
  int lineCount = 0;
  while (!atEndOfFile(files, kDropFileChannel, kTestDropFileEnd)) {
    ++lineCount;
    std::string line;
    readLine(files, kDropFileChannel, line, kReadDropFileLine);
    // Lines past the table are read to the end of the file and dropped: no board puts
    // anything the run needs there.
    if (lineCount <= LineTable::kSize) {
      // Counting starts at 1, so the line number is the index and entry 0 stays empty. A file of
      // 40 lines leaves entries 41 to 150 empty.
      table.entries[static_cast<std::size_t>(lineCount)] = std::move(line);
    }
  }
  const std::array channels{kDropFileChannel};
  closeChannels(files, channels, kCloseDropFile);
  return table;
}

CallerFigures pickCallerFigures(const LineTable& lines) {
  CallerFigures caller;
  caller.userName = lines[text::door_sys::kNameLine];
  caller.calls = readCount(lines[text::door_sys::kCallsLine], kReadCalls, kRoundCalls);
  caller.messages = readCount(lines[text::door_sys::kMessagesLine], kReadMessages, kRoundMessages);
  return caller;
}

}  // namespace tolvy::ratio
