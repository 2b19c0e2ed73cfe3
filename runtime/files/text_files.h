#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "host/host.h"
#include "runtime/failures/run_time_error.h"

namespace tolvy {

enum class FileMode { input, output };

/// The longest line a channel reads; a longer one fails to read.
inline constexpr std::size_t kLongestLine = 32766;

struct OpenFile;  // one open channel's record: handle, full path, 512-byte buffer, state

struct OpenFileDeleter {
  void operator()(OpenFile* file) const;
};

/// The channel table: channels 1 to 255, each closed or holding one open file.
struct TextFiles {
  TextFiles(host::FileStore& s, host::Directory& d) : store(s), directory(d) {}
  host::FileStore& store;
  host::Directory& directory;
  std::array<std::unique_ptr<OpenFile, OpenFileDeleter>, 256> channels{};
};

void openTextFile(TextFiles& files, std::string_view name, int channel, FileMode mode,
                  FailurePlace at);
bool atEndOfFile(TextFiles& files, int channel, FailurePlace at);
/// The next line, without its line end. The text stays as it is until the channel's next
/// operation: a line within one record is given where it stands in the channel's buffer,
/// any other line from a store of the channel's own, kept from line to line.
std::string_view readLine(TextFiles& files, int channel, FailurePlace at);
/// The same, copied into a text of the caller's.
void readLine(TextFiles& files, int channel, std::string& into, FailurePlace at);
void writeLine(TextFiles& files, int channel, std::string_view text, FailurePlace at);
/// Closes the listed channels in order; an empty list closes every channel.
void closeChannels(TextFiles& files, std::span<const int> channels, FailurePlace at);
void closeAllChannels(TextFiles& files, FailurePlace at);

/// Whether a line is to be replaced: the caller's exact rule, called without being owned.
class LineTest {
 public:
  template <typename Test>
  LineTest(const Test& test)  // made from the caller's lambda, which outlives the call
      : test_(&test), call_([](const void* t, std::string_view line) {
          return static_cast<bool>((*static_cast<const Test*>(t))(line));
        }) {}
  bool operator()(std::string_view line) const { return call_(test_, line); }

 private:
  const void* test_;
  bool (*call_)(const void* test, std::string_view line);
};

/// Which lines a line copy replaces, and by what. The exact rule is asked only about a line
/// that passes the cheap test: at least `shortest` bytes, beginning with `beginning` (A to
/// Z and a to z taken as the same letters). The rule must hold for no other line.
struct LineReplacement {
  std::string_view beginning;
  std::size_t shortest = 0;
  LineTest rule;
  std::string_view replacement;
};

/// Where a line copy reports a failure, as the statements it stands for would.
struct LineCopyPlaces {
  FailurePlace endTest;           // atEndOfFile on the input
  FailurePlace read;              // readLine
  FailurePlace writeReplacement;  // writeLine of the replacement
  FailurePlace writeLine;         // writeLine of a line carried over
};

/// Whether the replacement takes the line: the cheap test read plainly, then the exact rule.
bool replacesLine(const LineReplacement& replacement, std::string_view line);

/// The plain copy: until the input channel is at its end, reads each line and writes to the
/// output channel either the replacement, for a line that the replacement takes, or the line
/// itself; gives how many lines were replaced. atEndOfFile, readLine and writeLine one line
/// after another, with their failure places; the ledger copy (ledger_copy.h) is held to it.
std::size_t copyLinesOneByOne(TextFiles& files, int from, int to,
                              const LineReplacement& replacement, const LineCopyPlaces& at);

}  // namespace tolvy
