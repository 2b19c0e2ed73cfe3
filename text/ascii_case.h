#pragma once

// Letter case of the 26 ASCII letters only: bytes, never a locale.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "text/byte_lanes.h"

namespace tolvy::text {

/// a to z made A to Z; every other byte stays as it is.
constexpr char upperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

/// A to Z made a to z; every other byte stays as it is.
constexpr char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

inline std::string upperAscii(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = upperAscii(c);
  return result;
}

inline std::string lowerAscii(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = lowerAscii(c);
  return result;
}

/// Eight bytes at once, A to Z made a to z; every other byte stays as it is.
constexpr std::uint64_t lowerAsciiWord(std::uint64_t word) {
  const std::uint64_t low = word & (kEveryByte * 0x7F);
  const std::uint64_t fromA = low + kEveryByte * (0x80 - 'A');      // top bit: 'A' or above
  const std::uint64_t pastZ = low + kEveryByte * (0x80 - 'Z' - 1);  // top bit: above 'Z'
  const std::uint64_t upper = fromA & ~pastZ & ~word & (kEveryByte * 0x80);
  return word | (upper >> 2);
}

/// The eight bytes from `bytes` on as one word, in memory order.
inline std::uint64_t asciiWordAt(const char* bytes) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

/// True when text begins with prefix, A to Z and a to z taken as the same letters.
inline bool beginsWithFolded(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  const std::size_t size = prefix.size();
  // Eight bytes at a time; the last few of a prefix of eight or more as the eight that end it.
  const auto sameWord = [&](std::size_t at) {
    const std::uint64_t a = asciiWordAt(text.data() + at);
    const std::uint64_t b = asciiWordAt(prefix.data() + at);
    return a == b || lowerAsciiWord(a) == lowerAsciiWord(b);
  };
  if (size < 8) {
    for (std::size_t i = 0; i < size; ++i) {
      if (lowerAscii(text[i]) != lowerAscii(prefix[i])) return false;
    }
    return true;
  }
  for (std::size_t at = 0; at + 8 <= size; at += 8) {
    if (!sameWord(at)) return false;
  }
  return size % 8 == 0 || sameWord(size - 8);
}

/// True when the texts are the same, A to Z and a to z taken as the same letters.
inline bool equalsFolded(std::string_view a, std::string_view b) {
  return a.size() == b.size() && beginsWithFolded(a, b);
}

}  // namespace tolvy::text
