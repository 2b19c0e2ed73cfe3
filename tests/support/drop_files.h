#pragma once

#include <string>
#include <string_view>

namespace tolvy::testing {

/// A drop file of the given number of lines as a board writes it, each line ended by CR LF
/// (or by the given line end): line 10 the name, 16 the calls, 52 the messages.
std::string dropFileBytes(int lineCount, std::string_view name, std::string_view calls,
                          std::string_view messages, std::string_view lineEnd = "\r\n");

/// The text a redirected run wrote after its 17 banner lines; the banner itself is checked.
std::string afterBanner(std::string_view output);

}  // namespace tolvy::testing
