#include "runtime/files/ledger_copy.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/fake_host.h"
#include "text/ascii_case.h"

namespace tolvy {
namespace {

using host::DosError;
using testing::InjectedError;

constexpr FailurePlace kOpen{0x0009, 0x0001};
constexpr LineCopyPlaces kPlaces{.endTest = {0x0009, 0x0003},
                                 .read = {0x0009, 0x0004},
                                 .writeReplacement = {0x0009, 0x0005},
                                 .writeLine = {0x0009, 0x0006}};
constexpr FailurePlace kClose{0x0009, 0x0008};
const std::string kLedger = "C:\\TOLVY.DAT";
const std::string kWorkFile = "C:\\TOLVY.TMP";

using LineCopy = std::size_t (*)(TextFiles&, int, int, const LineReplacement&,
                                 const LineCopyPlaces&);

// One ledger, one user, and what the fake's file store is to do.
struct CopyCase {
  std::string ledger;
  std::string user;
  bool ledgerIsADevice = false;
  InjectedError readError{};
  InjectedError writeError{};
};

// What a copy did: the calls of the file store, the work file, the count and the failure.
struct Outcome {
  std::vector<std::string> calls;
  std::optional<std::string> workFile;
  std::size_t replaced = 0;
  std::optional<ErrorNumber> failure;
  FailurePlace failurePlace;
};

// The user's record: the name in any case, two blanks, then a digit.
bool isRecord(std::string_view line, std::string_view user) {
  return line.size() >= user.size() + 3 && text::beginsWithFolded(line, user) &&
         line.substr(user.size(), 2) == "  " && line[user.size() + 2] >= '0' &&
         line[user.size() + 2] <= '9';
}

// Opens the ledger and the work file, runs the copy and closes both.
Outcome runCopy(LineCopy copy, const CopyCase& copyCase) {
  testing::FakeHost fake;
  fake.files.files[kLedger] = copyCase.ledger;
  if (copyCase.ledgerIsADevice) fake.files.characterDevices.insert(kLedger);
  TextFiles files(fake.files, fake.files);
  openTextFile(files, kLedger, 1, FileMode::input, kOpen);
  openTextFile(files, kWorkFile, 2, FileMode::output, kOpen);
  fake.files.readError = copyCase.readError;
  fake.files.writeError = copyCase.writeError;
  const std::string record = copyCase.user + "  1  1  20  20";
  const auto rule = [&](std::string_view line) { return isRecord(line, copyCase.user); };
  Outcome outcome;
  try {
    outcome.replaced = copy(files, 1, 2,
                            {.beginning = copyCase.user,
                             .shortest = copyCase.user.size() + 3,
                             .rule = rule,
                             .replacement = record},
                            kPlaces);
  } catch (const RunTimeError& error) {
    outcome.failure = error.number();
    outcome.failurePlace = error.place();
  }
  try {
    closeAllChannels(files, kClose);
  } catch (const RunTimeError&) {
    // A write-out that failed once may fail again at the close; both copies alike.
  }
  outcome.calls = fake.files.calls;
  outcome.workFile = fake.files.fileBytes(kWorkFile);
  return outcome;
}

// The plain copy's outcome, once the ledger copy was seen to give the same.
Outcome expectSameOutcome(const CopyCase& copyCase) {
  Outcome plain = runCopy(copyLinesOneByOne, copyCase);
  const Outcome fast = runCopy(copyLines, copyCase);
  EXPECT_EQ(fast.calls, plain.calls);
  EXPECT_EQ(fast.workFile, plain.workFile);
  EXPECT_EQ(fast.replaced, plain.replaced);
  EXPECT_EQ(fast.failure, plain.failure);
  EXPECT_EQ(fast.failurePlace, plain.failurePlace);
  return plain;
}

// Ledger lines of every kind the copy tells apart: carried lines, records of the user in
// any case, names that pass the cheap test and are no record, lone CRs, LFs, NULs, tabs,
// end-of-file marks, and lines long enough to run across records, or too long to read.
std::string randomLedger(std::mt19937& random, std::string_view user) {
  const auto pick = [&](std::size_t count) {
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
  };
  const std::string_view ends[] = {"\r\n", "\r\n", "\r\n", "\r\n", "\r", "\n", "\r\r\n", ""};
  const std::string_view oddBytes[] = {std::string_view("\0", 1), "\t", "\n", "\x1A", "\x1F"};
  std::string ledger;
  const std::size_t lines = pick(5) == 0 ? pick(600) : pick(80);
  for (std::size_t i = 0; i < lines; ++i) {
    std::string line;
    switch (pick(8)) {
      case 0:
        line = text::upperAscii(user) + "  " + std::to_string(pick(100));
        break;
      case 1:
        line = std::string(user) + (pick(2) == 0 ? "x" : " 5");  // passes the cheap test only
        break;
      case 2:
        line = std::string(pick(30) == 0 ? 32765 + pick(4) : pick(1200), 'w');
        break;
      default:
        line = "User " + std::to_string(pick(1000000)) + "  .5  2  10  20";
    }
    if (pick(25) == 0) line.insert(pick(line.size() + 1), oddBytes[pick(std::size(oddBytes))]);
    ledger += line;
    ledger += ends[pick(std::size(ends))];
  }
  return ledger;
}

TEST(LedgerCopy, MatchesTheOneByOneCopyTransferByTransfer) {
  std::mt19937 random(5120);
  const std::string users[] = {"User 4711", "ANN", "", "Sysop 12 the Elder"};
  int withRecords = 0;
  int tooLong = 0;
  for (int round = 0; round < 1200; ++round) {
    const CopyCase copyCase{.ledger = randomLedger(random, users[round % 4]),
                            .user = users[round % 4]};
    SCOPED_TRACE(::testing::Message() << "round " << round);
    const Outcome outcome = expectSameOutcome(copyCase);
    if (::testing::Test::HasFailure()) return;
    withRecords += outcome.replaced > 0 ? 1 : 0;
    tooLong += outcome.failure == ErrorNumber::illegalFunctionCall ? 1 : 0;
  }
  // Both kinds of ledger came up often enough to mean something.
  EXPECT_GT(withRecords, 500);
  EXPECT_GT(tooLong, 20);
}

TEST(LedgerCopy, FailsWhereTheOneByOneCopyFails) {
  std::mt19937 random(1987);
  int failed = 0;
  for (int round = 0; round < 300; ++round) {
    CopyCase copyCase{.ledger = randomLedger(random, "User 4711"), .user = "User 4711"};
    const int after = static_cast<int>(random() % 12);
    const DosError error = round % 3 == 0 ? DosError::writeFault : DosError::readFault;
    (round % 2 == 0 ? copyCase.readError : copyCase.writeError) = {error, after};
    SCOPED_TRACE(::testing::Message() << "round " << round << ", after " << after);
    const Outcome outcome = expectSameOutcome(copyCase);
    if (::testing::Test::HasFailure()) return;
    failed += outcome.failure ? 1 : 0;
  }
  EXPECT_GT(failed, 150);
}

TEST(LedgerCopy, TakesACharacterDeviceLineByLine) {
  std::mt19937 random(77);
  for (int round = 0; round < 8; ++round) {
    const CopyCase copyCase{
        .ledger = randomLedger(random, "ANN"), .user = "ANN", .ledgerIsADevice = true};
    SCOPED_TRACE(::testing::Message() << "round " << round);
    expectSameOutcome(copyCase);
  }
}

}  // namespace
}  // namespace tolvy
