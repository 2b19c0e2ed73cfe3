#include "runtime/numbers/number_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tolvy {
namespace {

// A single is m * 2^e, a whole m below 2^24. The first eight digits of its exact value are
// the whole part of m * 2^e * 10^-q for the q that leaves eight digits before the point:
// m times a 128-bit multiplier of 10^-q, shifted right.
constexpr int kLeastPower = -52;    // 2^-149 is 1.4E-45: eight digits need 10^52
constexpr int kGreatestPower = 31;  // the largest single is 3.4E+38

// 10^-q * 2^shift, from 2^127 up to 2^128, in 32-bit limbs from the least.
struct Multiplier {
  std::array<std::uint32_t, 4> limbs;
  int shift;
};

using WideNumber = std::array<std::uint32_t, 8>;

constexpr int bitLength(const WideNumber& n) {
  for (int at = 7; at >= 0; --at) {
    if (n[at] != 0) return at * 32 + static_cast<int>(std::bit_width(n[at]));
  }
  return 0;
}

// The top 128 bits of n, which is 10^-q * 2^twos, cut.
constexpr Multiplier topBits(const WideNumber& n, int twos) {
  const int low = bitLength(n) - 128;
  Multiplier multiplier{{}, twos - low};
  for (int at = 0; at < 128; ++at) {
    const int from = low + at;
    if (from >= 0 && (n[from / 32] >> (from % 32) & 1) != 0) {
      multiplier.limbs[at / 32] |= std::uint32_t{1} << (at % 32);
    }
  }
  return multiplier;
}

constexpr Multiplier multiplierFor(int q) {
  WideNumber n{};
  if (q <= 0) {
    // 10^-q is 5^-q * 2^-q, and 5^52 has 121 bits: the multiplier is exact.
    n[0] = 1;
    for (int p = 0; p < -q; ++p) {
      std::uint64_t carry = 0;
      for (std::uint32_t& limb : n) {
        carry += std::uint64_t{limb} * 5;
        limb = static_cast<std::uint32_t>(carry);
        carry >>= 32;
      }
    }
    return topBits(n, q);
  }
  // 2^255 / 10^q cut, then one more in the last place: never below the true multiplier,
  // and above it by less than the gap between m * 2^e / 10^q and the next whole number.
  n[7] = 0x80000000;
  for (int p = 0; p < q; ++p) {
    std::uint64_t rest = 0;
    for (int at = 7; at >= 0; --at) {
      rest = rest << 32 | n[at];
      n[at] = static_cast<std::uint32_t>(rest / 10);
      rest %= 10;
    }
  }
  Multiplier multiplier = topBits(n, 255);
  for (std::uint32_t& limb : multiplier.limbs) {
    if (++limb != 0) break;
  }
  return multiplier;
}

constexpr auto kMultipliers = [] {
  std::array<Multiplier, kGreatestPower - kLeastPower + 1> multipliers{};
  for (int q = kLeastPower; q <= kGreatestPower; ++q)
    multipliers[q - kLeastPower] = multiplierFor(q);
  return multipliers;
}();

// The exact decimal value cut, not rounded, to eight significant digits: a whole number
// from 10000000 to 99999999, times ten to the power.
struct EightDigits {
  std::uint32_t figures;
  int power;
};

EightDigits eightDigitFloor(float magnitude) {
  const auto bits = std::bit_cast<std::uint32_t>(magnitude);
  const std::uint32_t field = bits >> 23;
  const std::uint32_t fraction = bits & 0x7FFFFF;
  const std::uint32_t significand = field == 0 ? fraction : fraction | 0x800000;
  const int exponent = field == 0 ? -149 : static_cast<int>(field) - 150;
  // The value lies from 2^top up to 2^(top+1), so from 10^decade up to 2 * 10^(decade+1);
  // top * 78913 / 2^18 has the whole part of top * log10(2) for tops this small.
  const int top = static_cast<int>(std::bit_width(significand)) - 1 + exponent;
  const int decade = (top * 78913) >> 18;
  const int q = decade - 7;
  const Multiplier& multiplier = kMultipliers[q - kLeastPower];
  std::array<std::uint32_t, 6> product{};
  std::uint64_t carry = 0;
  for (int at = 0; at < 4; ++at) {
    carry += std::uint64_t{significand} * multiplier.limbs[at];
    product[at] = static_cast<std::uint32_t>(carry);
    carry >>= 32;
  }
  product[4] = static_cast<std::uint32_t>(carry);
  // The product lies from 2^127 up to 2^152 and its whole part needs 28 bits: the shift is
  // 100 to 128.
  const int shift = multiplier.shift - exponent;
  const int limb = shift / 32;
  const std::uint64_t window = std::uint64_t{product[limb + 1]} << 32 | product[limb];
  const auto whole = static_cast<std::uint32_t>(window >> (shift % 32));
  // 2 * 10^8 at most: one digit too many cut away.
  if (whole >= 100'000'000) return {whole / 10, decade + 1};
  return {whole, decade};
}

char* writeFixedForm(const char* figures, int count, int point, char* out) {
  if (point <= 0) {
    // 2466667e-7 -> .2466667, 1e-7 -> .0000001
    *out++ = '.';
    out = std::fill_n(out, -point, '0');
    return std::copy_n(figures, count, out);
  }
  if (point < count) {
    // 4054054e-6 -> 4.054054
    out = std::copy_n(figures, point, out);
    *out++ = '.';
    return std::copy_n(figures + point, count - point, out);
  }
  // 15e1 -> 150
  out = std::copy_n(figures, count, out);
  return std::fill_n(out, point - count, '0');
}

char* writeExponentForm(const char* figures, int count, int point, char* out) {
  // 1234568e1 -> 1.234568E+07, 1e-8 -> 1E-08
  *out++ = figures[0];
  if (count > 1) {
    *out++ = '.';
    out = std::copy_n(figures + 1, count - 1, out);
  }
  const int power = point - 1;
  const int size = power < 0 ? -power : power;
  *out++ = 'E';
  *out++ = power < 0 ? '-' : '+';
  *out++ = static_cast<char>('0' + size / 10);
  *out++ = static_cast<char>('0' + size % 10);
  return out;
}

}  // namespace

char* writeNumberText(float value, char* out) {
  // Never given an infinity or a NaN; should one come, it stays inside the text all the same.
  if (!std::isfinite(value)) value = std::copysign(std::numeric_limits<float>::max(), value);
  *out++ = std::signbit(value) && value != 0 ? '-' : ' ';
  if (value == 0) {
    *out++ = '0';
    return out;
  }
  const EightDigits digits = eightDigitFloor(std::fabs(value));
  // Half up on the eighth digit; 9999999|5 carries to a 1 one place higher.
  std::uint32_t rounded = (digits.figures + 5) / 10;
  int power = digits.power;
  if (rounded == 10'000'000) {
    rounded = 1'000'000;
    ++power;
  }
  int count = 7;
  while (rounded % 10 == 0) {
    rounded /= 10;
    --count;
  }
  char figures[7];
  for (int at = count - 1; at >= 0; --at) {
    figures[at] = static_cast<char>('0' + rounded % 10);
    rounded /= 10;
  }
  const int point = power + 1;
  const int exponent = point - count;
  // At most seven digits before the point and none more than seven places after it.
  if (point <= 7 && exponent >= -7) return writeFixedForm(figures, count, point, out);
  return writeExponentForm(figures, count, point, out);
}

std::string numberText(float value) {
  char text[kNumberTextMaxLength];
  return std::string(text, writeNumberText(value, text));
}

}  // namespace tolvy
