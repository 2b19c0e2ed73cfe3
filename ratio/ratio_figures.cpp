#include "ratio/ratio_figures.h"

#include "runtime/console/print_number.h"
#include "runtime/numbers/single_precision.h"

namespace tolvy::ratio {
namespace {

constexpr FailurePlace kDivideCallsByMessages{6, 1};
constexpr FailurePlace kDivideMessagesByCalls{6, 2};

}  // namespace

RatioFigures computeRatios(const CallerFigures& caller) {
  // Calls per message comes first: the order decides which error a zero count gives.
  RatioFigures ratios;
  ratios.callsPerMessage = divideSingle(caller.calls, caller.messages, kDivideCallsByMessages);
  ratios.messagesPerCall = divideSingle(caller.messages, caller.calls, kDivideMessagesByCalls);
  return ratios;
}

void showRatioReport(Console& console, const RatioFigures& ratios) {
  printNumber(console, ratios.messagesPerCall, PrintEnd::comma);
  printNumber(console, ratios.callsPerMessage, PrintEnd::lineEnd);
}

}  // namespace tolvy::ratio
