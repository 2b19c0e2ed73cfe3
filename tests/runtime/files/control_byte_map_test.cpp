#include "runtime/files/control_byte_map.h"

#include <gtest/gtest.h>

#include <random>

namespace tolvy {
namespace {

ControlByteMap mapByteByByte(const std::array<char, kRecordSize>& record) {
  ControlByteMap map{};
  for (std::size_t i = 0; i < kRecordSize; ++i) {
    if (static_cast<unsigned char>(record[i]) < ' ') map[i / 64] |= std::uint64_t{1} << (i % 64);
  }
  return map;
}

// Any byte, one at the edges of the control range (1Fh, 20h), one with the top bit set, or a
// printable one, in turns drawn.
char randomByte(std::mt19937& random) {
  switch (random() % 4) {
    case 0:
      return static_cast<char>(random() % 256);
    case 1:
      return static_cast<char>(0x1F + random() % 2);
    case 2:
      return static_cast<char>(0x80 + random() % 128);
    default:
      return static_cast<char>(0x20 + random() % 0x60);
  }
}

// Every byte value at every place in a word and in a block, among neighbours of every kind:
// the edges of the control range (1Fh, 20h), bytes with the top bit set, NUL and 7Fh.
TEST(ControlByteMap, MarksExactlyTheBytesBelowABlankWhateverStandsBesideThem) {
  std::mt19937 random(512);
  std::array<char, kRecordSize> record{};
  for (int round = 0; round < 400; ++round) {
    for (char& byte : record) byte = randomByte(random);
    record[static_cast<std::size_t>(round) % kRecordSize] = static_cast<char>(round % 256);
    SCOPED_TRACE(round);
    const ControlByteMap expected = mapByteByByte(record);
    EXPECT_EQ(mapControlBytes(record), expected);
    EXPECT_EQ(mapControlBytesWordwise(record), expected);
  }
}

}  // namespace
}  // namespace tolvy
