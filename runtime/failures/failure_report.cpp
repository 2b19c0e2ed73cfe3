#include "runtime/failures/failure_report.h"

#include <chrono>

#include "runtime/console/teletype.h"
#include "runtime/failures/message_table.h"

namespace tolvy {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kModuleName = "TOLVY10 ";  // an eight-byte field
// The message numbers of the report's fixed words and of the closing prompt.
constexpr std::uint16_t kInMessage = 0x8008;         // " in "
constexpr std::uint16_t kModuleMessage = 0x800B;     // "module "
constexpr std::uint16_t kAtAddressMessage = 0x800C;  // " at address "
constexpr std::uint16_t kHitAnyKeyMessage = 0x8007;  // "Hit any key to return to system"
constexpr std::uint8_t kMessageOnlyGroup = 0x98;     // start-up failures: no module, no place
// An error number up to FFh is shown with message 1000h plus the number; a larger one is a
// condition's own message number.
constexpr std::uint16_t kErrorMessages = 0x1000;
// The countdown loop of 200 times 1,000 rounds, as long as it takes on a slow machine.
constexpr std::chrono::milliseconds kPromptPause{250};

void appendHex4(std::string& out, std::uint16_t value) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kDigits[(value >> shift) & 0xF]);
}

std::uint16_t messageNumber(ErrorNumber errorNumber) {
  const auto number = static_cast<std::uint16_t>(errorNumber);
  return number <= 0xFF ? static_cast<std::uint16_t>(kErrorMessages + number) : number;
}

}  // namespace

std::string runTimeErrorReport(ErrorNumber errorNumber, FailurePlace place) {
  std::string report(kLineEnd);
  report += messageText(messageNumber(errorNumber));
  if ((messageNumber(errorNumber) >> 8) != kMessageOnlyGroup) {
    report += messageText(kInMessage);
    report += messageText(kModuleMessage);
    report += kModuleName;
    report += messageText(kAtAddressMessage);
    appendHex4(report, place.segment);
    report.push_back(':');
    appendHex4(report, place.offset);
  }
  report += kLineEnd;
  return report;
}

void showRunTimeErrorReport(RunState& run, ErrorNumber errorNumber, FailurePlace place) {
  writeThroughDos(run.console, runTimeErrorReport(errorNumber, place));
}

void closingPrompt(RunState& run) {
  if (run.errorNumber == ErrorNumber::none || inputRedirected(run.console) ||
      outputRedirected(run.console)) {
    return;
  }
  std::string prompt(kLineEnd);
  prompt += messageText(kHitAnyKeyMessage);
  writeThroughDos(run.console, prompt);
  run.host.keyboard.pauseThenWaitForKey(kPromptPause);
  writeThroughDos(run.console, kLineEnd);
}

}  // namespace tolvy
