/*
 * Tests how the door puts a user's record into the ledger. The update takes the lock, finishes a
 * swap that an earlier run left half done, copies the ledger to the work file with the user's
 * lines replaced or a new one appended, and then swaps the files with a del and a ren. The fixture
 * tests run the door whole on a fake board, often with one step made to fail, and look at the
 * report, the files left, the lock and the outcome. The last test calls the update alone on random
 * ledgers and compares it with a plain reference.
 */
#include "ratio/ratio_ledger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <random>

#include "ratio/run_sequence.h"
#include "runtime/files/text_files.h"
#include "runtime/run_frame.h"
#include "tests/support/drop_files.h"
#include "tests/support/fake_host.h"
#include "tests/support/line_by_line_ledger.h"
#include "tests/support/record_oracle.h"
#include "text/ascii_case.h"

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
  // The drop file is written anew and the old output cleared, so a test can run the door several
  // times on one fake; errors and limits set on the fake are not reset here. The figures go in as
  // calls, then messages, the reverse of their order in a ledger record.
  std::string runFor(std::string_view name, std::string_view calls, std::string_view messages) {
    fake.files.files["C:\\BBS\\DOOR.SYS"] = testing::dropFileBytes(52, name, calls, messages);
    fake.terminal.standardOutput.clear();
    runInFrame(fake.host(), [&](RunState& r) { runRatioUpdate(r, ""); });
    return testing::afterBanner(fake.terminal.standardOutput);
  }
  testing::FakeHost fake;
};

TEST_F(RatioLedger, UpdatesTheLedgerByTheRecordRule) {
  // The figures of a record are messages per call, calls per message, messages and calls, so 20
  // and 20 give "Ann  1  1  20  20"; a minus takes the place of the second blank. A matching line
  // is replaced where it stands, also when there are two. Without a match the record goes to the
  // end, after a line end that the last line may have lacked. The match folds letter case, but the
  // new line spells the name as the drop file does.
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

TEST_F(RatioLedger, AMissingLedgerIsReported) {
  EXPECT_EQ(runFor("Ann", "20", "20"),
            " 1             1 \r\n\r\nFile not found in module TOLVY10  at address 0009:0001\r\n");
}

TEST_F(RatioLedger, AMissingLedgerMakesNoFile) {
  runFor("Ann", "20", "20");
  // A work file left here would do harm: with no ledger beside it, the next run would take it for
  // the new ledger of a broken swap.
  EXPECT_FALSE(fake.files.fileBytes(kWorkFile));
  EXPECT_FALSE(fake.files.fileBytes(kLedger));
}

TEST_F(RatioLedger, FinishesOnlyTheSwapOfARunKilledBetweenItsTwoCommands) {
  const std::string missingLedger =
      " 1             1 \r\n\r\nFile not found in module TOLVY10  at address 0009:0001\r\n";
  // A run killed between del and ren leaves a complete work file and no ledger, so only that state
  // is repaired: the file becomes the ledger and is then updated, and Ann's .5 turns into 1. With
  // a ledger present the work file may be half written and is overwritten, so Cy is gone. A
  // directory of that name is no work file, and the missing ledger is reported.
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
    // The cases share one fake, so the files and directories of the last one have to go; runFor
    // writes the drop file again.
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

TEST_F(RatioLedger, ALockAnotherKeepsThroughTheWaitEndsTheRunTouchingNothing) {
  const std::string ledger = "Bob  1  1  2  2\r\n";
  fake.files.files[kLedger] = ledger;
  fake.files.lockAnswer = host::DosError::lockViolation;
  // A lock kept by another is reported at 0009:000A; the other failures to lock, in the table
  // further down, come at 0009:000B.
  EXPECT_EQ(runFor("Ann", "20", "20"),
            " 1             1 \r\n\r\nPermission denied in module TOLVY10  at address "
            "0009:000A\r\n");
  EXPECT_EQ(fake.files.lockWait, std::chrono::seconds(30));
  EXPECT_EQ(fake.files.fileBytes(kLedger), ledger);
  EXPECT_FALSE(fake.files.fileBytes(kWorkFile));
  // Nothing of the board directory was looked at after the lock.
  EXPECT_EQ(fake.files.calls.back(), "lock");
  EXPECT_EQ(fake.system.outcomes,
            std::vector<std::string>{
                "error 70 Permission denied in module TOLVY10  at address 0009:000A"});
}

TEST_F(RatioLedger, WhereTheFileSystemCannotLockTheRunGoesOnWithoutAndSaysSo) {
  fake.files.files[kLedger] = "Bob  1  1  2  2\r\n";
  // The outcome then adds lock=none, and the fake shows no lock held because none was taken.
  fake.files.lockAnswer = host::DosError::invalidFunction;
  EXPECT_EQ(runFor("Ann", "20", "20"), " 1             1 \r\n");
  EXPECT_EQ(fake.files.fileBytes(kLedger), "Bob  1  1  2  2\r\nAnn  1  1  20  20\r\n");
  EXPECT_FALSE(fake.files.locked);
  EXPECT_EQ(fake.system.outcomes, std::vector<std::string>{"report 1 1 ledger=replaced lock=none"});
}

// Only a file system that cannot lock at all may run without the lock; every other answer
// but the lock itself ends the run before anything of the ledger is looked at.
TEST_F(RatioLedger, ALockThatCannotBeTakenEndsTheRunTouchingNothing) {
  struct Case {
    host::DosError answer;
    const char* report;
  } cases[] = {
      {host::DosError::lockViolation, "Permission denied in module TOLVY10  at address 0009:000A"},
      {host::DosError::notEnoughMemory, "Out of memory in module TOLVY10  at address 0009:000B"},
      {host::DosError::generalFailure, "Device I/O error in module TOLVY10  at address 0009:000B"},
      {host::DosError::accessDenied,
       "Path/File access error in module TOLVY10  at address 0009:000B"},
      {host::DosError::tooManyOpenFiles,
       "Path/File access error in module TOLVY10  at address 0009:000B"},
  };
  const std::string ledger = "Bob  1  1  2  2\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    // A new fake for each case, so that the last call and the single outcome belong to this run.
    testing::FakeHost board;
    board.files.currentDirectoryPath = "BBS";
    board.terminal.outputIsConsole = false;
    board.files.files[kLedger] = ledger;
    board.files.files["C:\\BBS\\DOOR.SYS"] = testing::dropFileBytes(52, "Ann", "20", "20");
    board.files.lockAnswer = c.answer;
    runInFrame(board.host(), [&](RunState& r) { runRatioUpdate(r, ""); });
    EXPECT_EQ(testing::afterBanner(board.terminal.standardOutput),
              " 1             1 \r\n\r\n" + std::string(c.report) + "\r\n");
    EXPECT_EQ(board.files.calls.back(), "lock");
    EXPECT_EQ(board.files.fileBytes(kLedger), ledger);
    EXPECT_FALSE(board.files.fileBytes(kWorkFile));
    ASSERT_EQ(board.system.outcomes.size(), 1u);
    EXPECT_TRUE(board.system.outcomes[0].ends_with(c.report));
  }
}

// The lock file is the directory's tolvy.lck, made like the ledger; and nothing of the ledger
// is looked at before the lock is taken, so that a network file system hands over the
// ledger another machine's run left.
TEST_F(RatioLedger, TakesTheLockOnTolvyLckBeforeItLooksAtTheLedger) {
  fake.files.files[kLedger] = "Bob  1  1  2  2\r\n";
  runFor("Ann", "20", "20");
  EXPECT_EQ(fake.files.lockName, "tolvy.lck");
  EXPECT_EQ(fake.files.lockModelName, "tolvy.dat");
  const auto lock = std::find(fake.files.calls.begin(), fake.files.calls.end(), "lock");
  ASSERT_NE(lock, fake.files.calls.end());
  // The pattern fits the full paths of both TOLVY.DAT and TOLVY.TMP, so a look at a left-over work
  // file counts as well.
  const auto aboutTheLedger = [](const std::string& call) {
    return call.find("TOLVY.") != std::string::npos;
  };
  // The search ends at the lock call and returns that position when no earlier call names either
  // file.
  EXPECT_EQ(std::find_if(fake.files.calls.begin(), lock, aboutTheLedger), lock);
  EXPECT_NE(std::find(lock, fake.files.calls.end(), "open C:\\BBS\\TOLVY.DAT read"),
            fake.files.calls.end());
}

TEST_F(RatioLedger, AWorkFileThatCannotBeWrittenLeavesTheLedgerUnchanged) {
  const std::string ledger = "Bob  1  1  2  2\r\nAnn  .5  2  10  20\r\n";
  fake.files.files[kLedger] = ledger;
  // The copy is only 36 bytes, so the write-out comes after the last line, at 0009:0009, and five
  // bytes get through. The partial file may stay, because a later run overwrites a work file that
  // has a ledger beside it.
  fake.files.fileSizeLimit = 5;
  EXPECT_EQ(runFor("Ann", "20", "20"),
            " 1             1 \r\n\r\nDisk full in module TOLVY10  at address 0009:0009\r\n");
  EXPECT_EQ(fake.files.fileBytes(kLedger), ledger);
  EXPECT_EQ(fake.files.fileBytes(kWorkFile), "Bob  ");
}

TEST_F(RatioLedger, AFailedTransferIsReportedAtTheStatementWhoseLineItCameWith) {
  // Lines of 20 bytes with their line ends: 25 fill 500 bytes of a record.
  std::string others;
  for (int i = 10; i < 35; ++i) others += "Bob " + std::to_string(i) + "  1  1  2  2\r\n";
  const std::string ownRecord = "Ann  .5  2  10  20\r\n";
  // The second number of an injected error is how many calls succeed first: 2 lets the drop file
  // be read and fails the first read of the ledger, 3 fails the second. With 500 bytes carried
  // over the buffer still has room, and the user's 19-byte record forces the write-out, at
  // 0009:0005; with 1,000 bytes a carried line does so, at 0009:0006.
  struct Case {
    const char* what;
    std::string ledger;
    testing::InjectedError readError;  // the drop file takes the first two reads
    std::optional<std::size_t> fileSizeLimit;
    const char* report;
  } cases[] = {
      {"the first refill, in the end test",
       others,
       {host::DosError::accessDenied, 2},
       {},
       "Path/File access error in module TOLVY10  at address 0009:0003"},
      {"a refill in the middle of a line",
       others + others,
       {host::DosError::accessDenied, 3},
       {},
       "Path/File access error in module TOLVY10  at address 0009:0004"},
      {"a write-out while lines are carried over",
       others + others,
       {},
       100,
       "Disk full in module TOLVY10  at address 0009:0006"},
      {"a write-out while the record takes the user's line",
       others + ownRecord,
       {},
       100,
       "Disk full in module TOLVY10  at address 0009:0005"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake.files.files.erase(kWorkFile);
    fake.files.files[kLedger] = c.ledger;
    // Set in each case, also to none, so that no error or limit of the case before is left.
    fake.files.readError = c.readError;
    fake.files.fileSizeLimit = c.fileSizeLimit;
    EXPECT_EQ(runFor("Ann", "20", "20"),
              std::string(" 1             1 \r\n\r\n") + c.report + "\r\n");
    EXPECT_EQ(fake.files.fileBytes(kLedger), c.ledger);
  }
}

TEST_F(RatioLedger, AFailureGivesTheLockBackOnlyOnceTheEndStepsClosedTheWorkFile) {
  std::string ledger;
  // The 60 lines come to 1,190 bytes, so the copy needs several reads, and the fourth read of the
  // run, the ledger's second, falls in its middle.
  for (int i = 0; i < 60; ++i) ledger += "Bob " + std::to_string(i) + "  1  1  2  2\r\n";
  fake.files.files[kLedger] = ledger;
  fake.files.readError = {host::DosError::accessDenied, 3};  // inside the copy
  EXPECT_NE(runFor("Ann", "20", "20").find("at address 0009:0004"), std::string::npos);
  EXPECT_FALSE(fake.files.locked);
  // Another run may take the lock at once and open the same work file, so this run's handles must
  // be closed by then.
  EXPECT_EQ(fake.files.openHandlesAtUnlock, 0u);
}

// A board whose COMSPEC names no program that can be started.
class UnstartableInterpreter : public RatioLedger {
 protected:
  UnstartableInterpreter() {
    fake.files.files[kLedger] = "Bob  1  1  2  2\r\n";
    // With COMSPEC set the door starts that program for the swap instead of using its built-in
    // interpreter, so the start error stops the run at the swap.
    fake.system.environmentEntries = {"COMSPEC=C:\\NO\\SHELL"};
    fake.system.startResult = host::DosError::fileNotFound;
  }
};

TEST_F(UnstartableInterpreter, IsReported) {
  EXPECT_EQ(runFor("Ann", "20", "20"),
            " 1             1 \r\n\r\nIllegal function call in module TOLVY10  at address "
            "000A:0001\r\n");
}

TEST_F(UnstartableInterpreter, LeavesTheLedgerBesideTheCompleteWorkFile) {
  runFor("Ann", "20", "20");
  // The copy was finished before the swap was tried, so both files are whole, and a later run
  // begins from the old ledger.
  EXPECT_EQ(fake.files.fileBytes(kLedger), "Bob  1  1  2  2\r\n");
  EXPECT_EQ(fake.files.fileBytes(kWorkFile), "Bob  1  1  2  2\r\nAnn  1  1  20  20\r\n");
}

TEST_F(UnstartableInterpreter, GivesTheSwapGuardBack) {
  runFor("Ann", "20", "20");
  // The guard is the lock together with the held-back end signals; both must be released on this
  // failing way out too.
  EXPECT_FALSE(fake.files.locked);
  EXPECT_FALSE(fake.system.endSignalsHeld);
}

TEST_F(RatioLedger, TheNamedInterpreterGetsBothSwapCommandsInTurnWithTheLockHeld) {
  fake.files.files[kLedger] = "";
  fake.system.environmentEntries = {"comspec=/ignored", "COMSPEC=/usr/bin/shell"};
  std::vector<bool> heldDuringCommand;
  // Looks while a program runs, since after the run both are released and nothing would show.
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

TEST_F(RatioLedger, TheOutcomeSaysWhatTheSwapLeft) {
  const std::string before = "Bob  1  1  2  2\r\n";
  const std::string after = before + "Ann  1  1  20  20\r\n";
  // After a refused del the old ledger stays, with the finished work file beside it. After a
  // refused ren only the work file is left, the state the next run repairs. A write fault from ren
  // means the rename took place but its directory was not synced, so the new ledger is there and
  // counts as unsynced.
  struct Case {
    const char* what;
    testing::InjectedError removeError;
    testing::InjectedError renameError;
    std::string outcome;
    std::optional<std::string> ledger;
    std::optional<std::string> workFile;
  } cases[] = {
      {"both commands done", {}, {}, "report 1 1 ledger=replaced", after, {}},
      {"del refused",
       {host::DosError::accessDenied, 0},
       {},
       "report 1 1 ledger=unchanged",
       before,
       after},
      {"ren refused",
       {},
       {host::DosError::accessDenied, 0},
       "report 1 1 ledger=missing",
       {},
       after},
      {"ren done, its directory not synced",
       {},
       {host::DosError::writeFault, 0},
       "report 1 1 ledger=unsynced",
       after,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::FakeHost board;
    board.files.currentDirectoryPath = "BBS";
    board.terminal.outputIsConsole = false;
    board.files.files[kLedger] = before;
    board.files.files["C:\\BBS\\DOOR.SYS"] = testing::dropFileBytes(52, "Ann", "20", "20");
    board.files.removeError = c.removeError;
    board.files.renameError = c.renameError;
    runInFrame(board.host(), [&](RunState& r) { runRatioUpdate(r, ""); });
    EXPECT_EQ(board.system.outcomes, std::vector<std::string>{c.outcome});
    // Handed over while the signals held through the swap still wait.
    EXPECT_TRUE(board.system.signalsHeldAtOutcome);
    EXPECT_FALSE(board.system.endSignalsHeld);
    EXPECT_FALSE(board.files.locked);
    EXPECT_EQ(board.files.fileBytes(kLedger), c.ledger);
    EXPECT_EQ(board.files.fileBytes(kWorkFile), c.workFile);
  }
}

TEST_F(RatioLedger, ALookAtTheDirectoryThatFailsAfterTheSwapLeavesTheResultUnchecked) {
  const std::string before = "Bob  1  1  2  2\r\n";
  const auto attributeLooks = [](const testing::FakeHost& board) {
    return static_cast<int>(
        std::count_if(board.files.calls.begin(), board.files.calls.end(),
                      [](const std::string& call) { return call.starts_with("attributes "); }));
  };
  const auto runOn = [&](testing::FakeHost& board) {
    board.files.currentDirectoryPath = "BBS";
    board.terminal.outputIsConsole = false;
    board.files.files[kLedger] = before;
    board.files.files["C:\\BBS\\DOOR.SYS"] = testing::dropFileBytes(52, "Ann", "20", "20");
    runInFrame(board.host(), [&](RunState& r) { runRatioUpdate(r, ""); });
  };
  // A run without errors tells how many attribute calls there are, so the test need not know the
  // number. The last two belong to the check after the swap: with 5 calls, numbers 3 and 4,
  // counted from 0, are made to fail.
  testing::FakeHost plain;
  runOn(plain);
  const int looks = attributeLooks(plain);
  ASSERT_GE(looks, 2);
  for (const host::DosError error :
       {host::DosError::generalFailure, host::DosError::notEnoughMemory,
        host::DosError::accessDenied}) {
    for (const int look : {looks - 2, looks - 1}) {  // the ledger's, then the work file's
      SCOPED_TRACE(std::to_string(look) + " " + std::to_string(static_cast<int>(error)));
      testing::FakeHost board;
      board.files.attributesError = {error, look};
      runOn(board);
      EXPECT_EQ(board.system.outcomes, std::vector<std::string>{"report 1 1 ledger=unchecked"});
      // Only the knowledge of the result is lost; the swap itself was done.
      EXPECT_EQ(board.files.fileBytes(kLedger), before + "Ann  1  1  20  20\r\n");
    }
  }
}

TEST_F(RatioLedger, ARenameDoneButNotOnTheDiskIsShownAsAWriteFault) {
  fake.files.files[kLedger] = "Bob  1  1  2  2\r\n";
  // The fault comes after the rename: the new ledger is in place, and the run shows a drive error
  // line instead of ending at an address.
  fake.files.renameError = {host::DosError::writeFault, 0};
  EXPECT_EQ(runFor("Ann", "20", "20"),
            " 1             1 \r\nWrite fault error writing drive C\r\n");
  EXPECT_EQ(fake.files.fileBytes(kLedger), "Bob  1  1  2  2\r\nAnn  1  1  20  20\r\n");
}

TEST_F(RatioLedger, ALowerCaseComspecLeavesTheSwapToTheBuiltInInterpreter) {
  fake.files.files[kLedger] = "";
  fake.system.environmentEntries = {"comspec=/usr/bin/shell"};
  runFor("Ann", "20", "20");
  EXPECT_TRUE(fake.system.programsRun.empty());
  EXPECT_EQ(fake.files.fileBytes(kLedger), "Ann  1  1  20  20\r\n");
}

// Ledgers a board could hold and a few it should not: records of the user in any case,
// other users whose names contain the user's, figures of every form and some that are no
// figures, any bytes, every kind of line end, NULs and end-of-file marks, lines long enough
// to cross records and a few too long to read.
class RandomLedger {
 public:
  RandomLedger(std::mt19937& random, std::string_view user) : random_(random), user_(user) {}

  std::string draw() {
    std::string ledger;
    // One ledger in 25 may hold lines around the limit; in it about one line in 30 is drawn with
    // 32,760 to 32,769 bytes, on either side of 32,766.
    const bool nearTheLongestLine = pick(25) == 0;
    const std::size_t lines = pick(4) == 0 ? pick(400) : pick(60);
    for (std::size_t i = 0; i < lines; ++i) {
      std::string line = drawLine(nearTheLongestLine);
      if (pick(20) == 0) line.insert(pick(line.size() + 1), 1, '\0');
      ledger += line;
      ledger += kLineEnds[pick(std::size(kLineEnds))];
    }
    if (pick(10) == 0) ledger.insert(pick(ledger.size() + 1), "\x1A");
    return ledger;
  }

 private:
  static constexpr std::string_view kFigures[] = {
      "  .5",   "  2", " -3", "  1.234568E+07", "  8.1E-08", "  150", "  .2466667",
      "  1E+7", "  x", " 5"};
  // CR LF stands here four times, to be drawn in four cases of ten; the empty one runs two lines
  // together.
  static constexpr std::string_view kLineEnds[] = {"\r\n", "\r\n", "\r\n",   "\r\n",   "\r",
                                                   "\n",   "\n\r", "\r\r\n", "\r\n\n", ""};

  // Gives 0 to count - 1. The count must be at least 1, since 0 would wrap round to the largest
  // size; insert positions use size + 1, which also allows the end.
  std::size_t pick(std::size_t count) {
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(random_);
  }

  std::string drawLine(bool nearTheLongestLine) {
    // Of ten lines, on average two are made from the user's name, one from a name with the user's
    // inside it, one is random bytes, one a run of w, and five belong to other users.
    switch (pick(10)) {
      case 0:
      case 1:
        return recordLike(anyCase(user_));
      case 2:
        return recordLike("Jo" + std::string(user_) + "ne");
      case 3:
        return anyBytes();
      case 4:
        return std::string(nearTheLongestLine && pick(3) == 0 ? 32760 + pick(10) : pick(1100), 'w');
      default:
        return recordLike("User " + std::to_string(pick(100000)));
    }
  }

  std::string recordLike(std::string_view name) {
    std::string line(name);
    // One line in eight draws 3 to 5 figures; the rest have the 4 a record needs.
    const std::size_t count = pick(8) == 0 ? 3 + pick(3) : 4;
    for (std::size_t i = 0; i < count; ++i) line += kFigures[pick(std::size(kFigures))];
    return line;
  }

  std::string anyCase(std::string_view text) {
    std::string changed(text);
    for (char& byte : changed) {
      if (pick(2) == 0) byte = pick(2) == 0 ? text::upperAscii(byte) : text::lowerAscii(byte);
    }
    return changed;
  }

  std::string anyBytes() {
    std::string line;
    for (std::size_t n = pick(40); n > 0; --n) line.push_back(static_cast<char>(pick(256)));
    return line;
  }

  // Held by reference so that each ledger moves the shared generator on; a copy would draw the
  // same ledger every round. The name is a view, so its text must outlive this object as well.
  std::mt19937& random_;
  std::string_view user_;
};

std::string randomLedger(std::mt19937& random, std::string_view user) {
  return RandomLedger(random, user).draw();
}

TEST(LedgerUpdate, MatchesTheLineByLineUpdateTransferByTransfer) {
  constexpr const char* kRootLedger = "C:\\TOLVY.DAT";
  constexpr const char* kRootWorkFile = "C:\\TOLVY.TMP";
  // The fixed seed makes a failing round come up again with the same standard library; the
  // distributions are free to differ between libraries.
  std::mt19937 random(20240601);
  const std::string_view users[] = {"Ann Lee", "ANN", "", "Corporal Clegg", "User 4", "Sysop 12"};
  int tooLong = 0;
  int withWorkFile = 0;
  for (int round = 0; round < 1500; ++round) {
    const std::string_view user = users[static_cast<std::size_t>(round) % std::size(users)];
    const std::string ledger = randomLedger(random, user);
    const std::string record = std::string(user) + "  1  1  20  20";
    SCOPED_TRACE(::testing::Message() << "round " << round << ", user \"" << user << '"');

    testing::FakeHost fake;
    fake.files.files[kRootLedger] = ledger;
    const bool leftOver = round % 3 == 0;  // a work file an earlier run left
    if (leftOver) fake.files.files[kRootWorkFile] = "left over";
    RunState run(fake.host());
    // The one error expected here is a line of 32,767 bytes or more, at 0009:0004. Outside
    // runInFrame the test closes the channels itself, so that the file calls can be compared with
    // the reference's.
    try {
      updateRatioLedger(run, user, record);
    } catch (const RunTimeError& error) {
      EXPECT_EQ(error.number(), ErrorNumber::illegalFunctionCall);
      EXPECT_EQ(error.place().segment, 9);
      EXPECT_EQ(error.place().offset, 4);
      closeAllChannels(run.files, error.place());
      ++tooLong;
    }

    testing::FakeFiles reference;
    reference.files[kRootLedger] = ledger;
    if (leftOver) reference.files[kRootWorkFile] = "left over";
    // The reference gets its own rule for whose record a line is, so a mistake in the door's rule
    // shows as a difference.
    testing::LineByLineLedger lineByLine(reference, [&](std::string_view line) {
      return testing::isUsersRecordByParts(line, user);
    });
    lineByLine.update(kRootLedger, kRootWorkFile, record);

    // Not only the result but the order of the file calls must agree, since the address of a
    // failure depends on which line a transfer comes with.
    EXPECT_EQ(testing::fileStoreCalls(fake.files.calls), reference.calls);
    EXPECT_EQ(fake.files.fileBytes(kRootWorkFile), reference.fileBytes(kRootWorkFile));
    // This call writes only the work file; the ledger changes in the swap, which is not part of
    // it.
    EXPECT_EQ(fake.files.fileBytes(kRootLedger), ledger);
    // Stops at the first failing round; the trace names the round and the user.
    if (::testing::Test::HasFailure()) return;
    withWorkFile += lineByLine.tooLong ? 0 : 1;
  }
  // Both kinds of outcome came up often enough to mean something.
  EXPECT_GT(tooLong, 20);
  EXPECT_GT(withWorkFile, 1000);
}

}  // namespace
}  // namespace tolvy::ratio
