// How the ledger copy keeps to the plain copy while it carries lines over in runs:
//
// - A line of printable bytes and CR LF that is not replaced comes out as writeLine would
//   write it, byte for byte: as it stands in the record. So the lines of a record from one
//   written line to the next are written as one run of the record's bytes ("carried"), and
//   always before anything else is written and before the next refill, which is when the
//   plain copy would have written them. Each write-out then comes where it would.
// - Any other line (a lone CR, a line feed, a NUL, a tab, an end-of-file mark, a CR as the
//   record's last byte) is read by readLine and written by writeLine, as the plain copy does.
// - A line of printable bytes to the record's end ("runs on") most often ends early in the
//   next record. Its first bytes are kept in the channel's own store across the refill, as
//   readLine keeps them; when the line is carried, they are written after that refill, where
//   writeLine would write them, and its rest joins the lines carried after it.

#include "runtime/files/ledger_copy.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runtime/files/control_byte_map.h"
#include "runtime/files/open_file.h"
#include "text/ascii_case.h"
#include "text/byte_lanes.h"

namespace tolvy {
namespace {

using text::kEveryByte;

// Eight bytes as one word with the bit that tells a letter's case (20h) taken off each:
// 'A' (41h) and 'a' (61h) are both 41h then. Other bytes meet too ('@' and '`', NUL and a
// blank), which the exact rule sorts out.
constexpr std::uint64_t withoutCaseBit(std::uint64_t word) {
  return word & ~(kEveryByte * 0x20);
}

// No byte changes in any other bit when its letter case is folded, so a line that begins
// with the name in any case always passes the cheap test.
constexpr bool foldingChangesOnlyTheCaseBit() {
  for (unsigned byte = 0; byte < 256; ++byte) {
    const auto folded = static_cast<unsigned char>(text::lowerAscii(static_cast<char>(byte)));
    if (withoutCaseBit(folded) != withoutCaseBit(byte)) return false;
  }
  return true;
}
static_assert(foldingChangesOnlyTheCaseBit());

// The cheap test of a replacement: the length, then the beginning's last eight bytes and
// its first eight, each compared at once without the case bit. The last come first: names
// that share a start (numbered handles, a common first name) differ there. What passes may
// still differ; the exact rule tells.
class CheapLineTest {
 public:
  explicit CheapLineTest(const LineReplacement& replacement)
      : beginning_(replacement.beginning),
        shortest_(std::max(replacement.shortest, replacement.beginning.size())) {
    if (beginning_.size() < 8) return;  // compared byte by byte
    first_ = withoutCaseBit(text::asciiWordAt(beginning_.data()));
    last_ = withoutCaseBit(text::asciiWordAt(beginning_.data() + beginning_.size() - 8));
  }

  bool passes(std::string_view line) const {
    if (line.size() < shortest_) return false;
    if (beginning_.size() < 8) return text::beginsWithFolded(line, beginning_);
    return withoutCaseBit(text::asciiWordAt(line.data() + beginning_.size() - 8)) == last_ &&
           withoutCaseBit(text::asciiWordAt(line.data())) == first_;
  }

 private:
  std::string_view beginning_;
  std::size_t shortest_;
  std::uint64_t first_ = 0;
  std::uint64_t last_ = 0;
};

// A mark is a set bit of the map: the byte it stands for is a control byte. A word of the
// map holds the marks of 64 bytes of the record, byte i as bit i % 64 of word i / 64.

// The marks of the word at and after byte `from` of the record (the shift is `from % 64`).
constexpr std::uint64_t marksFrom(std::uint64_t word, std::size_t from) {
  return word & (~std::uint64_t{0} << (from % 64));
}

// The marks of the word before byte `end` of the record (the shift is `end % 64`).
constexpr std::uint64_t marksBefore(std::uint64_t word, std::size_t end) {
  return word & ((std::uint64_t{1} << (end % 64)) - 1);
}

// The marks of a word less those of its first `passed` bytes, fewer than 64: the skip
// passes at most one byte of a word before it takes the word up, the LF of a CR that ended
// the word before. (With `% 64` the compiler would shift on every word taken up, not only
// behind the branch.)
constexpr std::uint64_t marksPast(std::uint64_t word, std::size_t passed) {
  return word & (~std::uint64_t{0} << passed);
}
static_assert(marksPast(0b1011, 1) == 0b1010 && marksPast(~std::uint64_t{0}, 63) == 1ULL << 63);

// Which of the word's 64 bytes the lowest mark stands at.
constexpr std::size_t lowestMark(std::uint64_t marks) {
  return static_cast<std::size_t>(std::countr_zero(marks));
}

// The marks less the lowest: taking 1 turns the lowest set bit and the clear bits below it
// round (1011000b - 1 = 1010111b), so the `and` leaves the bits above it (1010000b).
constexpr std::uint64_t withoutLowestMark(std::uint64_t marks) {
  return marks & (marks - 1);
}
static_assert(withoutLowestMark(0b1011000) == 0b1010000);
static_assert(withoutLowestMark(std::uint64_t{1} << 63) == 0 && withoutLowestMark(0) == 0);

// The control bytes of the record that a refill gave, bytes past `filled` (left from an
// earlier record) unmarked. Held as mapControlBytes gave it: a copy stalls on reading back
// what was just stored.
class RecordMap {
 public:
  RecordMap(const std::array<char, kRecordSize>& record, std::size_t filled)
      : words_(mapControlBytes(record)), filled_(filled) {
    words_[filled / 64] = marksBefore(words_[filled / 64], filled);
    std::fill(words_.begin() + static_cast<std::ptrdiff_t>(filled / 64) + 1, words_.end(), 0);
  }

  /// Where the first control byte at or after `from` (at most `filled`) stands; `filled`
  /// when none does.
  std::size_t next(std::size_t from) const {
    std::size_t word = from / 64;
    std::uint64_t marks = marksFrom(words_[word], from);
    while (marks == 0) {
      if (++word == words_.size()) return filled_;
      marks = words_[word];
    }
    return word * 64 + lowestMark(marks);
  }

  /// The map; its last word is never marked.
  std::span<const std::uint64_t> words() const { return words_; }

 private:
  ControlByteMap words_;
  std::size_t filled_;
};

// Whether the line from `start` to its first control byte at `end` is not carried over as
// it stands: that byte is no CR, no LF follows it in the record, or the cheap test passes.
inline bool notCarriedAsItStands(const char* bytes, std::size_t filled, std::size_t start,
                                 std::size_t end, const CheapLineTest& cheap) {
  return end + 1 >= filled || bytes[end] != '\r' || bytes[end + 1] != '\n' ||
         cheap.passes(std::string_view(bytes + start, end - start));
}

// The first line from `start` on that is not carried over as it stands: where it starts
// and where its first control byte stands (`filled` when none is left).
struct LineAhead {
  std::size_t start;
  std::size_t end;
};

// Every ledger line passes through this loop. The marks still ahead in one word of the map
// are kept and taken off as their bytes are passed, so that one line's end does not wait on
// the last: a carried line's CR and LF are the lowest two marks, or its CR is the word's
// last and its LF the first of the next word, already passed when that word is taken up.
// For "Ann  1\r\nBob  2\r\n" the marks are bits 6, 7, 14 and 15: the first line ends at
// 6, its CR LF are taken off, and the next line, from 8 on, ends at 14.
LineAhead skipCarriedLines(const RecordMap& map, const char* bytes, std::size_t filled,
                           std::size_t start, const CheapLineTest& cheap) {
  const std::span<const std::uint64_t> words = map.words();
  std::size_t word = start / 64;
  std::uint64_t marks = marksFrom(words[word], start);
  for (;;) {
    while (marks == 0) {
      if (++word == words.size()) return {start, filled};
      marks = words[word];
      // Passed already when the last word ended in a CR: the LF that is this word's first.
      if (start > word * 64) marks = marksPast(marks, start - word * 64);
    }
    const std::size_t end = word * 64 + lowestMark(marks);
    // Nearly every line is carried: the loop is laid out for that.
    if (notCarriedAsItStands(bytes, filled, start, end, cheap)) [[unlikely]] {
      return {start, end};
    }
    start = end + 2;
    marks = withoutLowestMark(withoutLowestMark(marks));
  }
}

// How the line at hand ends, as far as its record shows.
enum class LineEnd {
  carriageReturn,  // in a CR, with the byte after it still in the record
  recordEnd,       // runs on: printable bytes up to the record's end
  other,           // another control byte first, a CR as the record's last byte, no byte left
};

LineEnd lineEndOf(const char* bytes, std::size_t filled, std::size_t start, std::size_t end) {
  if (end + 1 < filled && bytes[end] == '\r') return LineEnd::carriageReturn;
  if (end == filled && start < filled) return LineEnd::recordEnd;
  return LineEnd::other;
}

// Where the line that ends in the CR at `end` is followed by the next: past its LF, if one
// follows (the record holds the byte after the CR).
std::size_t pastLineEnd(const char* bytes, std::size_t end) {
  return end + (bytes[end + 1] == '\n' ? 2 : 1);
}

// One pass over the record that a refill gave, from the channel's position on.
struct RecordPass {
  explicit RecordPass(const OpenFile& input)
      : bytes(input.buffer.data()),
        filled(input.filled),
        map(input.buffer, input.filled),
        position(input.position),
        carriedFrom(input.position) {}

  const char* bytes;
  std::size_t filled;
  RecordMap map;
  std::size_t position;     // where the line at hand starts
  std::size_t carriedFrom;  // from here to `position`: lines carried over, not yet written
};

// How a record is taken up: at the start of a line, or in a line that ran on from the last
// record, whose first bytes the channel's store keeps.
enum class RecordStart { atLineStart, inRunOnLine };

class LedgerCopy {
 public:
  LedgerCopy(TextFiles& files, OpenFile& input, int from, int to,
             const LineReplacement& replacement, const LineCopyPlaces& at)
      : files_(files),
        input_(input),
        from_(from),
        to_(to),
        replacement_(replacement),
        at_(at),
        cheap_(replacement) {}

  /// Copies to the input's end; how many lines were replaced.
  std::size_t copyToEnd() {
    RecordStart start = RecordStart::atLineStart;
    while (!input_.atEnd) {
      RecordPass pass(input_);
      if (start == RecordStart::inRunOnLine && !finishRunOnLine(pass)) {
        start = RecordStart::atLineStart;
        continue;
      }
      if (copyLinesEndingInRecord(pass) == LineEnd::recordEnd) {
        start = keepRunOnLine(pass);
      } else {
        start = RecordStart::atLineStart;
        copyLineByTheRules();
      }
    }
    return replacedLines_;
  }

 private:
  bool replaces(std::string_view line) const {
    return cheap_.passes(line) && replacement_.rule(line);
  }

  void writeLineOrReplacement(std::string_view line, bool replace) {
    if (replace) {
      writeLine(files_, to_, replacement_.replacement, at_.writeReplacement);
      ++replacedLines_;
    } else {
      writeLine(files_, to_, line, at_.writeLine);
    }
  }

  void putOnOutput(std::string_view bytes) {
    putBytes(files_, to_, *outputFile(files_, to_, at_.writeLine), bytes, at_.writeLine);
  }

  // Writes the lines carried over since the last line written.
  void writeCarried(RecordPass& pass) {
    if (pass.carriedFrom == pass.position) return;
    putOnOutput(std::string_view(pass.bytes + pass.carriedFrom, pass.position - pass.carriedFrom));
    pass.carriedFrom = pass.position;
  }

  bool finishRunOnLine(RecordPass& pass);
  LineEnd copyLinesEndingInRecord(RecordPass& pass);
  void copyLineAtCarriageReturn(RecordPass& pass, std::size_t end);
  RecordStart keepRunOnLine(RecordPass& pass);
  void copyLineByTheRules();

  TextFiles& files_;
  OpenFile& input_;
  int from_;
  int to_;
  const LineReplacement& replacement_;
  const LineCopyPlaces& at_;
  CheapLineTest cheap_;
  std::size_t replacedLines_ = 0;
};

// The line that ran on into this record, its first bytes in the channel's store, read to its
// end. False when it does not end in a CR within the record: then it was read on by the
// rules, and the buffer may hold a later record.
bool LedgerCopy::finishRunOnLine(RecordPass& pass) {
  std::string& line = input_.line;
  const std::size_t end = pass.map.next(pass.position);
  if (lineEndOf(pass.bytes, pass.filled, pass.position, end) != LineEnd::carriageReturn) {
    gatherRestOfLine(files_.store, input_, line, at_.read);
    writeLineOrReplacement(line, replaces(line));
    return false;
  }
  const std::size_t kept = line.size();
  const std::string_view rest(pass.bytes + pass.position, end - pass.position);
  inStringSpace(at_.read, [&] { line.append(rest); });
  const std::size_t next = pastLineEnd(pass.bytes, end);
  const bool replace = replaces(line);
  pass.position = next;
  input_.position = next;
  if (replace || next == end + 1) {
    writeLineOrReplacement(line, replace);
    pass.carriedFrom = next;
  } else {
    // Its first bytes now; its rest, from the record's start to its CR LF, goes with the
    // lines carried after it.
    putOnOutput(std::string_view(line).substr(0, kept));
  }
  return true;
}

// The lines from the pass's position on that end in a CR within the record, carried over or
// written; how the first line that does not ends. The lines carried are written by then.
LineEnd LedgerCopy::copyLinesEndingInRecord(RecordPass& pass) {
  for (;;) {
    const LineAhead ahead =
        skipCarriedLines(pass.map, pass.bytes, pass.filled, pass.position, cheap_);
    pass.position = ahead.start;
    const LineEnd end = lineEndOf(pass.bytes, pass.filled, ahead.start, ahead.end);
    if (end != LineEnd::carriageReturn) {
      writeCarried(pass);
      input_.position = pass.position;
      return end;
    }
    copyLineAtCarriageReturn(pass, ahead.end);
  }
}

// A line at which the skip stopped though it ends in a CR within the record: with a LF after
// the CR it passed the cheap test, and is carried unless the exact rule takes it; a lone CR
// is written with CR LF, as writeLine ends every line.
void LedgerCopy::copyLineAtCarriageReturn(RecordPass& pass, std::size_t end) {
  const std::string_view line(pass.bytes + pass.position, end - pass.position);
  const std::size_t next = pastLineEnd(pass.bytes, end);
  const bool loneCarriageReturn = next == end + 1;
  const bool replace = loneCarriageReturn ? replaces(line) : replacement_.rule(line);
  if (replace || loneCarriageReturn) {
    writeCarried(pass);
    input_.position = next;
    writeLineOrReplacement(line, replace);
    pass.carriedFrom = next;
  }
  pass.position = next;
}

// Printable bytes to the record's end: a line that most often ends early in the next record.
// Its first bytes are kept in the channel's store across the refill.
RecordStart LedgerCopy::keepRunOnLine(RecordPass& pass) {
  std::string& line = input_.line;
  const std::string_view first(pass.bytes + pass.position, pass.filled - pass.position);
  inStringSpace(at_.read, [&] { line.assign(first); });
  input_.position = pass.filled;
  if (refill(files_.store, input_, at_.read)) return RecordStart::inRunOnLine;
  writeLineOrReplacement(line, replaces(line));  // the data's last line
  return RecordStart::atLineStart;
}

// The line at the channel's position as the plain copy takes it: the end test, then the line
// read and written. The end test is false while printable bytes stand in the buffer.
void LedgerCopy::copyLineByTheRules() {
  if (atEndOfFile(files_, from_, at_.endTest)) return;
  const std::string_view line = readLine(files_, from_, at_.read);
  writeLineOrReplacement(line, replaces(line));
}

}  // namespace

std::size_t copyLines(TextFiles& files, int from, int to, const LineReplacement& replacement,
                      const LineCopyPlaces& at) {
  OpenFile* const input = channelFile(files, from, at.endTest);
  if (input->mode != FileMode::input) raiseRunTimeError(ErrorNumber::badFileMode, at.endTest);
  // A character device gives one byte a refill: nothing to carry over together.
  if (input->device) return copyLinesOneByOne(files, from, to, replacement, at);
  return LedgerCopy(files, *input, from, to, replacement, at).copyToEnd();
}

}  // namespace tolvy
