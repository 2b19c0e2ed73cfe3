#include "ratio/ledger_record.h"

#include "runtime/files/text_files.h"
#include "runtime/numbers/number_text.h"
#include "text/ascii_case.h"

namespace tolvy::ratio {
namespace {

constexpr FailurePlace kJoinRecord{8, 1};
constexpr std::size_t kFiguresPerRecord = 4;
constexpr std::size_t kShortestFigure = 3;  // a blank, a blank or "-", one digit

bool isDigit(char byte) {
  return byte >= '0' && byte <= '9';
}

std::size_t skipDigits(std::string_view text, std::size_t at) {
  while (at < text.size() && isDigit(text[at])) ++at;
  return at;
}

// The magnitude part of a number text: "150", ".2466667", "4.054054", "1E+07",
// "1.234568E-02".
bool isMagnitude(std::string_view text) {
  const std::size_t integerEnd = skipDigits(text, 0);
  std::size_t at = integerEnd;
  std::size_t fractionDigits = 0;
  if (at < text.size() && text[at] == '.') {
    const std::size_t fractionEnd = skipDigits(text, at + 1);
    fractionDigits = fractionEnd - at - 1;
    if (fractionDigits == 0) return false;
    at = fractionEnd;
  }
  if (integerEnd == 0 && fractionDigits == 0) return false;
  if (at == text.size()) return true;
  if (text[at] != 'E' && text[at] != 'e') return false;
  if (integerEnd != 1) return false;  // the exponent form has one digit before its point
  const std::string_view exponent = text.substr(at + 1);
  return exponent.size() == 3 && (exponent[0] == '+' || exponent[0] == '-') &&
         isDigit(exponent[1]) && isDigit(exponent[2]);
}

}  // namespace

std::size_t shortestRecordOf(std::string_view userName) {
  return userName.size() + kFiguresPerRecord * kShortestFigure;
}

std::string buildLedgerRecord(const CallerFigures& caller, const RatioFigures& ratios) {
  std::string record = caller.userName;
  for (const float figure :
       {ratios.messagesPerCall, ratios.callsPerMessage, caller.messages, caller.calls}) {
    record.push_back(' ');
    record += numberText(figure);
  }
  // A longer record could be written but never read back as a line, and every later run
  // of every caller would stop at it.
  if (record.size() > kLongestLine)
    raiseRunTimeError(ErrorNumber::illegalFunctionCall, kJoinRecord);
  return record;
}

bool isRecordOf(std::string_view line, std::string_view userName) {
  // Cheap tests first, the figures' exact rule last.
  if (line.size() < shortestRecordOf(userName)) return false;
  if (!text::beginsWithFolded(line, userName)) return false;
  std::string_view rest = line.substr(userName.size());
  for (std::size_t figure = 0; figure < kFiguresPerRecord; ++figure) {
    if (rest.size() < 3 || rest[0] != ' ' || (rest[1] != ' ' && rest[1] != '-')) return false;
    rest.remove_prefix(2);
    const std::size_t end = std::min(rest.find(' '), rest.size());
    if (!isMagnitude(rest.substr(0, end))) return false;
    rest.remove_prefix(end);
  }
  return rest.empty();
}

}  // namespace tolvy::ratio
