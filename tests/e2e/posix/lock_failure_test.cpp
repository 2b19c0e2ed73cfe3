// A lock that fails while another holds it: each call on the lock file refused in turn (a
// system call failed by the tracer), the holder another machine's run, which meets this run
// on the lock file alone. Nothing but a file system that cannot lock at all lets the run go
// on without the lock.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/binary_run.h"
#include "tests/support/drop_files.h"
#include "tests/support/lock_holder.h"
#include "tests/support/traced_run.h"

namespace tolvy::testing {
namespace {

constexpr const char* kNoStrace =
    "strace is missing or may not trace here (scripts/install-deps installs it); this test "
    "needs it to refuse the lock's system calls";

constexpr const char* kLedger = "Ann Lee  .5  2  20  40\r\n";

// One run with `calls` failing with `error` wherever they touch `name` in the board directory
// ("." for the directory itself): by that name, or by a descriptor of it. The tracer's log
// says which calls were refused.
RunResult runRefusing(const TempDirectory& board, const std::string& name, const std::string& calls,
                      const std::string& error, const std::string& log) {
  return runBinary("strace", board.path(),
                   {.arguments = {"-f", "-qq", "-o", log, "-P", name, "-P", board.pathOf(name),
                                  "-e", "trace=" + calls, "-e",
                                  "inject=" + calls + ":error=" + error, TOLVY_BINARY, "DOOR.SYS"},
                    .environment = tracedEnvironment(),
                    .timeout = std::chrono::seconds(60),
                    .askOutcome = true});
}

TEST(LockRefused, EndsTheRunBeforeAnythingIsTouchedWhileAnotherHoldsTheLock) {
  if (!straceWorks()) GTEST_SKIP() << kNoStrace;
  struct Case {
    const char* calls;
    const char* error;
    const char* failure;  // the outcome line
  } cases[] = {
      {"openat", "EIO", "error 57 Device I/O error in module TOLVY10  at address 0009:000B"},
      {"openat", "ENOMEM", "error 7 Out of memory in module TOLVY10  at address 0009:000B"},
      {"fstat,newfstatat", "EIO",
       "error 57 Device I/O error in module TOLVY10  at address 0009:000B"},
      {"fcntl", "EIO", "error 57 Device I/O error in module TOLVY10  at address 0009:000B"},
      {"fcntl", "ENOMEM", "error 7 Out of memory in module TOLVY10  at address 0009:000B"},
      {"fcntl", "EACCES",
       "error 75 Path/File access error in module TOLVY10  at address 0009:000B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.calls) + " " + c.error);
    const TempDirectory board;
    board.writeFile("tolvy.dat", kLedger);
    board.writeFile("DOOR.SYS", dropFileBytes(52, "Bob Roe", "20", "20"));
    const LockHolder other(LockKind::openFileDescription, board.pathOf("tolvy.lck"));
    ASSERT_TRUE(other.holding());
    const TempDirectory log;
    const RunResult run = runRefusing(board, "tolvy.lck", c.calls, c.error, log.pathOf("calls"));
    EXPECT_EQ(run.outcome, std::string(c.failure) + "\n");
    EXPECT_TRUE(other.holding());
    EXPECT_EQ(board.readFile("tolvy.dat"), kLedger);
    EXPECT_FALSE(board.exists("tolvy.tmp"));
  }
}

TEST(LockRefused, GoesOnWithoutTheLockOnlyWhereTheFileSystemCannotLock) {
  if (!straceWorks()) GTEST_SKIP() << kNoStrace;
  struct Case {
    const char* what;
    const char* name;  // in the board directory; "." for the directory itself
    const char* calls;
    const char* error;
    const char* outcome;
  } cases[] = {
      {"no record locks", "tolvy.lck", "fcntl", "ENOLCK", "report 1 1 ledger=replaced lock=none\n"},
      {"a directory that will not be flocked: the record lock alone", ".", "flock", "EBADF",
       "report 1 1 ledger=replaced\n"},
      {"flock without locks: the record lock alone", ".", "flock", "ENOLCK",
       "report 1 1 ledger=replaced\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TempDirectory board;
    board.writeFile("tolvy.dat", kLedger);
    board.writeFile("DOOR.SYS", dropFileBytes(52, "Bob Roe", "20", "20"));
    const TempDirectory log;
    const RunResult run = runRefusing(board, c.name, c.calls, c.error, log.pathOf("calls"));
    EXPECT_NE(log.readFile("calls").value_or("").find("(INJECTED)"), std::string::npos);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.outcome, c.outcome);
    EXPECT_EQ(board.readFile("tolvy.dat"), std::string(kLedger) + "Bob Roe  1  1  20  20\r\n");
  }
}

}  // namespace
}  // namespace tolvy::testing
