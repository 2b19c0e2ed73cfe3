#include "runtime/console/print_number.h"

#include <string_view>

#include "runtime/numbers/number_text.h"

namespace tolvy {

void printNumber(Console& console, float value, PrintEnd end) {
  // One item, so that the console fits and zones the blank together with the digits.
  char printed[kNumberTextMaxLength + 1];
  char* last = writeNumberText(value, printed);
  *last++ = ' ';
  printText(console, std::string_view(printed, static_cast<std::size_t>(last - printed)), end);
}

}  // namespace tolvy
