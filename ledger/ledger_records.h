#pragma once

// The ledger's lines as records: where the name ends, the four figures in their number text,
// and that text as a number and as JSON. The rule that a line is a record is the door's own
// (ratio::isRecordOf); this only finds where it puts the end of the name.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tolvy::ledger {

/// The figures in the ledger's order.
enum Figure : std::size_t { messagesPerCall, callsPerMessage, messages, calls };
inline constexpr std::size_t kFigureCount = 4;

/// A record read from a line, viewing the line.
struct RecordView {
  std::string_view name;
  std::array<std::string_view, kFigureCount> figures;  // number text: " .5", "-1.5"
};

/// The record the line is, as the door would take it for the name it begins with; nothing
/// for a line that is no record the door could have written.
std::optional<RecordView> readRecord(std::string_view line);

/// A figure's number text as a number.
double figureValue(std::string_view numberText);

/// A figure's number text as a JSON number, digit for digit: the blank dropped, a 0 before a
/// leading point (" .5" is 0.5, "-.25" is -0.25, " 1.333333E-02" is 1.333333E-02).
std::string jsonNumber(std::string_view numberText);

/// A figure's number text as a reader sees it: the JSON number's digits.
inline std::string shownFigure(std::string_view numberText) {
  return jsonNumber(numberText);
}

/// The name with A to Z made a to z, the order and the sameness the door's rule gives names.
std::string foldedName(std::string_view name);

}  // namespace tolvy::ledger
