/*
 * Holds the two ratios between a caller's messages and calls, computed first and then shown as the
 * report.
 */
#pragma once

#include "ratio/drop_file.h"
#include "runtime/console/console.h"

namespace tolvy::ratio {

struct RatioFigures {
  float messagesPerCall = 0;
  float callsPerMessage = 0;
};

RatioFigures computeRatios(const CallerFigures& caller);
void showRatioReport(Console& console, const RatioFigures& ratios);

}  // namespace tolvy::ratio
