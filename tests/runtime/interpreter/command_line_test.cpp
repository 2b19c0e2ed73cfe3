/*
 * Checks how a command line is handed to an interpreter: the one named by COMSPEC in the
 * environment, or the built-in one if there is none. The fixture puts the run and the fake host
 * into the state of a started program, with break checking off and program mode on. An outside
 * interpreter gets the user's settings while it runs, and the program's are taken back afterwards,
 * even when the start fails. The fake records the programs it was asked to run, which lets the
 * tests tell a refused command from a started one.
 */
#include "runtime/interpreter/command_line.h"

#include <gtest/gtest.h>

#include "tests/support/fake_host.h"
#include "tests/support/run_error_assert.h"

namespace tolvy {
namespace {

constexpr FailurePlace kHere{10, 1};

class CommandLine : public ::testing::Test {
 protected:
  CommandLine() : run(fake.host()) {
    // As the start steps leave things.
    startConsole(run.console);
    detectRedirection(run.console);
    // The run's own record and the state of the host are set together; if they disagreed, the
    // tests could not tell whether a switch had really been made.
    run.breakCheckingOff = true;
    fake.system.breakCheckingOff = true;
    run.programMode = true;
    fake.terminal.programMode = true;
  }
  testing::FakeHost fake;
  RunState run;
};

TEST(InterpreterPath, TakesTheFirstEntryThatBeginsWithComspecExactly) {
  EXPECT_EQ(interpreterPath({"PATH=/bin", "COMSPEC=/bin/sh", "COMSPEC=/other"}), "/bin/sh");
  // An entry with nothing after the equals sign still counts as found and gives an empty path,
  // which differs from no entry at all. The match is case-sensitive and includes the equals sign,
  // so COMSPECX does not pass.
  EXPECT_EQ(interpreterPath({"COMSPEC="}), "");
  EXPECT_FALSE(interpreterPath({"comspec=/bin/sh", "COMSPECX=/bin/sh", "XCOMSPEC=/bin/sh"}));
  EXPECT_FALSE(interpreterPath({}));
}

TEST(InterpreterArguments, AreSlashCAndTheCommand) {
  EXPECT_EQ(interpreterArguments("del tolvy.dat"),
            (std::vector<std::string>{"/C", "del tolvy.dat"}));
  // With no command, the "/C" is left out as well, rather than passed with an empty argument.
  EXPECT_TRUE(interpreterArguments("").empty());
}

TEST_F(CommandLine, StartsTheNamedInterpreterOnTheCommand) {
  fake.system.environmentEntries = {"HOME=/root", "COMSPEC=/usr/local/bin/shell"};
  runCommandLine(run, "ren tolvy.tmp tolvy.dat", kHere);
  ASSERT_EQ(fake.system.programsRun.size(), 1u);
  EXPECT_EQ(fake.system.programsRun[0].path, "/usr/local/bin/shell");
  EXPECT_EQ(fake.system.programsRun[0].arguments,
            (std::vector<std::string>{"/C", "ren tolvy.tmp tolvy.dat"}));
}

TEST_F(CommandLine, GivesTheInterpreterTheUsersSettings) {
  fake.system.environmentEntries = {"COMSPEC=/usr/local/bin/shell"};
  bool sawUsersSettings = false;
  // The settings have to be looked at during the run, since they are switched back before
  // runCommandLine returns. The flag starts false, so the test also fails if no interpreter is
  // started.
  fake.system.onRun = [&](const testing::ProgramRun&) {
    sawUsersSettings = !fake.system.breakCheckingOff && !fake.terminal.programMode;
  };
  runCommandLine(run, "ren tolvy.tmp tolvy.dat", kHere);
  EXPECT_TRUE(sawUsersSettings);
}

TEST_F(CommandLine, TakesTheProgramsSettingsBackAfterTheInterpreter) {
  fake.system.environmentEntries = {"COMSPEC=/usr/local/bin/shell"};
  runCommandLine(run, "ren tolvy.tmp tolvy.dat", kHere);
  // Without this check the test would pass even if nothing had run, because the fixture already
  // sets both values that are expected below.
  ASSERT_EQ(fake.system.programsRun.size(), 1u);
  EXPECT_TRUE(fake.system.breakCheckingOff);
  EXPECT_TRUE(fake.terminal.programMode);
}

TEST_F(CommandLine, TheBuiltInInterpreterRunsInsideTheProgramWithBreakCheckingStillOff) {
  fake.files.files["C:\\TOLVY.DAT"] = "old";
  // No COMSPEC entry is set here, so the command goes to the built-in interpreter.
  runCommandLine(run, "del tolvy.dat", kHere);
  EXPECT_FALSE(fake.files.fileBytes("C:\\TOLVY.DAT"));
  // Counting the changes is needed because a switch on and back off would leave the same final
  // state.
  EXPECT_EQ(fake.system.breakCheckingChanges, 0);  // not even for the time of the command
  EXPECT_TRUE(fake.system.breakCheckingOff);
}

TEST_F(CommandLine, RefusesACommandLongerThan124BytesBeforeStartingAnything) {
  fake.system.environmentEntries = {"COMSPEC=/bin/true"};
  runCommandLine(run, std::string(124, 'x'), kHere);
  EXPECT_EQ(fake.system.programsRun.size(), 1u);
  // 124 bytes are accepted and 125 refused. The count of programs stays at 1, which shows that the
  // length is checked before the start.
  EXPECT_RUN_ERROR(runCommandLine(run, std::string(125, 'x'), kHere),
                   ErrorNumber::illegalFunctionCall);
  EXPECT_EQ(fake.system.programsRun.size(), 1u);
}

TEST_F(CommandLine, AnInterpreterThatCannotStartEndsTheRunAfterTheTakeBack) {
  // A missing file and a missing path both become illegalFunctionCall; a lack of memory keeps an
  // error of its own.
  struct Case {
    host::DosError start;
    ErrorNumber error;
  } cases[] = {
      {host::DosError::fileNotFound, ErrorNumber::illegalFunctionCall},
      {host::DosError::pathNotFound, ErrorNumber::illegalFunctionCall},
      {host::DosError::notEnoughMemory, ErrorNumber::outOfMemory},
  };
  fake.system.environmentEntries = {"COMSPEC=/no/such/shell"};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.start));
    fake.system.startResult = c.start;
    EXPECT_RUN_ERROR(runCommandLine(run, "del tolvy.dat", kHere), c.error);
    // The take-back has to happen before the error leaves runCommandLine, or the rest of the run
    // would go on with the user's settings.
    EXPECT_TRUE(fake.system.breakCheckingOff);
    EXPECT_TRUE(fake.terminal.programMode);
  }
}

}  // namespace
}  // namespace tolvy
