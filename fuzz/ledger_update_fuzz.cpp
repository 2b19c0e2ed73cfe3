// Any bytes as the ledger, for one of a few users: the work file holds every line that is
// not the user's record exactly as it was read, in order, the record in place of each of
// the user's records or after the last line when there was none, and the ledger itself is
// left as it was. The record a run writes is always taken as the user's in the next run.
// The update makes the same transfers, in the same order, as the line-by-line update.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "ratio/ledger_record.h"
#include "ratio/ratio_figures.h"
#include "ratio/ratio_ledger.h"
#include "runtime/failures/run_time_error.h"
#include "runtime/run_state.h"
#include "tests/support/fake_host.h"
#include "tests/support/line_by_line_ledger.h"
#include "text/dos_name.h"

namespace {

constexpr std::string_view kLedgerPath = "C:\\TOLVY.DAT";
constexpr std::string_view kWorkFilePath = "C:\\TOLVY.TMP";
// An ordinary name, a short one that other names contain, none at all, and one that ends
// in what looks like a figure.
constexpr std::array<std::string_view, 4> kUsers{"Ann Lee", "ANN", "", "Bob  5"};

void check(bool holds) {
  if (!holds) __builtin_trap();
}

bool beginsWithFolded(std::string_view line, std::string_view name) {
  return line.size() >= name.size() &&
         tolvy::text::lowerAscii(line.substr(0, name.size())) == tolvy::text::lowerAscii(name);
}

std::optional<float> finiteSingle(std::string_view bytes) {
  float value = 0;
  std::memcpy(&value, bytes.data(), sizeof value);
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

// The caller's figures: 20 calls and 10 messages, or two singles taken from the input.
tolvy::ratio::CallerFigures callerOf(std::string_view name, bool figuresGiven,
                                     std::string_view& input) {
  tolvy::ratio::CallerFigures caller{std::string(name), 20, 10};
  if (!figuresGiven || input.size() < 2 * sizeof(float)) return caller;
  const std::optional<float> calls = finiteSingle(input.substr(0, sizeof(float)));
  const std::optional<float> messages = finiteSingle(input.substr(sizeof(float)));
  input.remove_prefix(2 * sizeof(float));
  if (calls && messages) {
    caller.calls = *calls;
    caller.messages = *messages;
  }
  return caller;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  unsigned choice = 0;
  if (!input.empty()) {
    choice = static_cast<unsigned char>(input.front());
    input.remove_prefix(1);
  }
  const std::string_view user = kUsers[choice % kUsers.size()];
  tolvy::ratio::CallerFigures caller = callerOf(user, (choice & 0x04) != 0, input);
  std::string record;
  try {
    record = tolvy::ratio::buildLedgerRecord(caller, tolvy::ratio::computeRatios(caller));
  } catch (const tolvy::RunTimeError&) {
    // A zero count or a ratio beyond the singles ends a run before the ledger is touched.
    caller = tolvy::ratio::CallerFigures{std::string(user), 20, 10};
    record = tolvy::ratio::buildLedgerRecord(caller, tolvy::ratio::computeRatios(caller));
  }
  check(tolvy::ratio::isRecordOf(record, user));

  const std::string ledger = tolvy::testing::fileBytes(input);
  const tolvy::testing::ModelLines model = tolvy::testing::modelLines(ledger);

  // The user's record by the rule read plainly: the name compared byte by byte, folded,
  // then the figures as the name itself would be followed by them.
  const auto isUsersRecord = [&](std::string_view line) {
    return beginsWithFolded(line, user) &&
           tolvy::ratio::isRecordOf(std::string(user) + std::string(line.substr(user.size())),
                                    user);
  };
  tolvy::testing::FakeFiles reference;
  reference.files[std::string(kLedgerPath)] = ledger;
  tolvy::testing::LineByLineLedger lineByLine(reference, isUsersRecord);
  lineByLine.update(kLedgerPath, kWorkFilePath, record);
  check(lineByLine.tooLong == model.tooLong);

  tolvy::testing::FakeHost fake;
  fake.files.files[std::string(kLedgerPath)] = ledger;
  tolvy::RunState run(fake.host());
  try {
    tolvy::ratio::updateRatioLedger(run, user, record);
  } catch (const tolvy::RunTimeError& error) {
    check(error.number() == tolvy::ErrorNumber::illegalFunctionCall && model.tooLong);
    check(fake.files.fileBytes(kLedgerPath) == ledger);
    tolvy::closeAllChannels(run.files, error.place());
    check(tolvy::testing::fileStoreCalls(fake.files.calls) == reference.calls);
    check(fake.files.fileBytes(kWorkFilePath) == reference.fileBytes(kWorkFilePath));
    return 0;
  }
  check(!model.tooLong);
  check(tolvy::testing::fileStoreCalls(fake.files.calls) == reference.calls);
  check(fake.files.fileBytes(kWorkFilePath) == reference.fileBytes(kWorkFilePath));

  std::string expected;
  bool found = false;
  for (const std::string& line : model.lines) {
    const bool own = tolvy::ratio::isRecordOf(line, user);
    check(own == isUsersRecord(line));
    found = found || own;
    expected += own ? record : line;
    expected += "\r\n";
  }
  if (!found) expected += record + "\r\n";
  check(fake.files.fileBytes(kWorkFilePath) == expected);
  check(fake.files.fileBytes(kLedgerPath) == ledger);
  check(fake.files.files.size() == 2 && fake.files.openHandleCount() == 0);
  return 0;
}
