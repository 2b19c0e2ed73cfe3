// Any bytes as a drop-file figure: textToNumber either raises one of its two errors or gives
// a finite number, and that number goes on through roundToSingle into a number text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/failures/run_time_error.h"
#include "runtime/numbers/number_text.h"
#include "runtime/numbers/single_precision.h"
#include "runtime/numbers/text_to_number.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  double value = 0;
  try {
    value = tolvy::textToNumber(text, {});
  } catch (const tolvy::RunTimeError& error) {
    if (error.number() != tolvy::ErrorNumber::overflow &&
        error.number() != tolvy::ErrorNumber::typeMismatch) {
      __builtin_trap();
    }
    return 0;
  }
  if (!std::isfinite(value)) __builtin_trap();
  try {
    const float single = tolvy::roundToSingle(value, {});
    if (!std::isfinite(single)) __builtin_trap();
    const std::size_t length = tolvy::numberText(single).size();
    if (length < 2 || length > tolvy::kNumberTextMaxLength) __builtin_trap();
  } catch (const tolvy::RunTimeError& error) {
    if (error.number() != tolvy::ErrorNumber::overflow) __builtin_trap();
  }
  return 0;
}
