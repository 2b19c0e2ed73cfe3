#include "runtime/numbers/single_precision.h"

#include <cmath>

namespace tolvy {
namespace {

// Half-way between the largest single and 2^128: from here on rounding gives infinity.
constexpr double kSingleOverflow = 0x1.ffffffp127;

float checkedSingle(double value, FailurePlace at) {
  // Written so that an infinity or a NaN, never formed here, would fail as well.
  if (!(std::fabs(value) < kSingleOverflow)) raiseRunTimeError(ErrorNumber::overflow, at);
  return static_cast<float>(value);
}

}  // namespace

float roundToSingle(double value, FailurePlace at) {
  return checkedSingle(value, at);
}

float divideSingle(float dividend, float divisor, FailurePlace at) {
  if (divisor == 0) {
    raiseRunTimeError(dividend == 0 ? ErrorNumber::overflow : ErrorNumber::divisionByZero, at);
  }
  // The double quotient of two singles lies far inside the double range, and double
  // carries more than twice a single's 24 bits plus two, so rounding it again to single
  // gives the once-rounded quotient, subnormal results included.
  return checkedSingle(static_cast<double>(dividend) / static_cast<double>(divisor), at);
}

}  // namespace tolvy
