#pragma once

#include <string>

namespace tolvy::text {

/// The program's arguments joined by one blank each; a carriage return ends the tail, as
/// it does on DOS.
std::string commandTail(int argc, const char* const* argv);

}  // namespace tolvy::text
