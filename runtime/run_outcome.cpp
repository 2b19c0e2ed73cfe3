#include "runtime/run_outcome.h"

#include <string_view>

#include "runtime/failures/failure_report.h"
#include "runtime/numbers/number_text.h"

namespace tolvy {
namespace {

std::string_view withoutBlanksAndLineEnds(std::string_view text) {
  constexpr std::string_view kAround = " \r\n";
  const std::size_t first = text.find_first_not_of(kAround);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kAround) - first + 1);
}

}  // namespace

std::string runOutcome(const RunState& run) {
  if (run.errorNumber == ErrorNumber::none) {
    std::string line = "report";
    for (const float figure : run.reportedFigures) {
      line += ' ';
      line += withoutBlanksAndLineEnds(numberText(figure));
    }
    return line;
  }
  std::string line = "error ";
  line += std::to_string(static_cast<unsigned>(run.errorNumber));
  line += ' ';
  line += withoutBlanksAndLineEnds(runTimeErrorReport(run.errorNumber, run.failurePlace));
  return line;
}

}  // namespace tolvy
