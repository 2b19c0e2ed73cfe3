#pragma once

// The console's route when standard output is redirected: the bytes of one console
// operation are gathered and written to standard output in one call at its end, so that
// nothing waits between operations, whoever writes to the handle next.

#include <string_view>

#include "runtime/console/console.h"

namespace tolvy {

/// Gathers one byte for standard output: a carriage return or a line feed as CR LF, which
/// brings the redirected column back to 1; a byte from a blank up moves it on by one.
void putRedirectedChar(Console& console, char byte);
/// Gathers the bytes as putRedirectedChar one after another would.
void putRedirectedText(Console& console, std::string_view text);
/// Writes what was gathered, in one call; nothing when nothing was.
void sendRedirectedOutput(Console& console);

}  // namespace tolvy
