#include "ratio/ratio_ledger.h"

namespace tolvy::ratio {

std::string buildLedgerRecord(const CallerFigures&, const RatioFigures&) { return {}; }
void updateRatioLedger(RunTime&, std::string_view, std::string_view) {}
void swapRatioLedger(RunTime&) {}

}  // namespace tolvy::ratio
