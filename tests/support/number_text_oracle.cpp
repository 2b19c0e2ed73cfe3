#include "tests/support/number_text_oracle.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

namespace tolvy::testing {
namespace {

// An unsigned number of six 32-bit limbs, lowest first; a single needs at most 183 bits.
struct Whole {
  std::uint32_t limbs[6] = {};

  bool isZero() const {
    std::uint32_t any = 0;
    for (std::uint32_t limb : limbs) any |= limb;
    return any == 0;
  }
  void shiftLeft(int bits) {
    const int whole = bits / 32;
    const int part = bits % 32;
    for (int at = 5; at >= 0; --at) {
      const int from = at - whole;
      std::uint64_t pair = from >= 0 ? limbs[from] : 0;
      pair = (pair << 32) | (from >= 1 ? limbs[from - 1] : 0);
      limbs[at] = static_cast<std::uint32_t>(pair >> (32 - part));
    }
  }
  void multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs) {
      const std::uint64_t product = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
  }
  // Divides, returns the remainder.
  std::uint32_t divide(std::uint32_t divisor) {
    std::uint64_t remainder = 0;
    for (int at = 5; at >= 0; --at) {
      const std::uint64_t part = (remainder << 32) | limbs[at];
      limbs[at] = static_cast<std::uint32_t>(part / divisor);
      remainder = part % divisor;
    }
    return static_cast<std::uint32_t>(remainder);
  }
  // Removes and returns the bits from bit `from` up; there are fewer than 32 of them.
  std::uint32_t takeBitsFrom(int from) {
    const int at = from / 32;
    const int part = from % 32;
    std::uint64_t pair = limbs[at];
    if (at < 5) pair |= std::uint64_t{limbs[at + 1]} << 32;
    const auto taken = static_cast<std::uint32_t>(pair >> part);
    limbs[at] &= (std::uint32_t{1} << part) - 1;
    if (at < 5) limbs[at + 1] = 0;
    return taken;
  }
};

constexpr std::uint32_t kNineDigits = 1'000'000'000;

// Nine digits of a chunk; zeros ahead of the first significant digit only move the point,
// after it.
void appendNine(Expansion& expansion, std::uint32_t chunk, bool beforePoint) {
  char nine[9];
  for (int at = 8; at >= 0; --at, chunk /= 10) nine[at] = static_cast<char>('0' + chunk % 10);
  for (char digit : nine) {
    if (expansion.count != 0 || digit != '0') {
      expansion.digits[expansion.count++] = digit;
      if (beforePoint) ++expansion.point;
    } else if (!beforePoint) {
      --expansion.point;
    }
  }
}

}  // namespace

Expansion exactExpansion(std::uint32_t bits, int wanted) {
  const std::uint32_t field = bits >> 23;
  std::uint32_t significand = bits & 0x7FFFFF;
  if (field != 0) significand |= 0x800000;
  const int power = field == 0 ? -149 : static_cast<int>(field) - 150;

  Expansion expansion;
  Whole whole;
  if (power >= 0) {
    whole.limbs[0] = significand;
    whole.shiftLeft(power);
  } else if (power > -24) {
    whole.limbs[0] = significand >> -power;
  }
  std::uint32_t chunks[6];
  int chunkCount = 0;
  while (!whole.isZero()) chunks[chunkCount++] = whole.divide(kNineDigits);
  while (chunkCount > 0) appendNine(expansion, chunks[--chunkCount], true);

  if (power < 0) {
    // The fraction is below / 2^-power; each chunk of digits is what rises above that bit.
    Whole fraction;
    fraction.limbs[0] = power > -24 ? significand & ((1U << -power) - 1) : significand;
    while (!fraction.isZero() && expansion.count < wanted) {
      fraction.multiply(kNineDigits);
      appendNine(expansion, fraction.takeBitsFrom(-power), false);
    }
  }
  while (expansion.count < wanted) expansion.digits[expansion.count++] = '0';
  expansion.count = wanted;
  return expansion;
}

namespace {

// Seven significant digits, trailing zeros dropped, with the number of digits before the point
// as in an Expansion.
struct SevenDigits {
  char digits[7] = {};
  int count = 7;
  int point = 0;
};

// Rounded half up on the eighth digit: 9999999|5 becomes 1 with the point one further on.
SevenDigits roundToSeven(const Expansion& exact) {
  SevenDigits rounded;
  std::copy_n(exact.digits, 7, rounded.digits);
  rounded.point = exact.point;
  if (exact.digits[7] >= '5') {
    int at = 6;
    for (; at >= 0 && rounded.digits[at] == '9'; --at) rounded.digits[at] = '0';
    if (at < 0) {
      rounded.digits[0] = '1';
      ++rounded.point;
    } else {
      ++rounded.digits[at];
    }
  }
  while (rounded.digits[rounded.count - 1] == '0') --rounded.count;
  return rounded;
}

// 5 with the point at -1 -> .05; 125 at 2 -> 12.5; 15 at 4 -> 1500
std::string fixedForm(const SevenDigits& number) {
  std::string text;
  if (number.point <= 0) {
    text += '.';
    text.append(static_cast<std::size_t>(-number.point), '0');
    text.append(number.digits, static_cast<std::size_t>(number.count));
    return text;
  }
  for (int at = 0; at < std::max(number.point, number.count); ++at) {
    if (at == number.point) text += '.';
    text += at < number.count ? number.digits[at] : '0';
  }
  return text;
}

// 1234568 at 8 -> 1.234568E+07
std::string exponentForm(const SevenDigits& number) {
  std::string text;
  for (int at = 0; at < number.count; ++at) {
    if (at == 1) text += '.';
    text += number.digits[at];
  }
  const int power = number.point - 1;
  text += 'E';
  text += power < 0 ? '-' : '+';
  text += static_cast<char>('0' + std::abs(power) / 10);
  text += static_cast<char>('0' + std::abs(power) % 10);
  return text;
}

}  // namespace

std::string oracleNumberText(float value) {
  if (value == 0) return " 0";
  const SevenDigits number =
      roundToSeven(exactExpansion(std::bit_cast<std::uint32_t>(std::fabs(value)), 8));
  const bool fixed = number.point <= 7 && number.point - number.count >= -7;
  return (std::signbit(value) ? "-" : " ") + (fixed ? fixedForm(number) : exponentForm(number));
}

}  // namespace tolvy::testing
