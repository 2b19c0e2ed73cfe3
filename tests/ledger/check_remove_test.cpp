/*
 * Tests the check, remove and lock commands against the door's own reading of the ledger: NULs
 * dropped, Ctrl-Z as the end, CR LF as the line end, 32,766 bytes as the longest line. Check
 * reports and changes nothing; remove writes the lines it keeps to the work file and swaps that
 * in; lock runs another program while the door's lock is held. For check and remove, status 0
 * means sound or done, 1 a problem found or no such user, and 2 that the command could not do its
 * work, while lock passes on the program's status.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ledger/ledger_test_run.h"

namespace tolvy::testing {
namespace {

using namespace std::string_literals;

const std::string kLongestLine = std::string(32766 - 12, 'x') + "  1  1  1  1";

TEST(LedgerCheck, ListsWhatTheDoorCouldNotHaveWrittenByLineNumber) {
  ASSERT_EQ(kLongestLine.size(), 32766U);
  struct Case {
    const char* name;
    std::string ledger;
    int status;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"sound", "Ann  .5  2  3  6\r\nBob  1  1  2  2\r\n", 0, "tolvy.dat: 2 lines, sound\n"},
      {"empty", "", 0, "tolvy.dat: 0 lines, sound\n"},
      {"no line end at the end", "Ann  .5  2  3  6\r\nBob  1  1  2  2", 0,
       "tolvy.dat: 2 lines, sound\n"},
      {"NULs dropped as the door drops them", "A\0nn  .5  2\0  3  6\r\n"s, 0,
       "tolvy.dat: 1 line, sound\n"},
      {"Ctrl-Z ends the ledger",
       "Ann  .5  2  3  6\r\n\x1a"
       "garbage\r\n",
       0, "tolvy.dat: 1 line, sound\n"},
      // The door would read one record, of a user named "Ann  .5  2  3  6\nBob".
      {"a line feed alone ends no line", "Ann  .5  2  3  6\nBob  1  1  2  2\r\n", 0,
       "tolvy.dat: 1 line, sound\n"},
      {"a 32,766-byte line is the door's longest", kLongestLine + "\r\nAnn  .5  2  3  6\r\n", 0,
       "tolvy.dat: 2 lines, sound\n"},
      {"a 32,767-byte line stops the door",
       "Ann  .5  2  3  6\r\n" + kLongestLine + "x\r\nBob  1  1  2  2\r\n", 1,
       "tolvy.dat:2: 32,767 bytes or more, over the door's limit of 32,766; the door stops "
       "reading here, and so did check\n"
       "tolvy.dat: 1 line, 1 problem\n"},
      {"second lines for one name, letter case folded",
       "Ann  .5  2  3  6\r\nbob  1  1  2  2\r\nANN  1  1  1  1\r\nann  1  1  1  1\r\n", 1,
       "tolvy.dat:3: a second line for ANN (the first is line 1); the door replaces both with "
       "one\n"
       "tolvy.dat:4: a second line for ann (the first is line 1); the door replaces both with "
       "one\n"
       "tolvy.dat: 4 lines, 2 problems\n"},
      {"lines that are no record",
       "\r\nAnn  .5  2  3\r\nAnn  .5  2  3  6  7\r\nAnn  .5  2  3  6 \r\nAnn .5 2 3 6\r\n", 1,
       "tolvy.dat:1: no record the door writes (a name, then four figures)\n"
       "tolvy.dat:2: no record the door writes (a name, then four figures)\n"
       "tolvy.dat:4: no record the door writes (a name, then four figures)\n"
       "tolvy.dat:5: no record the door writes (a name, then four figures)\n"
       "tolvy.dat: 5 lines, 4 problems\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LedgerBoard board;
    board.fake.files.files[kLedgerPath] = c.ledger;
    const LedgerRun run = board.run({"check"});
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(board.fake.files.fileBytes(kLedgerPath), c.ledger);
  }
}

TEST(LedgerCheck, CannotReadAMissingLedger) {
  LedgerBoard board;
  const LedgerRun run = board.run({"check"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "tolvy-ledger: no ledger (tolvy.dat) here\n");
}

TEST(LedgerRemove, RemovesEveryLineTheDoorWouldReplaceAndWritesAsTheDoorWrites) {
  struct Case {
    const char* name;
    std::string ledger;
    std::string user;
    int status;
    std::string result;
  };
  // A removal rewrites the ledger in the door's form: a last line gains its CR LF, NULs go, and so
  // does everything from Ctrl-Z on. When no line matches or one is too long, the old bytes stay,
  // even without a final line end. The literal is split after \x1a because the a of "after" would
  // count as another hex digit.
  const std::vector<Case> cases = {
      {"one line", "Ann  .5  2  3  6\r\nBob  1  1  2  2\r\n", "bob", 0, "Ann  .5  2  3  6\r\n"},
      {"every line of the name, letter case folded",
       "Ann  .5  2  3  6\r\nBOB  1  1  2  2\r\nCy  1  1  1  1\r\nbob  2  .5  4  2\r\n", "Bob", 0,
       "Ann  .5  2  3  6\r\nCy  1  1  1  1\r\n"},
      {"no line end at the end, NUL and Ctrl-Z as the door reads them",
       "A\0nn  .5  2  3  6\r\nBob  1  1  2  2\r\nCy  1  1  1  1\x1a"
       "after\r\n"s,
       "bob", 0, "Ann  .5  2  3  6\r\nCy  1  1  1  1\r\n"},
      {"a 32,766-byte line carried over", kLongestLine + "\r\nBob  1  1  2  2", "bob", 0,
       kLongestLine + "\r\n"},
      {"a line that merely begins with the name stays",
       "Bobby  1  1  2  2\r\nBob X  1  1  1  1\r\nBob  1  1  2  2\r\n", "Bob", 0,
       "Bobby  1  1  2  2\r\nBob X  1  1  1  1\r\n"},
      {"none: untouched", "Ann  .5  2  3  6\r\nBobby  1  1  2  2", "bob", 1,
       "Ann  .5  2  3  6\r\nBobby  1  1  2  2"},
      {"a 32,767-byte line: untouched", "Bob  1  1  2  2\r\n" + kLongestLine + "x\r\n", "bob", 2,
       "Bob  1  1  2  2\r\n" + kLongestLine + "x\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LedgerBoard board;
    board.fake.files.files[kLedgerPath] = c.ledger;
    const LedgerRun run = board.run({"remove", c.user});
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(board.fake.files.fileBytes(kLedgerPath), c.result);
    // Success has renamed the work file to the ledger; the other outcomes must not leave one,
    // since the door takes a work file without a ledger for its new ledger.
    EXPECT_FALSE(board.fake.files.fileBytes(kWorkPath));
    EXPECT_EQ(board.fake.files.openHandleCount(), 0U);
    EXPECT_EQ(board.fake.files.lockWait, std::chrono::seconds(30));
    // The new ledger is a new file, so the work file takes the old one's mode before it is swapped
    // in; the signals held for the swap must be let go afterwards.
    if (c.status == 0) {
      EXPECT_EQ(board.system.modesCopied,
                std::vector<std::string>{"C:\\BBS\\TOLVY.DAT -> C:\\BBS\\TOLVY.TMP"});
      EXPECT_FALSE(board.fake.system.endSignalsHeld);
    }
  }
}

TEST(LedgerRemove, SaysHowManyLinesWentAndLeavesTheDoorsRepairToTheDoor) {
  LedgerBoard board;
  board.fake.files.files[kLedgerPath] = "Bob  1  1  2  2\r\nbob  1  1  2  2\r\n";
  const LedgerRun removed = board.run({"remove", "BOB"});
  EXPECT_EQ(removed.status, 0);
  EXPECT_EQ(removed.out, "removed 2 lines of BOB\n");

  // Only a work file is here, as a door stopped halfway through its swap leaves it. Remove refuses
  // and moves nothing.
  LedgerBoard cutShort;
  cutShort.fake.files.files[kWorkPath] = "Bob  1  1  2  2\r\n";
  const LedgerRun refused = cutShort.run({"remove", "bob"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_FALSE(cutShort.fake.files.fileBytes(kLedgerPath));
  EXPECT_EQ(cutShort.fake.files.fileBytes(kWorkPath), "Bob  1  1  2  2\r\n");
}

TEST(LedgerRemove, LeavesTheLedgerAsItWasWhenTheCopyFails) {
  LedgerBoard board;
  const std::string ledger = "Ann  .5  2  3  6\r\nBob  1  1  2  2\r\n";
  board.fake.files.files[kLedgerPath] = ledger;
  // The copy would be the 18 bytes of Ann's line, so it fails after 5, and the partial work file
  // must be gone again.
  board.fake.files.fileSizeLimit = 5;
  const LedgerRun run = board.run({"remove", "bob"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(board.fake.files.fileBytes(kLedgerPath), ledger);
  EXPECT_FALSE(board.fake.files.fileBytes(kWorkPath));
}

TEST(LedgerLock, RunsTheCommandUnderTheDoorsLockAndGivesItsStatus) {
  LedgerBoard board;
  board.system.commandAnswer = 3;
  const LedgerRun run = board.run({"lock", "cp", "-p", "tolvy.dat", "/backup/"});
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(board.system.commands,
            (std::vector<std::vector<std::string>>{{"cp", "-p", "tolvy.dat", "/backup/"}}));
  // The fake still shows the lock as held after the command has returned.
  EXPECT_TRUE(board.fake.files.locked);

  LedgerBoard kept;
  // 125 means the lock was not had and the program not started; 127 means, as in a shell, that the
  // program was not found.
  kept.fake.files.lockAnswer = host::DosError::lockViolation;
  EXPECT_EQ(kept.run({"lock", "true"}).status, 125);
  EXPECT_TRUE(kept.system.commands.empty());

  LedgerBoard missing;
  missing.system.commandAnswer = host::DosError::fileNotFound;
  EXPECT_EQ(missing.run({"lock", "no-such-program"}).status, 127);
}

}  // namespace
}  // namespace tolvy::testing
