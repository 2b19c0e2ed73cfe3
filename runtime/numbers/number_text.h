#pragma once

#include <cstddef>
#include <string>

namespace tolvy {

/// The longest number text, "-1.234568E+07".
inline constexpr std::size_t kNumberTextMaxLength = 13;

/// Writes the number text of a finite value at out, which has room for kNumberTextMaxLength
/// bytes, and returns the end of what it wrote.
char* writeNumberText(float value, char* out);

/// The number text of a finite value: a blank or "-", then its exact decimal value rounded
/// half up to at most seven significant digits, in fixed or exponent form.
std::string numberText(float value);

}  // namespace tolvy
