/*
 * Prepares text for the outcome handed to a launcher: a failure becomes its number plus its
 * trimmed report, and a number text loses its surrounding blanks.
 */
#include "runtime/run_outcome.h"

#include "runtime/failures/failure_report.h"
#include "text/outcome_line.h"

namespace tolvy {
namespace {

std::string_view withoutBlanksAndLineEnds(std::string_view text) {
  constexpr std::string_view kAround = " \r\n";
  const std::size_t first = text.find_first_not_of(kAround);
  // Text of blanks and line ends alone gives an empty view; substr would throw on npos.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kAround) - first + 1);
}

}  // namespace

std::string failureOutcome(ErrorNumber number, FailurePlace place) {
  return text::errorOutcomeLine(static_cast<unsigned>(number),
                                withoutBlanksAndLineEnds(runTimeErrorReport(number, place)));
}

// The result points into the caller's characters, so it must not outlive them.
std::string_view outcomeFigure(std::string_view numberText) {
  return withoutBlanksAndLineEnds(numberText);
}

}  // namespace tolvy
