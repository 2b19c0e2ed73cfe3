#pragma once

#include "runtime/failures/run_time_error.h"

namespace tolvy {

/// The single nearest to value, ties to even; a magnitude below the normal range gives a
/// subnormal or a zero. Raises overflow where the single would be infinite.
float roundToSingle(double value, FailurePlace at);

/// The exact quotient rounded once to single, ties to even. Raises overflow for zero by
/// zero and for a quotient too large, division by zero for any other zero divisor.
float divideSingle(float dividend, float divisor, FailurePlace at);

}  // namespace tolvy
