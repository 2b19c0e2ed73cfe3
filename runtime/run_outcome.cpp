/*
 * Builds the outcome text of a failed run and trims number text, both through one helper that cuts
 * blanks and line ends from the two ends only.
 */
#include "runtime/run_outcome.h"

#include "runtime/failures/failure_report.h"

namespace tolvy {
namespace {

std::string_view withoutBlanksAndLineEnds(std::string_view text) {
  constexpr std::string_view kAround = " \r\n";
  const std::size_t first = text.find_first_not_of(kAround);
  if (first == std::string_view::npos) return {};
  // Both positions are inclusive, hence the + 1: " 12\r\n" has first 1 and last 2, two characters.
  return text.substr(first, text.find_last_not_of(kAround) - first + 1);
}

}  // namespace

std::string failureOutcome(ErrorNumber number, FailurePlace place) {
  std::string line = "error ";
  line += std::to_string(static_cast<unsigned>(number));
  line += ' ';
  line += withoutBlanksAndLineEnds(runTimeErrorReport(number, place));
  return line;
}

std::string_view outcomeFigure(std::string_view numberText) {
  return withoutBlanksAndLineEnds(numberText);
}

}  // namespace tolvy
