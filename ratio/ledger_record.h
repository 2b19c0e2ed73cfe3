#pragma once

#include <string>
#include <string_view>

#include "ratio/drop_file.h"
#include "ratio/ratio_figures.h"

namespace tolvy::ratio {

/// The user's line of the ledger: the name, then messages per call, calls per message,
/// messages and calls, each after one blank, in number text.
std::string buildLedgerRecord(const CallerFigures& caller, const RatioFigures& ratios);

/// True when the line is the user's own record: it begins with the user's name (the 26
/// ASCII letters folded) and the rest is exactly four figures, each a blank and a number
/// text. Another user's line that merely contains the name is not.
bool isRecordOf(std::string_view line, std::string_view userName);

/// The fewest bytes a record of the user can hold: the name and four figures of a blank, a
/// blank or "-", and a digit.
std::size_t shortestRecordOf(std::string_view userName);

}  // namespace tolvy::ratio
