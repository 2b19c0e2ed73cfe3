#pragma once

#include "runtime/console/console.h"

namespace tolvy {

/// Prints the number's printed form, its number text and one blank, as one console item.
void printNumber(Console& console, float value, PrintEnd end);

}  // namespace tolvy
