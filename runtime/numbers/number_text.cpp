#include "runtime/numbers/number_text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tolvy {
namespace {

// The exact decimal value cut, not rounded, to eight significant digits d.ddddddd times
// ten to the power.
struct EightDigits {
  char figures[8];
  int power;
};

// Reads the "d.ddddddd...e-xx" that to_chars writes in scientific form with the given
// precision; a single's power of ten always has two digits.
EightDigits firstEightDigits(const char* text, int precision) {
  EightDigits digits{};
  digits.figures[0] = text[0];
  std::copy_n(text + 2, 7, digits.figures + 1);
  const char* power = text + precision + 3;
  digits.power = (power[1] - '0') * 10 + (power[2] - '0');
  if (power[0] == '-') digits.power = -digits.power;
  return digits;
}

// n as rest * 2^twos * 5^fives, rest prime to ten.
struct Factored {
  std::uint32_t rest;
  int twos;
  int fives;
};

Factored factor(std::uint32_t n) {
  const int twos = std::countr_zero(n);
  n >>= twos;
  int fives = 0;
  while (n % 5 == 0) {
    n /= 5;
    ++fives;
  }
  return {n, twos, fives};
}

// Whether the magnitude is exactly the eight digits.
bool isExactly(float magnitude, const EightDigits& digits) {
  std::uint32_t leading = 0;
  for (char figure : digits.figures)
    leading = leading * 10 + static_cast<std::uint32_t>(figure - '0');
  const int exponent = digits.power - 7;
  const auto bits = std::bit_cast<std::uint32_t>(magnitude);
  const std::uint32_t field = bits >> 23;
  const std::uint32_t fraction = bits & 0x7FFFFF;
  const std::uint32_t significand = field == 0 ? fraction : fraction | 0x800000;
  const int power = field == 0 ? -149 : static_cast<int>(field) - 150;
  // significand * 2^power against leading * 2^exponent * 5^exponent, factor by factor.
  const Factored binary = factor(significand);
  const Factored decimal = factor(leading);
  return binary.rest == decimal.rest && binary.twos + power == decimal.twos + exponent &&
         binary.fives == decimal.fives + exponent;
}

EightDigits eightDigitFloor(float magnitude) {
  // Eleven correctly rounded digits have the same first eight as the exact value, unless
  // they rounded onto an eight-digit decimal (digits nine to eleven zero): the value is then
  // that decimal, or lies just above it, or just below it.
  constexpr int kPrecision = 10;
  char rounded[24];
  std::to_chars(rounded, rounded + sizeof rounded, magnitude, std::chars_format::scientific,
                kPrecision);
  const EightDigits digits = firstEightDigits(rounded, kPrecision);
  const bool onBoundary = rounded[9] == '0' && rounded[10] == '0' && rounded[11] == '0';
  if (!onBoundary || isExactly(magnitude, digits)) return digits;
  // A single's exact expansion has at most 112 significant digits.
  constexpr int kExactPrecision = 120;
  char exact[136];
  std::to_chars(exact, exact + sizeof exact, magnitude, std::chars_format::scientific,
                kExactPrecision);
  return firstEightDigits(exact, kExactPrecision);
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
  EightDigits digits = eightDigitFloor(std::fabs(value));
  // Half up on the eighth digit; 9999999|5 carries to a 1 one place higher.
  char* figures = digits.figures;
  if (figures[7] >= '5') {
    int at = 6;
    while (at > 0 && figures[at] == '9') figures[at--] = '0';
    if (figures[at] != '9') {
      ++figures[at];
    } else {
      figures[0] = '1';
      ++digits.power;
    }
  }
  int count = 7;
  while (figures[count - 1] == '0') --count;
  const int point = digits.power + 1;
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
