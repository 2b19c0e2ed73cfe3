#pragma once

#include <string>
#include <string_view>

#include "ratio/drop_file.h"
#include "ratio/ratio_figures.h"
#include "runtime/run_time.h"

namespace tolvy::ratio {

std::string buildLedgerRecord(const CallerFigures& caller, const RatioFigures& ratios);
void updateRatioLedger(RunTime& run, std::string_view userName, std::string_view record);
void swapRatioLedger(RunTime& run);

}  // namespace tolvy::ratio
