#pragma once

// The bulletin a board shows its callers: the top users by messages per call, in 7-bit ASCII
// or in ANSI colour with a bar of code page 437 blocks, CR LF line ends, no line wider than
// 79 columns.

#include <string>
#include <string_view>
#include <vector>

#include "ledger/ranking.h"

namespace tolvy::ledger {

enum class BulletinForm { plain, ansi };

inline constexpr std::size_t kBulletinWidth = 79;
inline constexpr std::string_view kDefaultTitle = "Top posters: messages per call";

/// ANSI for a file whose name ends in ".ans", any letter case; plain 7-bit ASCII otherwise.
BulletinForm bulletinFormOf(std::string_view path);

/// The bulletin's bytes for the users, best first.
std::string renderBulletin(const std::vector<RankedUser>& users, std::string_view title,
                           BulletinForm form);

/// The name as a bulletin shows it in `width` columns: cut to fit, each control byte (and,
/// in 7-bit ASCII, each byte above 7Eh) shown as "?", so that no name can send a sequence.
std::string shownName(std::string_view name, std::size_t width, BulletinForm form);

}  // namespace tolvy::ledger
