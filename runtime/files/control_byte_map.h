#pragma once

// Where the control bytes (those below a blank) of a channel's record stand, one bit a
// byte, so that a pass over the record's lines finds each line end without looking at the
// bytes between.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace tolvy {

inline constexpr std::size_t kRecordSize = 512;

/// Bit i % 64 of word i / 64 is set when byte i of the record is a control byte; one word
/// more, never marked, stops a scan that runs past the record's end.
using ControlByteMap = std::array<std::uint64_t, kRecordSize / 64 + 1>;

/// The map of a whole record; bytes past those a refill gave are mapped too.
ControlByteMap mapControlBytes(const std::array<char, kRecordSize>& record);

/// The map eight bytes at a time in plain integer arithmetic, for any processor; and what
/// a faster build's map is held against.
inline ControlByteMap mapControlBytesWordwise(const std::array<char, kRecordSize>& record) {
  constexpr std::uint64_t kEveryByte = 0x0101010101010101;
  // Gathers the low bit of each of the eight bytes into the top eight bits, in byte order;
  // no two products meet, so nothing carries.
  constexpr std::uint64_t kGather = 0x0102040810204080;
  ControlByteMap map{};
  for (std::size_t at = 0; at < kRecordSize; at += 8) {
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < 8; ++i) {
      word |= std::uint64_t{static_cast<unsigned char>(record[at + i])} << (8 * i);
    }
    // A byte's top bit stays clear exactly when it is below a blank: 7 bits and 0x60 never
    // carry into the next byte.
    const std::uint64_t printable =
        ((word & (kEveryByte * 0x7F)) + kEveryByte * (0x80 - ' ')) | word;
    const std::uint64_t marks = (~printable >> 7) & kEveryByte;
    map[at / 64] |= ((marks * kGather) >> 56) << (at % 64);
  }
  return map;
}

}  // namespace tolvy
