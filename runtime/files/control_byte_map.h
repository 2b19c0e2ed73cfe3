#pragma once

// Where the control bytes (those below a blank) of a channel's record stand, one bit a
// byte, so that the ledger copy finds each line end without looking at the bytes between.
// A line of a ledger is printable bytes and CR LF, so the marks of a record come in pairs,
// one pair a line: the map of "Ann  1\r\nBob  2\r\n" has bits 6, 7, 14 and 15 set.

#include <array>
#include <cstddef>
#include <cstdint>

#include "runtime/files/open_file.h"
#include "text/byte_lanes.h"

namespace tolvy {

/// Bit i % 64 of word i / 64 is set when byte i of the record is a control byte; one word
/// more, never marked, stops a scan that runs past the record's end.
using ControlByteMap = std::array<std::uint64_t, kRecordSize / 64 + 1>;

/// The map of a whole record; bytes past those a refill gave are mapped too.
ControlByteMap mapControlBytes(const std::array<char, kRecordSize>& record);

namespace control_bytes {

using text::kEveryByte;

/// Sets the top bit of each byte of the word that is a blank or above, and of no other. Its
/// low seven bits plus 60h reach 80h exactly from 20h up, and never carry into the next
/// byte (7Fh + 60h is DFh); a byte from 80h up has the bit already, and `| word` keeps it.
/// 1Fh gives 7Fh, 20h gives 80h, 41h ('A') gives A1h, 80h gives E0h.
constexpr std::uint64_t topBitFromBlankUp(std::uint64_t word) {
  return ((word & (kEveryByte * 0x7F)) + kEveryByte * (0x80 - ' ')) | word;
}

/// Sets the top bit of each control byte of the word (below a blank), and of no other.
constexpr std::uint64_t controlByteMarks(std::uint64_t word) {
  return ~topBitFromBlankUp(word) & (kEveryByte * 0x80);
}

/// The lowest bit of each of the eight bytes, gathered into eight bits in byte order (the
/// first byte's lowest). Multiplying by 0102040810204080h adds up copies of the word moved
/// up by 7, 14, ..., 56 bits (one for each of its bytes); the copy moved by 7 (7 - i) brings
/// byte i's bit to bit 56 + i. No two copies put a bit in the same place below bit 56, so
/// nothing carries into the eight bits kept: 0100000000000001h (the first byte and the
/// last) gives 81h.
constexpr std::uint64_t gatherLowBits(std::uint64_t bits) {
  return (bits * 0x0102040810204080) >> 56;
}

/// Every pattern of eight low bits comes back as it went in.
constexpr bool gatherKeepsEveryPattern() {
  for (std::uint64_t pattern = 0; pattern < 256; ++pattern) {
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= ((pattern >> i) & 1) << (8 * i);
    if (gatherLowBits(bits) != pattern) return false;
  }
  return true;
}
static_assert(gatherKeepsEveryPattern());

/// Every byte value, at every place of a word, beside bytes of FFh (whose low seven bits give
/// the largest sum, and so the likeliest carry): the top bit set exactly from a blank up.
constexpr bool topBitMarksEveryByteAlone() {
  for (std::uint64_t value = 0; value < 256; ++value) {
    for (int place = 0; place < 64; place += 8) {
      const std::uint64_t word = (value << place) | ~(std::uint64_t{0xFF} << place);
      const bool printable = ((topBitFromBlankUp(word) >> (place + 7)) & 1) != 0;
      if (printable != (value >= ' ')) return false;
    }
  }
  return true;
}
static_assert(topBitMarksEveryByteAlone());

}  // namespace control_bytes

/// The map eight bytes at a time in plain integer arithmetic, for any processor; and what
/// a faster build's map is held against.
inline ControlByteMap mapControlBytesWordwise(const std::array<char, kRecordSize>& record) {
  using namespace control_bytes;
  ControlByteMap map{};
  for (std::size_t at = 0; at < kRecordSize; at += 8) {
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < 8; ++i) {
      word |= std::uint64_t{static_cast<unsigned char>(record[at + i])} << (8 * i);
    }
    // Each mark brought down to its byte's lowest bit.
    const std::uint64_t marks = controlByteMarks(word) >> 7;
    map[at / 64] |= gatherLowBits(marks) << (at % 64);
  }
  return map;
}

}  // namespace tolvy
