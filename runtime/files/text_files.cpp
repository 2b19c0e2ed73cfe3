#include "runtime/files/text_files.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>

#include "runtime/files/control_byte_map.h"
#include "runtime/files/dos_failures.h"
#include "runtime/files/file_names.h"
#include "runtime/files/open_file.h"
#include "text/ascii_case.h"

namespace tolvy {

using host::DosError;

namespace {

constexpr std::size_t kPieceSize = 255;  // the work area a line is gathered in
constexpr char kEndOfFileMark = 0x1A;

}  // namespace

void OpenFileDeleter::operator()(OpenFile* file) const {
  delete file;
}

namespace {

// An existing file is not emptied on opening; a missing one is created, and opened again
// the way an existing one would be.
host::Handle openHandle(host::FileStore& store, const std::string& path, FileMode mode,
                        FailurePlace at) {
  const host::Access access = mode == FileMode::input ? host::Access::read : host::Access::write;
  host::DosResult<host::Handle> opened = store.open(path, access);
  if (opened.ok()) return opened.value;
  if (mode == FileMode::input || opened.error != DosError::fileNotFound) {
    raiseOpenFailure(opened, false, mode, at);
  }
  const host::DosResult<host::Handle> created = store.create(path);
  if (!created.ok()) raiseCreateFailure(created, at);
  raiseIfCriticalError(store.close(created.value).error, false, at);
  opened = store.open(path, access);
  if (!opened.ok()) raiseOpenFailure(opened, true, mode, at);
  return opened.value;
}

// A failure that closes the channel: the handle is closed and the record given back before
// the failure is reported, so the end steps find the channel closed.
[[noreturn]] void closeAndRaise(TextFiles& files, int channel, ErrorNumber number,
                                FailurePlace at) {
  auto& slot = files.channels[static_cast<std::size_t>(channel)];
  host::ignoreError(files.store.close(slot->handle));
  slot.reset();
  raiseRunTimeError(number, at);
}

// Writes out the waiting bytes; the first write-out cuts the file at its start, so that
// the old content goes. A failed write-out loses its bytes; while closing, or when the
// write is short, it closes the channel too.
void writeOut(TextFiles& files, int channel, OpenFile& file, bool closing, FailurePlace at) {
  const auto fail = [&](const host::DosResult<>& failed) {
    const ErrorNumber number = transferFailureNumber(failed, file.device);
    if (closing) closeAndRaise(files, channel, number, at);
    raiseRunTimeError(number, at);
  };
  const std::size_t count = file.waiting;
  file.waiting = 0;
  if (file.cutPending) {
    file.cutPending = false;
    const host::DosResult<std::size_t> cut = files.store.write(file.handle, {});
    if (!cut.ok()) fail(cut);
  }
  if (count == 0) return;
  const host::DosResult<std::size_t> written =
      files.store.write(file.handle, std::span<const char>(file.buffer.data(), count));
  if (!written.ok()) fail(written);
  if (written.value < count) {
    closeAndRaise(files, channel, file.device ? ErrorNumber::deviceIoError : ErrorNumber::diskFull,
                  at);
  }
}

void putByte(TextFiles& files, int channel, OpenFile& file, char byte, FailurePlace at) {
  if (file.device && byte == kEndOfFileMark) return;
  if (file.waiting == file.capacity) writeOut(files, channel, file, false, at);
  file.buffer[file.waiting++] = byte;
}

}  // namespace

// A disk file's bytes are copied as many at a time as fit.
void putBytes(TextFiles& files, int channel, OpenFile& file, std::string_view bytes,
              FailurePlace at) {
  if (file.device) {
    for (const char byte : bytes) putByte(files, channel, file, byte, at);
    return;
  }
  while (!bytes.empty()) {
    if (file.waiting == file.capacity) writeOut(files, channel, file, false, at);
    const std::size_t count = std::min(bytes.size(), file.capacity - file.waiting);
    std::copy_n(bytes.data(), count, file.buffer.data() + file.waiting);
    file.waiting += count;
    bytes.remove_prefix(count);
  }
}

bool refill(host::FileStore& store, OpenFile& file, FailurePlace at) {
  const host::DosResult<std::size_t> got =
      store.read(file.handle, std::span<char>(file.buffer.data(), file.capacity));
  if (!got.ok()) raiseRunTimeError(transferFailureNumber(got, file.device), at);
  if (got.value == 0) {
    file.atEnd = true;
    return false;
  }
  file.filled = got.value;
  file.position = 0;
  return true;
}

namespace {

// The next byte of an input channel; nothing at the end of the data or at a disk file's
// end-of-file mark.
inline std::optional<char> takeByte(host::FileStore& store, OpenFile& file, FailurePlace at) {
  if (file.atEnd) return std::nullopt;
  if (file.position == file.filled && !refill(store, file, at)) return std::nullopt;
  const char byte = file.buffer[file.position++];
  if (byte == kEndOfFileMark && !file.device) {
    --file.position;
    file.atEnd = true;
    return std::nullopt;
  }
  return byte;
}

// Only ever right after a byte was taken, so the byte is still in the buffer.
void putBack(OpenFile& file) {
  --file.position;
}

constexpr std::array<bool, 256> kHasRule = [] {
  std::array<bool, 256> rule{};
  for (const char byte : {'\r', '\n', '\0', kEndOfFileMark}) {
    rule[static_cast<unsigned char>(byte)] = true;
  }
  return rule;
}();

// A control byte (below a blank) of eight taken as one word, the first byte lowest, is
// marked by its top bit.
using control_bytes::controlByteMarks;

// Which byte the lowest mark stands at; 8 when none is marked.
constexpr int lowestMarkedByte(std::uint64_t marks) {
  return std::countr_zero(marks) / 8;
}

// Eight bytes as one word: `value` at `place`, `neighbour` at every other.
constexpr std::uint64_t wordWith(unsigned value, int place, unsigned neighbour) {
  std::uint64_t word = 0;
  for (int i = 7; i >= 0; --i) word = word << 8 | (i == place ? value : neighbour);
  return word;
}

// Where the first control byte of that word stands; 8 when there is none.
constexpr int firstControlByte(unsigned value, int place, unsigned neighbour) {
  for (int i = 0; i < 8; ++i) {
    if ((i == place ? value : neighbour) < ' ') return i;
  }
  return 8;
}

// Every byte value at every place of a word whose other bytes are all one of the neighbours
// that matter (a NUL, the edges of the control range, 7Fh and the top-bit bytes): the lowest
// mark is at the first control byte, or there is none.
constexpr bool lowestMarkIsFirstControlByte() {
  for (const unsigned neighbour : {0x00U, 0x1FU, 0x20U, 0x7FU, 0x80U, 0xFFU}) {
    for (unsigned value = 0; value < 256; ++value) {
      for (int place = 0; place < 8; ++place) {
        const std::uint64_t marks = controlByteMarks(wordWith(value, place, neighbour));
        if (lowestMarkedByte(marks) != firstControlByte(value, place, neighbour)) return false;
      }
    }
  }
  return true;
}
static_assert(lowestMarkIsFirstControlByte());

// countPrintableBytes from `at` on, when fewer than sixteen bytes are left or one of the
// sixteen there is a control byte: eight at a time, then one.
std::size_t countPrintableBytesFrom(const char* bytes, std::size_t count, std::size_t at) {
  for (; at + 8 <= count; at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes + at, sizeof word);
    const std::uint64_t below = controlByteMarks(word);
    if (below == 0) continue;
    if constexpr (std::endian::native == std::endian::little) {
      return at + static_cast<std::size_t>(lowestMarkedByte(below));
    }
    break;
  }
  while (at < count && static_cast<unsigned char>(bytes[at]) >= ' ') ++at;
  return at;
}

// How many of the bytes come before the first control byte (below a blank): sixteen at a
// time while none is among them. Small enough to stand in the loops that call it.
inline std::size_t countPrintableBytes(const char* bytes, std::size_t count) {
  std::size_t at = 0;
  for (; at + 16 <= count; at += 16) {
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    std::memcpy(&first, bytes + at, sizeof first);
    std::memcpy(&second, bytes + at + 8, sizeof second);
    const std::uint64_t belowFirst = controlByteMarks(first);
    const std::uint64_t belowSecond = controlByteMarks(second);
    if ((belowFirst | belowSecond) == 0) continue;
    // Taken from the marks at hand rather than looked for again eight at a time.
    if constexpr (std::endian::native == std::endian::little) {
      const std::uint64_t below = belowFirst != 0 ? belowFirst : belowSecond;
      return at + (belowFirst != 0 ? 0 : 8) + static_cast<std::size_t>(lowestMarkedByte(below));
    }
    break;
  }
  return countPrintableBytesFrom(bytes, count, at);
}

// How many of the bytes come before the first one that has a rule of its own. Every such
// byte is a control byte; the others (a tab) are passed over.
std::size_t countPlainBytes(const char* bytes, std::size_t count) {
  std::size_t plain = countPrintableBytes(bytes, count);
  while (plain < count && !kHasRule[static_cast<unsigned char>(bytes[plain])]) {
    plain += 1 + countPrintableBytes(bytes + plain + 1, count - plain - 1);
  }
  return plain;
}

// The common line of a disk file: printable bytes and a carriage return, all in the buffer
// together with the byte after the carriage return, so that nothing is refilled and the
// line can be given where it stands. The line feed after it is consumed; any other byte
// stays for the next line. Nothing when the line is any other; runsToEnd then tells
// whether printable bytes fill the rest of the buffer.
std::optional<std::string_view> lineWithinRecord(OpenFile& file, bool& runsToEnd) {
  runsToEnd = false;
  if (file.atEnd || file.device) return std::nullopt;
  const char* const start = file.buffer.data() + file.position;
  const std::size_t left = file.filled - file.position;
  const std::size_t printable = countPrintableBytes(start, left);
  runsToEnd = printable == left && left > 0;
  if (printable + 1 >= left || start[printable] != '\r') return std::nullopt;
  file.position += printable + 1;
  if (file.buffer[file.position] == '\n') ++file.position;
  return std::string_view(start, printable);
}

// The plain byte just taken, which still stands in the buffer, together with the plain
// bytes that follow it there, at most `most` in all (at least 1); what each of them would
// do alone is be added to the line.
std::string_view takeRunFromLastByte(OpenFile& file, std::size_t most) {
  const char* const start = file.buffer.data() + file.position - 1;
  const std::size_t count =
      countPlainBytes(start + 1, std::min(file.filled - file.position, most - 1));
  file.position += count;
  return {start, count + 1};
}

// Single bytes are gathered in a small work area and joined to the text piece by piece;
// a run of plain bytes taken from the buffer is joined whole. The text keeps the storage it
// had, so a caller reading line after line into one text allocates only for longer lines.
class LineGatherer {
 public:
  /// Goes on from what the line holds.
  LineGatherer(std::string& line, FailurePlace at) : at_(at), length_(line.size()), line_(line) {}

  void add(char byte) {
    if (length_ == kLongestLine) raiseRunTimeError(ErrorNumber::illegalFunctionCall, at_);
    if (count_ == piece_.size()) join();
    piece_[count_++] = byte;
    ++length_;
  }

  /// How many bytes may still be added.
  std::size_t room() const { return kLongestLine - length_; }

  /// Bytes that fit (room()), joined to the text together.
  void addRun(std::string_view bytes) {
    if (bytes.empty()) return;
    if (count_ > 0) join();
    inStringSpace(at_, [&] { line_.append(bytes); });
    length_ += bytes.size();
  }

  void finish() {
    if (count_ > 0) join();
  }

 private:
  void join() {
    inStringSpace(at_, [&] { line_.append(piece_.data(), count_); });
    count_ = 0;
  }

  FailurePlace at_;
  std::array<char, kPieceSize> piece_;  // only its first count_ bytes are ever read
  std::size_t count_ = 0;
  std::size_t length_;
  std::string& line_;
};

// Adds bytes to the line by the rules until it ends, starting with the byte just taken
// (nothing: the data ended, and so does the line).
void gatherLine(host::FileStore& store, OpenFile& file, std::optional<char> byte, std::string& into,
                FailurePlace at) {
  LineGatherer line(into, at);
  while (byte) {
    switch (*byte) {
      case '\r': {
        // A carriage return ends the line; one line feed right after it goes with it.
        const std::optional<char> next = takeByte(store, file, at);
        if (next && *next != '\n') putBack(file);
        line.finish();
        return;
      }
      case '\n':
        // Line feeds belong to the line, and so does a carriage return right after them.
        while (byte == '\n') {
          line.add('\n');
          byte = takeByte(store, file, at);
        }
        if (byte == '\r') {
          line.add('\r');
          byte = takeByte(store, file, at);
        }
        continue;
      case '\0':
        break;
      default:
        if (line.room() == 0) line.add(*byte);  // refused: the line is at its longest
        line.addRun(takeRunFromLastByte(file, line.room()));
        break;
    }
    byte = takeByte(store, file, at);
  }
  line.finish();
}

}  // namespace

void gatherRestOfLine(host::FileStore& store, OpenFile& file, std::string& into, FailurePlace at) {
  gatherLine(store, file, takeByte(store, file, at), into, at);
}

namespace {

// A line of a disk file whose printable bytes run to the end of the buffer: they are kept,
// the buffer is refilled, and the line most often ends within the next record. Given from
// the channel's store.
std::string_view lineAcrossRecords(host::FileStore& store, OpenFile& file, FailurePlace at) {
  std::string& line = file.line;
  const std::string_view first(file.buffer.data() + file.position, file.filled - file.position);
  inStringSpace(at, [&] { line.assign(first); });
  file.position = file.filled;
  if (refill(store, file, at)) {
    bool runsToEnd = false;
    if (const std::optional<std::string_view> rest = lineWithinRecord(file, runsToEnd)) {
      inStringSpace(at, [&] { line.append(*rest); });
      return line;
    }
  }
  // Anything else from here byte by byte; at the end of the data the line is complete.
  gatherLine(store, file, takeByte(store, file, at), line, at);
  return line;
}

void closeOne(TextFiles& files, int channel, FailurePlace at) {
  OpenFile* file = files.channels[static_cast<std::size_t>(channel)].get();
  if (file == nullptr) return;
  if (file->mode == FileMode::output) {
    writeOut(files, channel, *file, true, at);
    const host::DosResult<> seek = files.store.seekToEnd(file->handle);
    if (!seek.ok()) closeAndRaise(files, channel, transferFailureNumber(seek, file->device), at);
  }
  const host::Handle handle = file->handle;
  const bool device = file->device;
  files.channels[static_cast<std::size_t>(channel)].reset();
  const host::DosResult<> closed = files.store.close(handle);
  if (!closed.ok()) raiseRunTimeError(transferFailureNumber(closed, device), at);
}

}  // namespace

void openTextFile(TextFiles& files, std::string_view name, int channel, FileMode mode,
                  FailurePlace at) {
  FullPath path = fullPath(files.directory, name, at);
  if (path.device) raiseRunTimeError(ErrorNumber::deviceUnavailable, at);
  if (!validChannel(channel)) raiseRunTimeError(ErrorNumber::badFileNameOrNumber, at);
  auto& slot = files.channels[static_cast<std::size_t>(channel)];
  if (slot != nullptr) raiseRunTimeError(ErrorNumber::fileAlreadyOpen, at);
  if (mode == FileMode::output) {
    for (const auto& open : files.channels) {
      if (open != nullptr && open->fullPath == path.path) {
        raiseRunTimeError(ErrorNumber::fileAlreadyOpen, at);
      }
    }
  }

  const host::Handle handle = openHandle(files.store, path.path, mode, at);
  std::unique_ptr<OpenFile, OpenFileDeleter> file(new (std::nothrow) OpenFile);
  if (file == nullptr) {
    host::ignoreError(files.store.close(handle));
    raiseRunTimeError(ErrorNumber::outOfMemory, at);
  }
  file->mode = mode;
  file->handle = handle;
  file->fullPath = std::move(path.path);

  const host::DosResult<bool> device = files.store.isCharacterDevice(handle);
  if (!device.ok() && host::isCriticalError(device.error)) {
    host::ignoreError(files.store.close(handle));
    raiseIfCriticalError(device.error, false, at);
  }
  if (device.ok() && device.value) {
    if (!files.store.setRawMode(handle).ok()) {
      host::ignoreError(files.store.close(handle));
      raiseRunTimeError(ErrorNumber::deviceIoError, at);
    }
    file->device = true;
    file->capacity = 1;
  }
  file->cutPending = mode == FileMode::output && !file->device;
  slot = std::move(file);
}

bool atEndOfFile(TextFiles& files, int channel, FailurePlace at) {
  OpenFile* file = channelFile(files, channel, at);
  if (file->mode != FileMode::input) raiseRunTimeError(ErrorNumber::badFileMode, at);
  if (!takeByte(files.store, *file, at)) return true;
  putBack(*file);
  return false;
}

std::string_view readLine(TextFiles& files, int channel, FailurePlace at) {
  OpenFile* file = channelFile(files, channel, at);
  if (file->mode != FileMode::input) raiseRunTimeError(ErrorNumber::inputPastEndOfFile, at);
  bool runsToEnd = false;
  if (const std::optional<std::string_view> within = lineWithinRecord(*file, runsToEnd)) {
    return *within;
  }
  if (runsToEnd) return lineAcrossRecords(files.store, *file, at);

  // Any other line is taken byte by byte, as the rules read, into the channel's own store.
  host::FileStore& store = files.store;
  const std::optional<char> byte = takeByte(store, *file, at);
  if (!byte) raiseRunTimeError(ErrorNumber::inputPastEndOfFile, at);
  file->line.clear();
  gatherLine(store, *file, byte, file->line, at);
  return file->line;
}

void readLine(TextFiles& files, int channel, std::string& into, FailurePlace at) {
  const std::string_view line = readLine(files, channel, at);
  inStringSpace(at, [&] { into.assign(line); });
}

void writeLine(TextFiles& files, int channel, std::string_view text, FailurePlace at) {
  OpenFile* file = outputFile(files, channel, at);
  if (!file->device && text.size() + 2 <= file->capacity - file->waiting) {
    // The line and its line end fit the buffer as it stands: no write-out can come.
    char* const into = std::copy_n(text.data(), text.size(), file->buffer.data() + file->waiting);
    into[0] = '\r';
    into[1] = '\n';
    file->waiting += text.size() + 2;
    return;
  }
  putBytes(files, channel, *file, text, at);
  putBytes(files, channel, *file, "\r\n", at);
}

bool replacesLine(const LineReplacement& replacement, std::string_view line) {
  return line.size() >= replacement.shortest &&
         text::beginsWithFolded(line, replacement.beginning) && replacement.rule(line);
}

std::size_t copyLinesOneByOne(TextFiles& files, int from, int to,
                              const LineReplacement& replacement, const LineCopyPlaces& at) {
  std::size_t replaced = 0;
  while (!atEndOfFile(files, from, at.endTest)) {
    const std::string_view line = readLine(files, from, at.read);
    if (replacesLine(replacement, line)) {
      writeLine(files, to, replacement.replacement, at.writeReplacement);
      ++replaced;
    } else {
      writeLine(files, to, line, at.writeLine);
    }
  }
  return replaced;
}

void closeChannels(TextFiles& files, std::span<const int> channels, FailurePlace at) {
  if (channels.empty()) {
    closeAllChannels(files, at);
    return;
  }
  for (const int channel : channels) {
    if (validChannel(channel)) closeOne(files, channel, at);
  }
}

void closeAllChannels(TextFiles& files, FailurePlace at) {
  for (int channel = 1; channel <= 255; ++channel) closeOne(files, channel, at);
}

}  // namespace tolvy
