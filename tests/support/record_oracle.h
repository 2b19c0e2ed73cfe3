#pragma once

#include <string_view>

namespace tolvy::testing {

/// The record rule written again from its parts, for tests to hold the program's rule to: the
/// name in either case, then four figures, each a blank, a blank or "-", and a magnitude in
/// fixed form (digits, a point and digits, or either part alone) or in exponent form (one
/// digit, perhaps a point and digits, E, a sign and two digits).
bool isUsersRecordByParts(std::string_view line, std::string_view name);

}  // namespace tolvy::testing
