// --bulletin on the fake door host: when tolvy-ledger is run, how, and what its failures mean
// for the log and the exit status.

#include <gtest/gtest.h>

#include "launcher/bulletin.h"
#include "launcher/run_door.h"
#include "tests/support/drop_files.h"
#include "tests/support/fake_door_host.h"

namespace tolvy::launcher {
namespace {

using testing::FakeDoorHost;

// Pairs one relative bulletin path with one absolute, so that a single run shows how both are
// resolved: top.ans becomes /bbs/tolvy/top.ans under the directory, while /bbs/text/top.txt is
// passed on unchanged. The drop file's name must stay the key that giveDropFile plants.
DoorOptions bulletinOptions() {
  DoorOptions options;
  options.directory = "/bbs/tolvy";
  options.logFile = "tolvy-door.log";
  options.dropFile = "d.sys";
  options.bulletins = {"top.ans", "/bbs/text/top.txt"};
  return options;
}

// Stores the bytes under the name bulletinOptions asks for. A test that leaves this call out gets
// a launch error, status 2, before tolvy is run.
void giveDropFile(FakeDoorHost& host) {
  host.files["d.sys"] = testing::dropFileBytes(52, "Ann", "20", "10");
}

TEST(DoorBulletin, AfterARunThatReplacedTheLedgerTolvyLedgerWritesEveryFileInOneRun) {
  FakeDoorHost host;
  giveDropFile(host);
  // tolvyEnds is left at the fake host's default here, which counts as a run that replaced the
  // ledger: only then is the status 0 and a tool started.
  EXPECT_EQ(runDoor(bulletinOptions(), host), 0);
  // This has to be an ASSERT, because the next line indexes the vector and would read past an
  // empty one.
  ASSERT_EQ(host.toolStarts.size(), 1u);
  const host::ToolStart& start = host.toolStarts[0];
  EXPECT_EQ(start.program, "tolvy-ledger");
  // A relative file is taken in --dir, as --log is.
  EXPECT_EQ(start.arguments, (std::vector<std::string>{"--dir", "/bbs/tolvy", "bulletin",
                                                       "/bbs/tolvy/top.ans", "/bbs/text/top.txt"}));
  EXPECT_EQ(start.timeLimit, kBulletinTime);
  ASSERT_EQ(host.logLines.size(), 1u);
  EXPECT_EQ(host.logLines[0].find("warning="), std::string::npos) << host.logLines[0];
  EXPECT_EQ(host.standardError, "");
}

TEST(DoorBulletin, NoRunThatLeftTheLedgerAsItWasWritesOne) {
  struct Case {
    const char* what;
    // No value means tolvy handed over no outcome, which is a different case from a report that
    // refuses the bulletin.
    std::optional<std::string> outcome;
    bool startFails;
    int status;
  };
  // Only the last case reports a replaced ledger. It shows that a failed start outweighs whatever
  // outcome the host holds, and that it gives status 2 where the others give 1.
  const Case cases[] = {
      {"a failure report", "error 11 Division by zero", false, 1},
      {"a swap that left the ledger unchanged", "report .5 2 ledger=unchanged", false, 1},
      {"a swap that left no ledger", "report .5 2 ledger=missing", false, 1},
      {"a run that said nothing", std::nullopt, false, 1},
      {"a tolvy that could not start", "report .5 2 ledger=replaced", true, 2},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    FakeDoorHost host;
    giveDropFile(host);
    // The exit status is 0 in each case, so the outcome text alone turns the launcher's status to
    // 1.
    host.tolvyEnds = {.exitStatus = 0, .outcome = test.outcome};
    if (test.startFails) host.startFails = host::DoorFailure{host::Refusal::missing, "tolvy", "x"};
    EXPECT_EQ(runDoor(bulletinOptions(), host), test.status);
    EXPECT_TRUE(host.toolStarts.empty());
  }
}

TEST(DoorBulletin, ALaunchErrorWritesNone) {
  FakeDoorHost host;  // no drop file
  EXPECT_EQ(runDoor(bulletinOptions(), host), 2);
  EXPECT_TRUE(host.toolStarts.empty());
}

TEST(DoorBulletin, WithoutTheOptionTolvyLedgerIsNotRun) {
  FakeDoorHost host;
  giveDropFile(host);
  DoorOptions options = bulletinOptions();
  // Only the option goes; the drop file and the default end remain as in the first test, so
  // nothing else can account for the missing tool start.
  options.bulletins.clear();
  EXPECT_EQ(runDoor(options, host), 0);
  EXPECT_TRUE(host.toolStarts.empty());
}

// Each failure is a warning on standard error and in the log line, before the hold; the
// record was kept all the same, so the status stays 0.
TEST(DoorBulletin, ABulletinThatCannotBeWrittenIsAWarningAndTheStatusStays) {
  struct Case {
    const char* what;
    // Holds either the end of a tool that ran or the failure to start one, so one table covers
    // both.
    host::DoorResult<host::ToolEnd> end;
    std::vector<std::string> warnings;
  };
  // A ToolEnd is given by position: exit status, signal, whether the time limit was passed, and
  // what the tool wrote as its error. An exit status of -1 goes with a tool that was ended instead
  // of exiting.
  const Case cases[] = {
      {"tolvy-ledger's own words, its name taken off",
       host::ToolEnd{2, 0, false,
                     "tolvy-ledger: cannot write the bulletin /no/top.ans: its directory does "
                     "not exist (DOS error 2)\n"},
       {"bulletin: cannot write the bulletin /no/top.ans: its directory does not exist (DOS "
        "error 2)"}},
      {"an exit status and no words",
       host::ToolEnd{1, 0, false, ""},
       {"bulletin: tolvy-ledger ended with exit status 1: /bbs/tolvy/top.ans /bbs/text/top.txt"}},
      {"a run past the time limit",
       host::ToolEnd{-1, 0, true, ""},
       {"bulletin: tolvy-ledger took over 40 seconds and was ended, writing /bbs/tolvy/top.ans "
        "/bbs/text/top.txt"}},
      {"a tolvy-ledger that cannot start",
       host::DoorFailure{host::Refusal::missing, "tolvy-ledger", "No such file or directory"},
       {"cannot start tolvy-ledger: No such file or directory; no bulletin written"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    FakeDoorHost host;
    giveDropFile(host);
    host.toolEnds = test.end;
    EXPECT_EQ(runDoor(bulletinOptions(), host), 0);
    std::string error;
    std::string fields;
    // The same words are expected twice: as a line of their own on standard error and as a quoted
    // field in the log. The field can be built without escaping because no warning in the table
    // holds a quote, a backslash or a control byte.
    for (const std::string& warning : test.warnings) {
      error += "tolvy-door: warning: " + warning + "\n";
      fields += " warning=\"" + warning + "\"";
    }
    EXPECT_EQ(host.standardError, error);
    ASSERT_EQ(host.logLines.size(), 1u);
    // Matching the end of the line fixes the order too: the warning comes straight after the
    // report, with no field behind it.
    EXPECT_TRUE(host.logLines[0].ends_with(" report=\".5 2\"" + fields + "\n")) << host.logLines[0];
    EXPECT_EQ(host.keyWaits, 1);
    // Counts the log lines that existed when the wait for a key began; 0 would mean the hold came
    // first.
    EXPECT_EQ(host.logLinesAtKeyWait, 1u);
  }
}

// A signal that comes while the bulletins are written is passed on by the host; the launcher
// ends by it once the log line is written, instead of the hold.
TEST(DoorBulletin, ASignalDuringTheBulletinEndsTheLauncherAfterTheLogLine) {
  FakeDoorHost host;
  giveDropFile(host);
  // Two settings work together: this one is the signal that reaches the launcher, and the 15 in
  // toolEnds is how the tool itself ended, which gives the warning its words.
  host.signalDuringTool = 15;
  host.toolEnds = host::ToolEnd{-1, 15, false, ""};
  // The fake host throws where a real process would end, so the log line can still be checked
  // afterwards.
  EXPECT_THROW(runDoor(bulletinOptions(), host), FakeDoorHost::EndedBySignal);
  EXPECT_EQ(host.endedBySignal, 15);
  ASSERT_EQ(host.logLines.size(), 1u);
  EXPECT_TRUE(host.logLines[0].ends_with(
      " report=\".5 2\" warning=\"bulletin: tolvy-ledger was ended by signal 15, writing "
      "/bbs/tolvy/top.ans /bbs/text/top.txt\" signal=\"signal 15\"\n"))
      << host.logLines[0];
  EXPECT_EQ(host.keyWaits, 0);
}

// A swap that finished as a signal came: the record is saved, but the launcher ends now.
TEST(DoorBulletin, ARunThatEndsByASignalLeavesTheBulletinsToTheNextCall) {
  FakeDoorHost host;
  giveDropFile(host);
  // The outcome alone would allow a bulletin, as in the first test; the signal is what holds it
  // back.
  host.tolvyEnds = {.exitStatus = -1, .signal = 1, .outcome = "report .5 2 ledger=replaced"};
  EXPECT_THROW(runDoor(bulletinOptions(), host), FakeDoorHost::EndedBySignal);
  EXPECT_TRUE(host.toolStarts.empty());
  ASSERT_EQ(host.logLines.size(), 1u);
  // The signal stands before the warning here because it belongs to tolvy's own end. In the test
  // above it came during the tool, and so follows the warning.
  EXPECT_TRUE(host.logLines[0].ends_with(
      " signal=\"signal 1\" warning=\"no bulletin written: the launcher ends by signal 1\"\n"))
      << host.logLines[0];
}

TEST(DoorBulletin, TheOptionMayBeGivenMoreThanOnceAndNeedsAFile) {
  const std::vector<std::string> arguments{"--bulletin", "top.ans", "--bulletin=top.txt", "d"};
  // Parsing keeps the order given and leaves top.ans relative; the directory is put before it only
  // when the door runs.
  EXPECT_EQ(parseDoorCommand(arguments).options.bulletins,
            (std::vector<std::string>{"top.ans", "top.txt"}));
  // Both ways of giving no file are refused: the option as the last argument, and an equals sign
  // with nothing after it.
  EXPECT_THROW(parseDoorCommand(std::vector<std::string>{"d", "--bulletin"}), UsageError);
  EXPECT_THROW(parseDoorCommand(std::vector<std::string>{"--bulletin=", "d"}), UsageError);
  EXPECT_NE(usageText().find("--bulletin FILE"), std::string::npos);
}

}  // namespace
}  // namespace tolvy::launcher
