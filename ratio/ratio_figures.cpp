#include "ratio/ratio_figures.h"

namespace tolvy::ratio {

RatioFigures computeRatios(const CallerFigures&) { return {}; }
void showRatioReport(Console&, const RatioFigures&) {}

}  // namespace tolvy::ratio
