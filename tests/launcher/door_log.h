#pragma once

#include <string>

namespace tolvy::testing {

/// The log line's fields after its time, which the line must begin with.
std::string withoutTime(const std::string& line);

}  // namespace tolvy::testing
