#pragma once

#include <string_view>

#include "runtime/console/console.h"

namespace tolvy {

/// Output written through DOS (the error report, the prompt, the interpreter's messages):
/// the BIOS teletype rules on the screen, standard output unchanged when it is redirected.
void writeThroughDos(Console& console, std::string_view bytes);

}  // namespace tolvy
