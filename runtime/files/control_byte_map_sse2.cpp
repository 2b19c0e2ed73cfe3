// The map sixteen bytes at a time, on processors that all have SSE2 (x86-64).
#include <emmintrin.h>

#include "runtime/files/control_byte_map.h"

namespace tolvy {

ControlByteMap mapControlBytes(const std::array<char, kRecordSize>& record) {
  // Adding this without going past 0xFF sets a byte's top bit exactly when it is a blank or
  // above.
  const __m128i toTopBit = _mm_set1_epi8(0x80 - ' ');
  const auto printableBits = [&](std::size_t at) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(record.data() + at));
    return static_cast<std::uint64_t>(
        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_adds_epu8(bytes, toTopBit))));
  };
  ControlByteMap map{};
  for (std::size_t word = 0; word < kRecordSize / 64; ++word) {
    const std::size_t at = word * 64;
    map[word] = ~(printableBits(at) | printableBits(at + 16) << 16 | printableBits(at + 32) << 32 |
                  printableBits(at + 48) << 48);
  }
  return map;
}

}  // namespace tolvy
