#pragma once

// Inside a channel: its record and the buffer steps that the channel table and the ledger
// copy share. Nothing else reaches into a channel.

#include <array>
#include <cstddef>
#include <new>
#include <string>
#include <string_view>

#include "host/host.h"
#include "runtime/failures/run_time_error.h"
#include "runtime/files/text_files.h"

namespace tolvy {

/// What one transfer of a disk file moves at most: the size of a channel's buffer.
inline constexpr std::size_t kRecordSize = 512;

struct OpenFile {
  FileMode mode = FileMode::input;
  host::Handle handle = 0;
  std::string fullPath;
  bool device = false;
  std::size_t capacity = kRecordSize;  // one byte for a character device
  std::array<char, kRecordSize> buffer{};
  std::size_t filled = 0;    // input: bytes the last refill gave
  std::size_t position = 0;  // input: the next byte to take
  bool atEnd = false;
  std::size_t waiting = 0;  // output: bytes not yet written out
  bool cutPending = false;
  std::string line;  // input: a line gathered byte by byte or across records; kept for the next
};

/// Whether a channel number names a channel of the table.
inline bool validChannel(int channel) {
  return channel >= 1 && channel <= 255;
}

/// The channel's open file; "Bad file name or number" when there is none. Small enough to
/// stand in the loops that call it.
inline OpenFile* channelFile(TextFiles& files, int channel, FailurePlace at) {
  if (!validChannel(channel)) raiseRunTimeError(ErrorNumber::badFileNameOrNumber, at);
  OpenFile* file = files.channels[static_cast<std::size_t>(channel)].get();
  if (file == nullptr) raiseRunTimeError(ErrorNumber::badFileNameOrNumber, at);
  return file;
}

/// The channel's open file as writeLine takes it: "Bad file mode" unless it is for output.
inline OpenFile* outputFile(TextFiles& files, int channel, FailurePlace at) {
  OpenFile* file = channelFile(files, channel, at);
  if (file->mode != FileMode::output) raiseRunTimeError(ErrorNumber::badFileMode, at);
  return file;
}

/// Puts the bytes after those waiting on an output channel, as one byte after another would
/// be put: the buffer is written out only when a byte comes and it is full.
void putBytes(TextFiles& files, int channel, OpenFile& file, std::string_view bytes,
              FailurePlace at);

/// Fills an input channel's buffer again once it is used up; false at the end of the data.
bool refill(host::FileStore& store, OpenFile& file, FailurePlace at);

/// Adds the bytes from the channel's position on to `into` by the rules of a line, until
/// the line ends (as readLine would go on reading it); the end of the data ends it too.
void gatherRestOfLine(host::FileStore& store, OpenFile& file, std::string& into, FailurePlace at);

/// Runs a change to a text; text memory running out is the run's own failure.
template <typename Change>
inline void inStringSpace(FailurePlace at, const Change& change) {
  try {
    change();
  } catch (const std::bad_alloc&) {
    raiseRunTimeError(ErrorNumber::outOfStringSpace, at);
  }
}

}  // namespace tolvy
