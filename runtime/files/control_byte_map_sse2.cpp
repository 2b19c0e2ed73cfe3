// The map sixteen bytes at a time, on processors that all have SSE2 (x86-64).
#include <emmintrin.h>

#include "runtime/files/control_byte_map.h"

namespace tolvy {
namespace {

constexpr unsigned char kToTopBit = 0x80 - ' ';

// What _mm_adds_epu8 does to each byte: the sum, or FFh where it would go past.
constexpr unsigned saturatingSum(unsigned byte, unsigned added) {
  return byte + added > 0xFF ? 0xFF : byte + added;
}

// Adding 60h without going past FFh sets a byte's top bit exactly from a blank up: 1Fh
// gives 7Fh, 20h gives 80h, and from A0h up the sum stays at FFh.
constexpr bool saturatingSumMarksFromBlankUp() {
  for (unsigned byte = 0; byte < 256; ++byte) {
    if (((saturatingSum(byte, kToTopBit) & 0x80) != 0) != (byte >= ' ')) return false;
  }
  return true;
}
static_assert(saturatingSumMarksFromBlankUp());

// Bit i set when byte i of the sixteen from `bytes` on is a blank or above.
std::uint64_t printableBitsOfSixteen(const char* bytes) {
  const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m128i topBits = _mm_adds_epu8(sixteen, _mm_set1_epi8(static_cast<char>(kToTopBit)));
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(topBits)));
}

}  // namespace

ControlByteMap mapControlBytes(const std::array<char, kRecordSize>& record) {
  ControlByteMap map{};
  for (std::size_t word = 0; word < kRecordSize / 64; ++word) {
    const char* const bytes = record.data() + word * 64;
    map[word] =
        ~(printableBitsOfSixteen(bytes) | printableBitsOfSixteen(bytes + 16) << 16 |
          printableBitsOfSixteen(bytes + 32) << 32 | printableBitsOfSixteen(bytes + 48) << 48);
  }
  return map;
}

}  // namespace tolvy
