#include <gtest/gtest.h>

#include "ratio/run_sequence.h"
#include "runtime/run_frame.h"
#include "tests/support/drop_files.h"
#include "tests/support/fake_host.h"

namespace tolvy::ratio {
namespace {

constexpr const char* kLedger = "C:\\BBS\\TOLVY.DAT";
constexpr const char* kWorkFile = "C:\\BBS\\TOLVY.TMP";

// Whole runs on the fake host in C:\BBS, output redirected, no COMSPEC: the built-in
// interpreter carries out the swap on the fake's files.
class RatioLedger : public ::testing::Test {
 protected:
  RatioLedger() {
    fake.files.currentDirectoryPath = "BBS";
    fake.terminal.outputIsConsole = false;
  }
  std::string runFor(std::string_view name, std::string_view calls, std::string_view messages) {
    fake.files.files["C:\\BBS\\DOOR.SYS"] = testing::dropFileBytes(52, name, calls, messages);
    fake.terminal.standardOutput.clear();
    runInFrame(fake.host(), [&](RunState& r) { runRatioUpdate(r, ""); });
    return testing::afterBanner(fake.terminal.standardOutput);
  }
  testing::FakeHost fake;
};

TEST_F(RatioLedger, ReplacesTheUsersOwnRecordsInPlaceOrAddsOneAndCarriesEveryOtherLine) {
  struct Case {
    const char* what;
    std::string name;
    std::string calls;
    std::string ledger;
    std::string result;
  } cases[] = {
      {"empty ledger", "Ann", "20", "", "Ann  1  1  20  20\r\n"},
      {"record second of three", "Ann", "20",
       "Bob  1  1  2  2\r\nAnn  .5  2  10  20\r\nCy  2  .5  4  2\r\n",
       "Bob  1  1  2  2\r\nAnn  1  1  20  20\r\nCy  2  .5  4  2\r\n"},
      {"no record of the user", "Ann", "20", "Bob  1  1  2  2\r\n",
       "Bob  1  1  2  2\r\nAnn  1  1  20  20\r\n"},
      {"letter case differs", "Ann Lee", "20", "ANN LEE  .5  2  10  20\r\n",
       "Ann Lee  1  1  20  20\r\n"},
      {"a line that is no record", "Ann", "20", "Welcome, Ann!\r\n",
       "Welcome, Ann!\r\nAnn  1  1  20  20\r\n"},
      {"two records of the user", "Ann", "20",
       "Ann  1  1  2  2\r\nBob  1  1  2  2\r\nann  3  .3  6  2\r\n",
       "Ann  1  1  20  20\r\nBob  1  1  2  2\r\nAnn  1  1  20  20\r\n"},
      {"negative count", "Ann", "-20", "", "Ann -1 -1  20 -20\r\n"},
      {"last line without a line end", "Ann", "20", "Bob  1  1  2  2",
       "Bob  1  1  2  2\r\nAnn  1  1  20  20\r\n"},
      {"data after an end-of-file mark", "Ann", "20",
       "Bob  1  1  2  2\r\n\x1A"
       "Ann  1  1  2  2\r\n",
       "Bob  1  1  2  2\r\nAnn  1  1  20  20\r\n"},
      {"Ann and Joanne", "Ann", "20", "Joanne  1  1  2  2\r\n",
       "Joanne  1  1  2  2\r\nAnn  1  1  20  20\r\n"},
      {"the name inside the figures", "2", "20", "Bob  1  1  2  2\r\n",
       "Bob  1  1  2  2\r\n2  1  1  20  20\r\n"},
      {"the empty name", "", "20", "Bob  1  1  2  2\r\n\r\n",
       "Bob  1  1  2  2\r\n\r\n  1  1  20  20\r\n"},
      {"bytes kept as they are", "Ann", "20", "Jos\x82 M\x81ller\t 1  1  2  2\r\n",
       "Jos\x82 M\x81ller\t 1  1  2  2\r\nAnn  1  1  20  20\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake.files.files[kLedger] = c.ledger;
    const std::string shown = runFor(c.name, c.calls, "20");
    EXPECT_EQ(shown.find("module TOLVY10"), std::string::npos) << shown;
    EXPECT_EQ(fake.files.fileBytes(kLedger), c.result);
    EXPECT_FALSE(fake.files.fileBytes(kWorkFile));
  }
}

TEST_F(RatioLedger, AMissingLedgerIsReportedAndNoWorkFileIsMade) {
  EXPECT_EQ(runFor("Ann", "20", "20"),
            " 1             1 \r\n\r\nFile not found in module TOLVY10  at address 0009:0001\r\n");
  EXPECT_FALSE(fake.files.fileBytes(kWorkFile));
  EXPECT_FALSE(fake.files.fileBytes(kLedger));
}

TEST_F(RatioLedger, FinishesTheSwapOfARunKilledBetweenItsTwoCommandsAndNothingElse) {
  const std::string missingLedger =
      " 1             1 \r\n\r\nFile not found in module TOLVY10  at address 0009:0001\r\n";
  struct Case {
    const char* what;
    std::optional<std::string> ledger;
    std::optional<std::string> workFile;
    bool workFileIsADirectory;
    std::string shown;
    std::optional<std::string> result;
  } cases[] = {
      {"the new ledger only in the work file", std::nullopt,
       "Bob  1  1  2  2\r\nAnn  .5  2  10  20\r\n", false, " 1             1 \r\n",
       "Bob  1  1  2  2\r\nAnn  1  1  20  20\r\n"},
      {"a work file beside the ledger is overwritten", "Bob  1  1  2  2\r\n", "Cy  1  1  2  2\r\n",
       false, " 1             1 \r\n", "Bob  1  1  2  2\r\nAnn  1  1  20  20\r\n"},
      {"neither file", std::nullopt, std::nullopt, false, missingLedger, std::nullopt},
      {"a directory in the work file's place", std::nullopt, std::nullopt, true, missingLedger,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake.files.files.clear();
    fake.files.directories.clear();
    if (c.ledger) fake.files.files[kLedger] = *c.ledger;
    if (c.workFile) fake.files.files[kWorkFile] = *c.workFile;
    if (c.workFileIsADirectory) fake.files.directories.insert(kWorkFile);
    EXPECT_EQ(runFor("Ann", "20", "20"), c.shown);
    EXPECT_EQ(fake.files.fileBytes(kLedger), c.result);
    if (c.result) {
      EXPECT_FALSE(fake.files.fileBytes(kWorkFile));
    }
  }
}

TEST_F(RatioLedger, AWorkFileThatCannotBeWrittenLeavesTheLedgerUnchanged) {
  const std::string ledger = "Bob  1  1  2  2\r\nAnn  .5  2  10  20\r\n";
  fake.files.files[kLedger] = ledger;
  fake.files.fileSizeLimit = 5;
  EXPECT_EQ(runFor("Ann", "20", "20"),
            " 1             1 \r\n\r\nDisk full in module TOLVY10  at address 0009:0009\r\n");
  EXPECT_EQ(fake.files.fileBytes(kLedger), ledger);
  EXPECT_EQ(fake.files.fileBytes(kWorkFile), "Bob  ");
}

TEST_F(RatioLedger, AnInterpreterThatCannotBeStartedLeavesTheLedgerAndTheCompleteWorkFile) {
  fake.files.files[kLedger] = "Bob  1  1  2  2\r\n";
  fake.system.environmentEntries = {"COMSPEC=C:\\NO\\SHELL"};
  fake.system.startResult = host::DosError::fileNotFound;
  EXPECT_EQ(runFor("Ann", "20", "20"),
            " 1             1 \r\n\r\nIllegal function call in module TOLVY10  at address "
            "000A:0001\r\n");
  EXPECT_EQ(fake.files.fileBytes(kLedger), "Bob  1  1  2  2\r\n");
  EXPECT_EQ(fake.files.fileBytes(kWorkFile), "Bob  1  1  2  2\r\nAnn  1  1  20  20\r\n");
  EXPECT_FALSE(fake.files.locked);
  EXPECT_FALSE(fake.system.endSignalsHeld);
}

TEST_F(RatioLedger, TheNamedInterpreterGetsBothSwapCommandsInTurnWithTheLockHeld) {
  fake.files.files[kLedger] = "";
  fake.system.environmentEntries = {"comspec=/ignored", "COMSPEC=/usr/bin/shell"};
  std::vector<bool> heldDuringCommand;
  fake.system.onRun = [&](const testing::ProgramRun&) {
    heldDuringCommand.push_back(fake.files.locked && fake.system.endSignalsHeld);
  };
  runFor("Ann", "20", "20");
  ASSERT_EQ(fake.system.programsRun.size(), 2u);
  EXPECT_EQ(fake.system.programsRun[0].path, "/usr/bin/shell");
  EXPECT_EQ(fake.system.programsRun[0].arguments,
            (std::vector<std::string>{"/C", "del tolvy.dat"}));
  EXPECT_EQ(fake.system.programsRun[1].arguments,
            (std::vector<std::string>{"/C", "ren tolvy.tmp tolvy.dat"}));
  EXPECT_EQ(heldDuringCommand, (std::vector<bool>{true, true}));
  EXPECT_FALSE(fake.files.locked);
  EXPECT_FALSE(fake.system.endSignalsHeld);
}

TEST_F(RatioLedger, ALowerCaseComspecIsIgnoredAndTheBuiltInInterpreterSwaps) {
  fake.files.files[kLedger] = "";
  fake.system.environmentEntries = {"comspec=/usr/bin/shell"};
  runFor("Ann", "20", "20");
  EXPECT_TRUE(fake.system.programsRun.empty());
  EXPECT_EQ(fake.files.fileBytes(kLedger), "Ann  1  1  20  20\r\n");
}

}  // namespace
}  // namespace tolvy::ratio
