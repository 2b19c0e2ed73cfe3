#pragma once

// The number text worked out the slow and sure way, for the tests to hold numberText to: the
// exact decimal expansion of a single by big-integer arithmetic, then the rounding and the
// layout done digit by digit.

#include <cstdint>
#include <string>

namespace tolvy::testing {

/// Significant digits of the exact value of a positive single, and the number of digits
/// before its point (zero or negative below 0.1).
struct Expansion {
  char digits[136] = {};
  int count = 0;
  int point = 0;
};

/// The first `wanted` (at most 120) significant digits of the exact value of the positive
/// single with these bits, zeros after the end of its expansion.
Expansion exactExpansion(std::uint32_t bits, int wanted);

/// The number text of a finite value: its exact expansion rounded half up to seven
/// significant digits, in fixed or exponent form.
std::string oracleNumberText(float value);

}  // namespace tolvy::testing
