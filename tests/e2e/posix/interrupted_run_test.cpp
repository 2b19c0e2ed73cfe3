// Runs ended from outside: killed at each of their system calls in turn, or sent a signal
// that ends a program inside the swap. Whatever point a run is ended at, the next run leaves
// exactly the ledger that one uninterrupted run leaves.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iostream>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "tests/support/binary_run.h"
#include "tests/support/drop_files.h"
#include "tests/support/traced_run.h"

namespace tolvy::testing {
namespace {

std::vector<std::string> plainEnvironment() {
  return currentEnvironmentWithout({"COMSPEC", "NO87"});
}

RunResult runStrace(const std::string& directory, std::vector<std::string> straceArguments,
                    bool askOutcome = false) {
  straceArguments.insert(straceArguments.begin(), {"-f", "-qq"});
  straceArguments.insert(straceArguments.end(), {TOLVY_BINARY, "DOOR.SYS"});
  return runBinary("strace", directory,
                   {.arguments = std::move(straceArguments),
                    .environment = tracedEnvironment(),
                    .askOutcome = askOutcome});
}

constexpr const char* kNoStrace =
    "strace is missing or may not trace here (scripts/install-deps installs it); this test "
    "needs it to end a run at a chosen system call";

// A board of 50 users, and a caller who is one of them or new.
struct Board {
  std::string what;
  std::string ledger;
  std::string dropFile;
  std::string expected;  // the ledger after one uninterrupted run

  void setUp(const TempDirectory& directory) const {
    directory.writeFile("tolvy.dat", ledger);
    directory.writeFile("DOOR.SYS", dropFile);
  }
};

std::vector<Board> boards() {
  std::string ledger;
  std::string expectedForUser25;
  for (int user = 1; user <= 50; ++user) {
    const std::string name = "User " + std::to_string(user);
    ledger += name + "  1  1  5  5\r\n";
    expectedForUser25 += user == 25 ? name + "  .5  2  10  20\r\n" : name + "  1  1  5  5\r\n";
  }
  return {
      {"an existing caller", ledger, dropFileBytes(52, "User 25", "20", "10"), expectedForUser25},
      {"a new caller", ledger, dropFileBytes(52, "Newcomer", "20", "10"),
       ledger + "Newcomer  .5  2  10  20\r\n"},
  };
}

// How many times the run makes each system call.
std::map<std::string, int> systemCallsOfOneRun(const Board& board) {
  const TempDirectory directory;
  const TempDirectory log;
  board.setUp(directory);
  runStrace(directory.path(), {"-o", log.pathOf("calls")});
  std::map<std::string, int> counts;
  const std::string calls = log.readFile("calls").value_or("");
  for (std::size_t at = 0, end; at < calls.size(); at = end + 1) {
    end = std::min(calls.find('\n', at), calls.size());
    std::string_view line = std::string_view(calls).substr(at, end - at);
    line.remove_prefix(std::min(line.find_first_not_of("0123456789 "), line.size()));
    const std::size_t nameEnd = line.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_");
    if (nameEnd == 0 || nameEnd == std::string_view::npos || line[nameEnd] != '(') continue;
    ++counts[std::string(line.substr(0, nameEnd))];
  }
  return counts;
}

struct Sweep {
  int points = 0;
  int killed = 0;                  // runs that the injected SIGKILL ended
  int leftWithoutLedger = 0;       // killed between the swap's two commands
  std::vector<std::string> wrong;  // points after which the next run left another ledger
};

// Kills one run at each system call it makes, in turn, each in a board of its own, then
// runs once more.
Sweep killAtEverySystemCall(const Board& board) {
  std::vector<std::pair<std::string, int>> points;
  for (const auto& [call, count] : systemCallsOfOneRun(board)) {
    for (int n = 1; n <= count; ++n) points.emplace_back(call, n);
  }
  Sweep sweep;
  sweep.points = static_cast<int>(points.size());
  std::atomic<std::size_t> next{0};
  std::mutex results;
  const auto work = [&] {
    for (std::size_t i; (i = next++) < points.size();) {
      const auto& [call, n] = points[i];
      const TempDirectory directory;
      board.setUp(directory);
      const RunResult killed = runStrace(
          directory.path(), {"-o", "/dev/null", "-e", "trace=" + call, "-e",
                             "inject=" + call + ":signal=SIGKILL:when=" + std::to_string(n)});
      const bool noLedger = !directory.exists("tolvy.dat");
      runBinary(TOLVY_BINARY, directory.path(),
                {.arguments = {"DOOR.SYS"}, .environment = plainEnvironment()});
      const bool right =
          directory.readFile("tolvy.dat") == board.expected &&
          directory.names() == std::vector<std::string>{"DOOR.SYS", "tolvy.dat", "tolvy.lck"};
      const std::lock_guard<std::mutex> hold(results);
      sweep.killed += killed.signal == SIGKILL ? 1 : 0;
      sweep.leftWithoutLedger += noLedger ? 1 : 0;
      if (!right) sweep.wrong.push_back(call + " " + std::to_string(n));
    }
  };
  std::vector<std::thread> workers;
  const unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  for (unsigned w = 0; w < count; ++w) workers.emplace_back(work);
  for (std::thread& worker : workers) worker.join();
  return sweep;
}

TEST(InterruptedRun, KilledAtAnySystemCallTheNextRunLeavesTheLedgerOfAnUninterruptedOne) {
  if (!straceWorks()) GTEST_SKIP() << kNoStrace;
  for (const Board& board : boards()) {
    SCOPED_TRACE(board.what);
    const TempDirectory uninterrupted;
    board.setUp(uninterrupted);
    runBinary(TOLVY_BINARY, uninterrupted.path(),
              {.arguments = {"DOOR.SYS"}, .environment = plainEnvironment()});
    ASSERT_EQ(uninterrupted.readFile("tolvy.dat"), board.expected);

    const Sweep sweep = killAtEverySystemCall(board);
    std::cout << board.what << ": " << sweep.points << " kill points, " << sweep.killed
              << " runs killed, " << sweep.leftWithoutLedger << " inside the swap, "
              << sweep.wrong.size() << " followed by a wrong ledger\n";
    EXPECT_GT(sweep.killed, sweep.points / 2);
    EXPECT_GT(sweep.leftWithoutLedger, 0);  // the swap itself was hit
    EXPECT_EQ(sweep.wrong, std::vector<std::string>{});
  }
}

TEST(InterruptedRun, ASignalThatEndsProgramsTakesEffectOnlyAfterTheSwap) {
  if (!straceWorks()) GTEST_SKIP() << kNoStrace;
  const Board board = boards().front();
  for (const char* call : {"?unlink,?unlinkat", "?rename,?renameat,?renameat2"}) {
    for (const int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGUSR1, SIGALRM}) {
      SCOPED_TRACE(std::string(call) + " " + ::sigabbrev_np(signal));
      const TempDirectory directory;
      board.setUp(directory);
      const RunResult result = runStrace(
          directory.path(), {"-o", "/dev/null", "-e", std::string("trace=") + call, "-e",
                             std::string("inject=") + call + ":signal=" + ::sigabbrev_np(signal)});
      EXPECT_EQ(directory.readFile("tolvy.dat"), board.expected);
      EXPECT_FALSE(directory.exists("tolvy.tmp"));
      // Ctrl-C is ignored for the whole run; the others end it once the swap is done.
      EXPECT_EQ(result.signal, signal == SIGINT ? 0 : signal);
      EXPECT_EQ(result.exitCode, signal == SIGINT ? 0 : -1);
      EXPECT_EQ(afterBanner(result.standardOutput), " .5            2 \r\n");
    }
  }
}

// The launcher's descriptor for the outcome is given, as tolvy-door gives it: the line is
// there although the held signal ends the run right after the swap.
TEST(InterruptedRun, ASignalHeldThroughTheSwapLeavesTheOutcomeBeforeItEndsTheRun) {
  if (!straceWorks()) GTEST_SKIP() << kNoStrace;
  const Board board = boards().front();
  for (const char* call : {"?unlink,?unlinkat", "?rename,?renameat,?renameat2"}) {
    for (const int signal : {SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(call) + " " + ::sigabbrev_np(signal));
      const TempDirectory directory;
      board.setUp(directory);
      const RunResult result =
          runStrace(directory.path(),
                    {"-o", "/dev/null", "-e", std::string("trace=") + call, "-e",
                     std::string("inject=") + call + ":signal=" + ::sigabbrev_np(signal)},
                    true);
      EXPECT_EQ(result.signal, signal);
      EXPECT_EQ(result.outcome, "report .5 2 ledger=replaced\n");
      EXPECT_EQ(directory.readFile("tolvy.dat"), board.expected);
    }
  }
}

}  // namespace
}  // namespace tolvy::testing
