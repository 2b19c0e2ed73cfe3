/*
 * Starts the built launcher as a child process against a scratch board and judges it by what it
 * leaves behind: exit status, both output streams, the ledger tolvy.dat, the log and leftover
 * copies of the drop file. A test writes a drop file, runs the launcher on its path and compares
 * the results. For such a run, status 0 means the report was saved, 1 that tolvy failed or the
 * ledger was not replaced, and 2 that the launcher itself gave up. Where one board serves several
 * runs, its ledger and log carry over from run to run.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <future>

#include "tests/launcher/posix/door_board.h"
#include "tests/support/drop_files.h"

namespace tolvy::testing {
namespace {

// Compared byte for byte on the screen and in the log, so the two blanks before "at" count.
constexpr std::string_view kDivisionByZero =
    "Division by zero in module TOLVY10  at address 0006:0001";

// Builds the log line as it reads once the time is taken off. The outcome comes ready formatted
// because its key differs, report= or failure=, while the other values are put between quotes
// without any escaping.
std::string quotedLog(std::string_view dropFile, std::string_view user, std::string_view calls,
                      std::string_view messages, std::string_view outcome) {
  return "drop=\"" + std::string(dropFile) + "\" user=\"" + std::string(user) + "\" calls=\"" +
         std::string(calls) + "\" messages=\"" + std::string(messages) + "\" " +
         std::string(outcome);
}

// The board files of tests/fixtures/doorsys/, as written and as a board writing LF alone
// would have written them: the launcher's copy makes no difference between the two.
TEST(DoorRun, RunsTheRealBoardsDropFilesWhateverTheirLineEnds) {
  // The fixture ends in a one-digit message count and CR LF, so the digit sits three bytes from
  // the end. Changing that 0 to 5 turns the division by zero into a report: 5 / 1234 =
  // 4.051864E-03 and 1234 / 5 = 246.8.
  std::string cp437WithMessages = fixture("crlf-52-cp437-name.sys");
  cp437WithMessages.replace(cp437WithMessages.size() - 3, 1, "5");
  struct Case {
    std::string what;
    std::string dropFile;
    // Bytes above 0x7F in a name must reach the ledger and the log unchanged, as the cases with
    // \x82 and \x81 check.
    std::string user, calls, messages;
    int exitCode;
    std::string screen;  // after the banner
    std::string outcome;
    // Empty when tolvy fails: a division by zero must add no record.
    std::string ledger;
  } cases[] = {
      {"crlf-52.sys", fixture("crlf-52.sys"), "CORPORAL CLEGG", "2060", "10", 0,
       " 4.854369E-03                206 \r\n", "report=\"4.854369E-03 206\"",
       "CORPORAL CLEGG  4.854369E-03  206  10  2060\r\n"},
      {"crlf-52-no-messages.sys", fixture("crlf-52-no-messages.sys"), "Jane Q Caller", "42", "0", 1,
       "\r\n" + std::string(kDivisionByZero) + "\r\n",
       "failure=\"" + std::string(kDivisionByZero) + "\"", ""},
      {"crlf-52-cp437-name.sys", fixture("crlf-52-cp437-name.sys"), "Jos\x82 M\x81ller", "1234",
       "0", 1, "\r\n" + std::string(kDivisionByZero) + "\r\n",
       "failure=\"" + std::string(kDivisionByZero) + "\"", ""},
      {"crlf-52-cp437-name.sys with 5 messages", cp437WithMessages, "Jos\x82 M\x81ller", "1234",
       "5", 0, " 4.051864E-03                246.8 \r\n", "report=\"4.051864E-03 246.8\"",
       "Jos\x82 M\x81ller  4.051864E-03  246.8  5  1234\r\n"},
      {"mixed-line-ends.sys", fixture("mixed-line-ends.sys"), "BEAN ZILLA", "2630", "0", 1,
       "\r\n" + std::string(kDivisionByZero) + "\r\n",
       "failure=\"" + std::string(kDivisionByZero) + "\"", ""},
  };
  for (const Case& c : cases) {
    for (const bool lineFeedsAlone : {false, true}) {
      SCOPED_TRACE(c.what + (lineFeedsAlone ? " with LF alone" : " as written"));
      // A fresh board for each pass, so the ledger holds this run's record alone and the log
      // exactly one line.
      DoorBoard board;
      board.writeDropFile("node1/DOOR.SYS",
                          lineFeedsAlone ? withLineFeedsAlone(c.dropFile) : c.dropFile);
      const RunResult result = board.run({board.pathOf("node1/DOOR.SYS")});
      EXPECT_EQ(result.exitCode, c.exitCode);
      EXPECT_EQ(afterBanner(result.standardOutput), c.screen);
      EXPECT_EQ(result.standardError, "");
      EXPECT_EQ(board.ledger().readFile("tolvy.dat"), c.ledger);
      ASSERT_EQ(board.logLines().size(), 1u);
      // The log has to name the drop file by the path given on the command line, not by that of
      // the launcher's copy.
      EXPECT_EQ(withoutTime(board.logLines()[0]),
                quotedLog(board.pathOf("node1/DOOR.SYS"), c.user, c.calls, c.messages, c.outcome));
      EXPECT_EQ(board.copiesLeft(), std::vector<std::string>{});
    }
  }
}

// What tolvy's name rules could never reach: a long path, node directories whose DOS short
// forms are equal, a name in another letter case, a blank, a relative path.
TEST(DoorRun, FindsTheDropFileAtAnyPathAndTakesNoNodeForAnother) {
  DoorBoard board;
  std::string deep;  // directories of 30 characters, then one that makes up the rest
  // Pads the directory so that the whole path is exactly 200 characters. If the board's own
  // DOOR.SYS path has 50, room is 150: four directories take 4 * 31 = 124 and leave 26, which is
  // 25 letters and the slash before DOOR.SYS. The subtraction is unsigned, so the board's path
  // must be shorter than 200.
  std::size_t room = 200 - board.pathOf("DOOR.SYS").size();
  // Stopping at 40 or less leaves at least 10 when the loop has run, so the last directory name is
  // never empty.
  for (; room > 40; room -= 31) deep += std::string(30, 'd') + "/";
  deep += std::string(room - 1, 'e');
  ASSERT_EQ(board.pathOf(deep + "/DOOR.SYS").size(), 200u);
  struct Case {
    // The name on disk, which may differ from the one given to the launcher: node12 has door.sys
    // but is asked for DOOR.SYS.
    std::string written;
    std::string given;
    std::string user;
  } cases[] = {
      {deep + "/DOOR.SYS", board.pathOf(deep + "/DOOR.SYS"), "Deep Caller"},
      {"dropfiles-node1/DOOR.SYS", board.pathOf("dropfiles-node1/DOOR.SYS"), "Node One"},
      {"dropfiles-node2/DOOR.SYS", board.pathOf("dropfiles-node2/DOOR.SYS"), "Node Two"},
      {"node12/door.sys", board.pathOf("node12/DOOR.SYS"), "Lower Case"},
      {"with blank/DOOR.SYS", board.pathOf("with blank/DOOR.SYS"), "With Blank"},
      {"node3/DOOR.SYS", "node3/DOOR.SYS", "Relative Path"},
  };
  // Grows by one record per case, because the board is shared and the ledger must keep the earlier
  // callers in order.
  std::string ledger;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.given);
    // Calls and messages get the same number, so both ratios are 1, and the number differs from
    // case to case: 10, 20, up to 60. A run that took another node's file would show in the name
    // and in the counts.
    const std::string calls = std::to_string(10 * (i + 1));
    // Earlier drop files stay in place, so dropfiles-node1 is still there to be mistaken when
    // dropfiles-node2 is run.
    board.writeDropFile(c.written, dropFileBytes(52, c.user, calls, calls, "\n"));
    const RunResult result = board.run({c.given});
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    ledger.append(c.user)
        .append("  1  1  ")
        .append(calls)
        .append("  ")
        .append(calls)
        .append("\r\n");
    EXPECT_EQ(board.ledger().readFile("tolvy.dat"), ledger);
  }
  EXPECT_EQ(board.copiesLeft(), std::vector<std::string>{});
}

// An interpreter of the test's own: it logs what it is given and carries out the swap.
constexpr std::string_view kInterpreter =
    "#!/bin/sh\n"
    "printf '%s|%s\\n' \"$1\" \"$2\" >> interpreter.log\n"
    "case \"$2\" in\n"
    "  'del tolvy.dat') rm tolvy.dat; touch deleted; sleep \"${SWAP_PAUSE:-0}\" ;;\n"
    "  'ren tolvy.tmp tolvy.dat') mv tolvy.tmp tolvy.dat ;;\n"
    "esac\n";

// With no --comspec the inherited COMSPEC must not reach tolvy. The ledger check is the telling
// one there: /bin/sh writes no interpreter.log in any case, but handed "/C" as its first argument
// it would not carry out the swap.
TEST(DoorRun, RemovesAnInheritedComspecUnlessOneIsGiven) {
  for (const bool given : {false, true}) {
    SCOPED_TRACE(given ? "--comspec given" : "COMSPEC inherited");
    DoorBoard board;
    // The script goes into the ledger directory because "./shell.sh" and the relative names inside
    // it are resolved from there.
    board.ledger().writeFile("shell.sh", kInterpreter);
    ASSERT_EQ(::chmod(board.ledger().pathOf("shell.sh").c_str(), 0755), 0);
    board.writeDropFile("node1/DOOR.SYS", dropFileBytes(52, "Ann", "20", "10", "\n"));
    std::vector<std::string> arguments{board.pathOf("node1/DOOR.SYS")};
    if (given) arguments.insert(arguments.begin(), {"--comspec", "./shell.sh"});
    const RunResult result = board.run(arguments, {"COMSPEC=/bin/sh"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(board.ledger().readFile("tolvy.dat"), "Ann  .5  2  10  20\r\n");
    // The script appends, so the file also proves the order: the old ledger is deleted before
    // tolvy.tmp takes its name. No value means that the file was never created.
    EXPECT_EQ(board.ledger().readFile("interpreter.log"),
              given ? std::optional<std::string>("/C|del tolvy.dat\n/C|ren tolvy.tmp tolvy.dat\n")
                    : std::nullopt);
  }
}

// Interpreters that leave a command undone, as a host refuses it: the report is on the
// screen, but the update did not reach the ledger, and the launcher must not call it saved.
TEST(DoorRun, ASwapLeftUndoneEndsWithExitStatusOne) {
  // In the first case neither command is carried out, yet the script ends with status 0 for the
  // del because its echo succeeds. In the second the del is done and only the ren is left out, so
  // the old ledger is gone.
  struct Case {
    std::string what;
    std::string interpreter;
    // No value stands for a missing tolvy.dat, which is not the same as an empty one.
    std::optional<std::string> ledger;
    std::string failure;
  } cases[] = {
      {"del refused", "#!/bin/sh\n[ \"$2\" = 'del tolvy.dat' ] && echo Access denied\n",
       "Bob  1  1  2  2\r\n",
       "the ledger was not replaced: tolvy.dat is as it was, the update is left in tolvy.tmp"},
      {"ren refused", "#!/bin/sh\n[ \"$2\" = 'del tolvy.dat' ] && rm tolvy.dat\n", std::nullopt,
       "the ledger was not replaced: there is no tolvy.dat, the update is left in tolvy.tmp for "
       "the next run"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DoorBoard board;
    board.ledger().writeFile("shell.sh", c.interpreter);
    ASSERT_EQ(::chmod(board.ledger().pathOf("shell.sh").c_str(), 0755), 0);
    board.ledger().writeFile("tolvy.dat", "Bob  1  1  2  2\r\n");
    board.writeDropFile("node1/DOOR.SYS", dropFileBytes(52, "Ann", "20", "10", "\n"));
    const RunResult result = board.run({"--comspec", "./shell.sh", board.pathOf("node1/DOOR.SYS")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(board.ledger().readFile("tolvy.dat"), c.ledger);
    // tolvy.tmp holds the complete new ledger, Bob's old record and Ann's new one, so nothing is
    // lost whichever command was refused.
    EXPECT_EQ(board.ledger().readFile("tolvy.tmp"), "Bob  1  1  2  2\r\nAnn  .5  2  10  20\r\n");
    ASSERT_EQ(board.logLines().size(), 1u);
    // Both fields are expected, report first: the caller did see the figures, even though they
    // were not saved.
    EXPECT_TRUE(board.logLines()[0].ends_with(" report=\".5 2\" failure=\"" + c.failure + "\""))
        << board.logLines()[0];
  }
}

TEST(DoorRun, ItsOwnErrorsExitWithTwoNameThePathAndRunNoTolvy) {
  DoorBoard board;
  // A drop file that would run well, so a case using it can fail only through its other arguments.
  board.writeDropFile("node1/DOOR.SYS", dropFileBytes(52, "Ann", "20", "10"));
  board.ledger().writeFile("plain-file", "");
  const std::string dropFile = board.pathOf("node1/DOOR.SYS");
  struct Case {
    std::string what;
    // A case's --dir comes after the board's own, and the message must name the later one: the
    // last --dir counts.
    std::vector<std::string> arguments;  // after --dir and --log of the board
    std::string message;                 // on standard error and in the log
    // False for mistakes in the arguments themselves, which go to standard error alone; a path
    // that cannot be used is logged as well.
    bool logged;
  } cases[] = {
      {"a missing drop file",
       {board.pathOf("node2/DOOR.SYS")},
       "cannot read the drop file " + board.pathOf("node2/DOOR.SYS") +
           ": No such file or directory",
       true},
      {"a directory as the drop file",
       {board.pathOf("node1")},
       "cannot read the drop file " + board.pathOf("node1") + ": Is a directory",
       true},
      {"a missing ledger directory",
       {"--dir", board.pathOf("nowhere"), dropFile},
       "cannot use the ledger directory " + board.pathOf("nowhere") + ": No such file or directory",
       true},
      {"a file as the ledger directory",
       {"--dir", board.ledger().pathOf("plain-file"), dropFile},
       "cannot use the ledger directory " + board.ledger().pathOf("plain-file") +
           ": Not a directory",
       true},
      {"no drop file", {}, "no drop file given; see tolvy-door --help", false},
      {"two drop files",
       {dropFile, dropFile},
       "more than one drop file: " + dropFile + " and " + dropFile + "; see tolvy-door --help",
       false},
      {"an unknown option",
       {"--nowait", dropFile},
       "unknown option --nowait; see tolvy-door --help",
       false},
      {"an option without its value",
       {dropFile, "--dir"},
       "--dir needs a value; see tolvy-door --help",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Counted before the run because the cases share one log; the run may add one line or none.
    const std::size_t logged = board.logLines().size();
    const RunResult result = board.run(c.arguments);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.standardOutput, "");  // no banner: tolvy did not run
    EXPECT_EQ(result.standardError, "tolvy-door: " + c.message + "\n");
    EXPECT_EQ(board.ledger().readFile("tolvy.dat"), "");
    EXPECT_FALSE(board.ledger().exists("tolvy.tmp"));
    ASSERT_EQ(board.logLines().size(), logged + (c.logged ? 1 : 0));
    if (c.logged) {
      EXPECT_TRUE(board.logLines().back().ends_with(" error=\"" + c.message + "\""))
          << board.logLines().back();
    }
  }
  EXPECT_EQ(board.copiesLeft(), std::vector<std::string>{});
}

// Synchronet shows the launcher's standard error to the caller: whatever bytes an argument
// holds, a usage error is one short line of 7-bit text.
TEST(DoorRun, AUsageErrorIsOneLineFitForTheCallersScreen) {
  DoorBoard board;
  // Holds an escape character, more text than the message has room for, and a byte outside 7-bit
  // text.
  const std::string hostile = "a\x1b[2Jb" + std::string(300, 'x') + "\xff";
  const RunResult result = board.run({"--" + hostile});
  EXPECT_EQ(result.exitCode, 2);
  const std::string& error = result.standardError;
  ASSERT_TRUE(error.starts_with("tolvy-door: unknown option --a?[2Jb")) << error;
  // The hint must survive the shortening, so the cut has to fall inside the argument and not at
  // the end of the message.
  EXPECT_TRUE(error.ends_with("; see tolvy-door --help\n")) << error;
  EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1);
  // Allows 160 characters between the "tolvy-door: " prefix and the newline, 173 bytes in all.
  EXPECT_LE(error.size(), std::string("tolvy-door: \n").size() + 160);
  // Leaves out the final newline. The range test rejects 0xFF whether char is signed, where it is
  // -1, or unsigned, where it is 255.
  EXPECT_TRUE(
      std::all_of(error.begin(), error.end() - 1, [](char c) { return c >= 0x20 && c < 0x7F; }));
}

TEST(DoorRun, ALogItCannotWriteIsAWarningAndTheRunStillHappens) {
  DoorBoard board;
  board.writeDropFile("node1/DOOR.SYS", dropFileBytes(52, "Ann", "20", "10"));
  const std::string log = board.pathOf("no-such-directory/tolvy-door.log");
  // Started directly and not through the board's run, so that --log can name a file in a directory
  // that does not exist.
  const RunResult result = runBinary(
      TOLVY_DOOR_BINARY, board.pathOf(""),
      {.arguments = {"--dir", board.ledger().path(), "--log", log, board.pathOf("node1/DOOR.SYS")},
       .environment = board.environment()});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.standardError, "tolvy-door: warning: cannot open the log " + log +
                                      ": No such file or directory; the run goes on without it\n");
  EXPECT_EQ(board.ledger().readFile("tolvy.dat"), "Ann  .5  2  10  20\r\n");
}

TEST(DoorRun, RunsInTheCurrentDirectoryWithoutDirAndUnderTmpWithoutAUsableTmpdir) {
  DoorBoard board;
  board.writeDropFile("node1/DOOR.SYS", dropFileBytes(52, "Ann", "20", "10"));
  // Neither value will do as a DOS directory: the first has a 14-character name, the second is not
  // absolute. Both runs must succeed all the same.
  for (const std::string tmpdir : {"TMPDIR=/tmp/not-a-dos-name", "TMPDIR=relative"}) {
    const RunResult result = runBinary(
        TOLVY_DOOR_BINARY, board.ledger().path(),
        {.arguments = {board.pathOf("node1/DOOR.SYS")}, .environment = doorEnvironment({tmpdir})});
    EXPECT_EQ(result.exitCode, 0) << tmpdir << ": " << result.standardError;
  }
  // Two runs with the same caller and figures leave one record, not two.
  EXPECT_EQ(board.ledger().readFile("tolvy.dat"), "Ann  .5  2  10  20\r\n");
}

TEST(DoorRun, AnswersHelpAndVersionWithStatusZero) {
  // Needs no board and no drop file: both options are answered before anything else is asked for.
  const RunResult help = runBinary(TOLVY_DOOR_BINARY, "/", {.arguments = {"--help"}});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.standardOutput.starts_with("Usage: tolvy-door [OPTION]... DROPFILE\n"));
  const RunResult version = runBinary(TOLVY_DOOR_BINARY, "/", {.arguments = {"--version"}});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.standardOutput, "tolvy-door 1.0\n");
}

TEST(DoorRun, RunsTheTolvyOnPathWhenNoneIsBesideIt) {
  DoorBoard board;
  board.writeDropFile("node1/DOOR.SYS", dropFileBytes(52, "Ann", "20", "10"));
  TempDirectory alone;
  // Copied into a directory of its own, so that no tolvy lies beside the launcher and PATH has to
  // decide.
  std::filesystem::copy_file(TOLVY_DOOR_BINARY, alone.pathOf("tolvy-door"));
  const std::string tolvyDirectory = std::filesystem::path(TOLVY_BINARY).parent_path().string();
  struct Case {
    std::string path;
    int exitCode;
    std::string standardError;
  } cases[] = {
      {"PATH=" + alone.path() + ":" + tolvyDirectory, 0, ""},
      {"PATH=" + alone.path(), 2, "tolvy-door: cannot start tolvy: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = board.boardOptions();
    arguments.push_back(board.pathOf("node1/DOOR.SYS"));
    const RunResult result =
        runBinary(alone.pathOf("tolvy-door"), board.pathOf(""),
                  {.arguments = arguments, .environment = board.environment({c.path})});
    EXPECT_EQ(result.exitCode, c.exitCode) << c.path;
    EXPECT_EQ(result.standardError, c.standardError) << c.path;
  }
  EXPECT_EQ(board.ledger().readFile("tolvy.dat"), "Ann  .5  2  10  20\r\n");
}

// Twenty launchers share one ledger and one log. A lost update would show as a missing record, and
// a mixed-up write as a line that matches none of those expected.
TEST(DoorRunStress, TwentyNodesAtOnceInOneLedgerDirectoryLoseNoRecord) {
  DoorBoard board;
  std::vector<std::future<RunResult>> runs;
  for (int node = 1; node <= 20; ++node) {
    const std::string dropFile = "node" + std::to_string(node) + "/DOOR.SYS";
    board.writeDropFile(dropFile,
                        dropFileBytes(52, "User " + std::to_string(node), "20", "10", "\n"));
    // The async policy gives each run its own thread; the default one may put runs off until get()
    // and so make them take turns. The path is captured by value because it ends with the loop
    // pass, while the board is declared before the futures and outlives them.
    runs.push_back(std::async(std::launch::async,
                              [&board, dropFile] { return board.run({board.pathOf(dropFile)}); }));
  }
  for (auto& run : runs) EXPECT_EQ(run.get().exitCode, 0);
  std::vector<std::string> expected;
  std::vector<std::string> expectedLog;
  for (int node = 1; node <= 20; ++node) {
    const std::string user = "User " + std::to_string(node);
    // Keeps the CR but not the LF, as std::getline leaves the ledger's CR LF lines.
    expected.push_back(user + "  .5  2  10  20\r");
    expectedLog.push_back(quotedLog(board.pathOf("node" + std::to_string(node) + "/DOOR.SYS"), user,
                                    "20", "10", "report=\".5 2\""));
  }
  std::vector<std::string> ledger;
  std::istringstream in(board.ledger().readFile("tolvy.dat").value_or(""));
  for (std::string line; std::getline(in, line);) ledger.push_back(line);
  std::vector<std::string> log;
  for (const std::string& line : board.logLines()) log.push_back(withoutTime(line));
  // The order in which nodes finish is not fixed, so both sides are sorted. Plain string order
  // puts "User 10" before "User 2", which does no harm as it is the same on both.
  for (auto* lines : {&expected, &ledger, &expectedLog, &log})
    std::sort(lines->begin(), lines->end());
  EXPECT_EQ(ledger, expected);
  EXPECT_EQ(log, expectedLog);
  // The full list of names: tolvy.lck may stay, but a leftover tolvy.tmp would fail the test.
  EXPECT_EQ(board.ledger().names(),
            (std::vector<std::string>{"tolvy-door.log", "tolvy.dat", "tolvy.lck"}));
  EXPECT_EQ(board.copiesLeft(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tolvy::testing
