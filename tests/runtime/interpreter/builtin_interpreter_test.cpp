/*
 * Runs del and ren commands through the built-in interpreter and checks both the text it prints
 * and the files it leaves. Each test stores files in the fake host and passes a command line to a
 * helper that returns just that command's output. A failed command shows up as a printed message,
 * not as a run error, so the tests compare text and then make sure that the files are unchanged.
 */
#include "runtime/interpreter/builtin_interpreter.h"

#include <gtest/gtest.h>

#include "tests/support/fake_host.h"

namespace tolvy {
namespace {

// The built-in interpreter on the fake's files in C:\BBS, output redirected so that its
// messages can be read.
class BuiltinInterpreter : public ::testing::Test {
 protected:
  // The redirection is switched on in the fake before detectRedirection looks at it; in the other
  // order the console would still count as a screen.
  BuiltinInterpreter() : run(fake.host()) {
    fake.files.currentDirectoryPath = "BBS";
    fake.terminal.outputIsConsole = false;
    detectRedirection(run.console);
  }
  std::string said(std::string_view command) {
    // Output piles up in the fake, so it is cleared first; otherwise the messages of earlier
    // commands would be returned as well.
    fake.terminal.standardOutput.clear();
    runBuiltinCommand(run, command);
    return fake.terminal.standardOutput;
  }
  // Must stay above run, which is constructed from this host.
  testing::FakeHost fake;
  RunState run;
};

TEST_F(BuiltinInterpreter, DeletesByTheNameRules) {
  fake.files.files["C:\\BBS\\TOLVY.DAT"] = "old";
  fake.files.files["C:\\BBS\\TOLVY.TMP"] = "new";
  EXPECT_EQ(said("del tolvy.dat"), "");
  EXPECT_FALSE(fake.files.fileBytes("C:\\BBS\\TOLVY.DAT"));
  EXPECT_EQ(fake.files.fileBytes("C:\\BBS\\TOLVY.TMP"), "new");
}

TEST_F(BuiltinInterpreter, RenamesByTheNameRules) {
  fake.files.files["C:\\BBS\\TOLVY.TMP"] = "new";
  // The command word works in upper case too, and two spaces or a tab serve as well as a single
  // space between the words.
  EXPECT_EQ(said("REN  tolvy.tmp\ttolvy.dat"), "");
  EXPECT_EQ(fake.files.fileBytes("C:\\BBS\\TOLVY.DAT"), "new");
  EXPECT_FALSE(fake.files.fileBytes("C:\\BBS\\TOLVY.TMP"));
}

TEST_F(BuiltinInterpreter, ShowsItsOwnMessageWhenACommandFails) {
  fake.files.files["C:\\BBS\\TOLVY.DAT"] = "old";
  fake.files.files["C:\\BBS\\TOLVY.TMP"] = "new";
  // A command has one message for its various failures: a missing, absent or malformed name gives
  // the same text. An unknown command has its own message, and an empty line prints nothing.
  struct Case {
    std::string_view command;
    std::string_view message;
  } cases[] = {
      {"del missing.dat", "File not found\r\n"},
      {"del", "File not found\r\n"},
      {"del bad+name", "File not found\r\n"},
      {"ren missing.tmp other.dat", "Duplicate file name or file not found\r\n"},
      {"ren tolvy.tmp tolvy.dat", "Duplicate file name or file not found\r\n"},
      {"ren tolvy.tmp", "Duplicate file name or file not found\r\n"},
      {"ren tolvy.tmp a*b", "Duplicate file name or file not found\r\n"},
      {"copy tolvy.tmp tolvy.dat", "Bad command or file name\r\n"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(said(c.command), c.message) << c.command;
  // The failed ren onto an existing name must not have replaced that file, nor removed its source.
  EXPECT_EQ(fake.files.fileBytes("C:\\BBS\\TOLVY.DAT"), "old");
  EXPECT_EQ(fake.files.fileBytes("C:\\BBS\\TOLVY.TMP"), "new");
}

TEST_F(BuiltinInterpreter, DelTellsAFileTheHostRefusesToRemoveFromAMissingOne) {
  fake.files.files["C:\\BBS\\TOLVY.DAT"] = "old";
  fake.files.directories.insert("C:\\BBS\\NODE1");
  struct Case {
    // The value none arms no failure, so in those rows the outcome depends on the name alone: an
    // existing directory is refused with "Access denied", while a file in a missing directory
    // counts as not found.
    host::DosError removeError;
    std::string_view command;
    std::string_view message;
  } cases[] = {
      {host::DosError::accessDenied, "del tolvy.dat", "Access denied\r\n"},
      {host::DosError::none, "del node1", "Access denied\r\n"},
      {host::DosError::none, "del nodir\\tolvy.dat", "File not found\r\n"},
  };
  for (const Case& c : cases) {
    // Assigned in every round, so that the refusal of the first case does not carry over to the
    // next.
    fake.files.removeError = {c.removeError};
    EXPECT_EQ(said(c.command), c.message) << c.command;
  }
  EXPECT_EQ(fake.files.fileBytes("C:\\BBS\\TOLVY.DAT"), "old");
}

}  // namespace
}  // namespace tolvy
