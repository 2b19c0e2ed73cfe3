#pragma once

#include <string_view>

#include "runtime/failures/run_time_error.h"

namespace tolvy {

/// The number at the start of the text: a decimal number (blanks inside ignored, at most
/// 18 significant digits, exponent letter E or D) or a radix form ("&H", "&O", "&"), with
/// an optional type mark. Raises type mismatch for a number the "%" or "&" mark refuses,
/// then overflow for a magnitude that rounds to infinity in double.
double textToNumber(std::string_view text, FailurePlace at);

}  // namespace tolvy
