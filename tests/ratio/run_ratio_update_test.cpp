/*
 * Runs the whole program on a fake host and checks the text it shows for many drop files. A good
 * drop file gives one line with messages per call and calls per message. A failure gives a report
 * whose address tells the stage: segment 4 for opening the drop file, 5 for reading the counts, 6
 * for the divisions. The fixture supplies an empty ledger, so that runs with good figures can
 * finish.
 */
#include <gtest/gtest.h>

#include "ratio/run_sequence.h"
#include "runtime/run_frame.h"
#include "tests/support/drop_files.h"
#include "tests/support/fake_host.h"

namespace tolvy::ratio {
namespace {

using testing::dropFileBytes;

std::string report(std::string_view message, std::string_view place) {
  return "\r\n" + std::string(message) + " in module TOLVY10  at address " + std::string(place) +
         "\r\n";
}

// A whole run on the fake host, standard output redirected, in C:\BBS with an empty ledger.
class RunRatioUpdate : public ::testing::Test {
 protected:
  RunRatioUpdate() {
    fake.files.currentDirectoryPath = "BBS";
    fake.files.files["C:\\BBS\\TOLVY.DAT"] = "";
    fake.terminal.outputIsConsole = false;
  }
  // The exit code must be 0 even when the run ends in a reported error, so a failure is visible
  // only in the text returned.
  std::string run(std::string_view tail) {
    EXPECT_EQ(runInFrame(fake.host(), [&](RunState& r) { runRatioUpdate(r, tail); }), 0);
    return testing::afterBanner(fake.terminal.standardOutput);
  }
  std::string runOn(const std::string& dropFile) {
    fake.files.files["C:\\BBS\\DOOR.SYS"] = dropFile;
    return run("door.sys");
  }
  testing::FakeHost fake;
};

// For 20 calls and 10 messages the line shows 10/20 = .5 and 20/10 = 2. The second ratio is
// computed first, so zero messages fail at 0006:0001 and zero calls at 0006:0002; 0/0 is an
// Overflow, not a Division by zero. A missing line counts as 0: 51 lines lack just the messages
// and give 20/0. In the 14-column case the first number fills its print zone, so the second starts
// at column 29.
TEST_F(RunRatioUpdate, ShowsTheReportLineOrTheFailureForEachDropFile) {
  struct Case {
    const char* what;
    std::string dropFile;
    std::string shown;
  } cases[] = {
      {"52 lines", dropFileBytes(52, "Ann Lee", "20", "10"), " .5            2 \r\n"},
      {"200 lines", dropFileBytes(200, "Ann Lee", "20", "10"), " .5            2 \r\n"},
      {"equal counts", dropFileBytes(52, "Ann", "20", "20"), " 1             1 \r\n"},
      {"10 calls, 30 messages", dropFileBytes(52, "Ann", "10", "30"),
       " 3             .3333333 \r\n"},
      {"a form of 14 columns", dropFileBytes(52, "Ann", "2060", "10"),
       " 4.854369E-03                206 \r\n"},
      {"leading zeros", dropFileBytes(52, "Ann", "0037", "37"), " 1             1 \r\n"},
      {"blanks inside", dropFileBytes(52, "Ann", "1 2 3", "123"), " 1             1 \r\n"},
      {"hexadecimal", dropFileBytes(52, "Ann", "&H1F", "31"), " 1             1 \r\n"},
      {"integer mark", dropFileBytes(52, "Ann", "12%", "12"), " 1             1 \r\n"},
      {"negative count", dropFileBytes(52, "Ann", "-10", "5"), "-.5           -2 \r\n"},
      {"integer mark out of range", dropFileBytes(52, "Ann", "40000%", "10"),
       report("Type mismatch", "0005:0001")},
      {"too large for single precision", dropFileBytes(52, "Ann", "1E39", "10"),
       report("Overflow", "0005:0002")},
      {"too large messages", dropFileBytes(52, "Ann", "10", "-1E39"),
       report("Overflow", "0005:0004")},
      {"too large for double precision", dropFileBytes(52, "Ann", "1E309", "10"),
       report("Overflow", "0005:0001")},
      {"zero messages", dropFileBytes(52, "Ann", "10", "0"),
       report("Division by zero", "0006:0001")},
      {"zero calls", dropFileBytes(52, "Ann", "0", "10"), report("Division by zero", "0006:0002")},
      {"both zero", dropFileBytes(52, "Ann", "0", "0"), report("Overflow", "0006:0001")},
      {"empty", "", report("Overflow", "0006:0001")},
      {"9 lines", dropFileBytes(9, "Ann", "20", "10"), report("Overflow", "0006:0001")},
      {"15 lines", dropFileBytes(15, "Ann", "20", "10"), report("Overflow", "0006:0001")},
      {"51 lines", dropFileBytes(51, "Ann", "20", "10"), report("Division by zero", "0006:0001")},
      {"line feeds alone", dropFileBytes(52, "Ann", "20", "10", "\n"),
       report("Overflow", "0006:0001")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake.terminal.standardOutput.clear();
    EXPECT_EQ(runOn(c.dropFile), c.shown);
  }
}

// A missing file and a missing directory are told apart, and both end the run before the ledger is
// touched.
TEST_F(RunRatioUpdate, ReportsADropFileThatCannotBeOpened) {
  EXPECT_EQ(run(""), report("File not found", "0004:0001"));
  fake.terminal.standardOutput.clear();
  EXPECT_EQ(run("c:\\nowhere\\door.sys"), report("Path not found", "0004:0001"));
  EXPECT_EQ(fake.files.fileBytes("C:\\BBS\\TOLVY.DAT"), "");
  EXPECT_FALSE(fake.files.fileBytes("C:\\BBS\\TOLVY.TMP"));
}

// The second drop file holds other counts, so the ratios shown reveal which of the two was read.
TEST_F(RunRatioUpdate, FindsTheDropFileByTheDefaultName) {
  fake.files.files["C:\\BBS\\DOOR.SYS"] = dropFileBytes(52, "Ann", "20", "20");
  fake.files.files["C:\\NODE1\\DOOR.SYS"] = dropFileBytes(52, "Ann", "10", "30");
  EXPECT_EQ(run(""), " 1             1 \r\n");
}

// Forward slashes, lower case and the leading blank of the tail must all lead to the stored
// upper-case path.
TEST_F(RunRatioUpdate, FindsTheDropFileByAPathInAnyCase) {
  fake.files.files["C:\\BBS\\DOOR.SYS"] = dropFileBytes(52, "Ann", "20", "20");
  fake.files.files["C:\\NODE1\\DOOR.SYS"] = dropFileBytes(52, "Ann", "10", "30");
  EXPECT_EQ(run(" /node1/door.sys"), " 3             .3333333 \r\n");
}

}  // namespace
}  // namespace tolvy::ratio
