#pragma once

// Eight bytes taken as one 64-bit word, so that a rule meets all eight at once: a byte value
// times kEveryByte is that value in each of the word's bytes.

#include <cstdint>

namespace tolvy::text {

inline constexpr std::uint64_t kEveryByte = 0x0101010101010101;

}  // namespace tolvy::text
