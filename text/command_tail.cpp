/*
 * Builds one string from argv, starting past index 0; with argc below 2 the result is empty.
 */
#include "text/command_tail.h"

#include <string_view>

namespace tolvy::text {

std::string commandTail(int argc, const char* const* argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail.push_back(' ');
    const std::string_view argument(argv[i]);
    const auto end = argument.find('\r');
    // Without a carriage return end is npos, and substr then takes the whole argument.
    tail.append(argument.substr(0, end));
    if (end != std::string_view::npos) break;
  }
  return tail;
}

}  // namespace tolvy::text
