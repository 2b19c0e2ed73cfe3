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

// Every byte value at every place in a word and in a block, among neighbours of every kind:
// the edges of the control range (1Fh, 20h), bytes with the top bit set, NUL and 7Fh.
TEST(ControlByteMap, MarksExactlyTheBytesBelowABlankWhateverStandsBesideThem) {
  std::mt19937 random(512);
  std::array<char, kRecordSize> record{};
  for (int round = 0; round < 400; ++round) {
    for (char& byte : record) {
      const unsigned kind = random() % 4;
      byte = static_cast<char>(kind == 0   ? random() % 256
                               : kind == 1 ? 0x1F + random() % 2
                               : kind == 2 ? 0x80 + random() % 128
                                           : 0x20 + random() % 0x60);
    }
    record[static_cast<std::size_t>(round) % kRecordSize] = static_cast<char>(round % 256);
    SCOPED_TRACE(round);
    const ControlByteMap expected = mapByteByByte(record);
    EXPECT_EQ(mapControlBytes(record), expected);
    EXPECT_EQ(mapControlBytesWordwise(record), expected);
  }
}

}  // namespace
}  // namespace tolvy
