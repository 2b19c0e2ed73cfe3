#include "ledger/ledger_records.h"

#include "ratio/ledger_record.h"
#include "runtime/numbers/text_to_number.h"
#include "text/ascii_case.h"

namespace tolvy::ledger {
namespace {

// Never raised for a figure that passed the record rule; the place names the tool's reading.
constexpr FailurePlace kReadFigure{1, 1};

// Where the figure that ends at `end` begins: its blank, then a blank or "-", then a
// magnitude, which holds no blank. Nothing when the bytes cannot be one.
std::optional<std::size_t> figureStart(std::string_view line, std::size_t end) {
  if (end == 0) return std::nullopt;
  const std::size_t blank = line.rfind(' ', end - 1);
  if (blank == std::string_view::npos || blank + 1 == end) return std::nullopt;
  if (line[blank + 1] == '-') return blank;
  if (blank == 0 || line[blank - 1] != ' ') return std::nullopt;
  return blank - 1;
}

}  // namespace

std::optional<RecordView> readRecord(std::string_view line) {
  RecordView record{};
  std::size_t end = line.size();
  for (std::size_t figure = kFigureCount; figure-- > 0;) {
    const std::optional<std::size_t> start = figureStart(line, end);
    if (!start) return std::nullopt;
    record.figures[figure] = line.substr(*start + 1, end - *start - 1);
    end = *start;
  }
  record.name = line.substr(0, end);
  // The door's rule decides; the walk above only proposed where the name ends.
  if (!ratio::isRecordOf(line, record.name)) return std::nullopt;
  return record;
}

double figureValue(std::string_view numberText) {
  return textToNumber(numberText, kReadFigure);
}

std::string jsonNumber(std::string_view numberText) {
  std::string number;
  if (!numberText.empty() && numberText.front() == '-') {
    number.push_back('-');
    numberText.remove_prefix(1);
  } else if (!numberText.empty() && numberText.front() == ' ') {
    numberText.remove_prefix(1);
  }
  if (!numberText.empty() && numberText.front() == '.') number.push_back('0');
  number += numberText;
  return number;
}

std::string foldedName(std::string_view name) {
  return text::lowerAscii(name);
}

}  // namespace tolvy::ledger
