/*
 * Runs the real door and tolvy-ledger programs as separate processes in a temporary directory. The
 * first test starts them from threads at once, with a reader polling the bulletin, and judges the
 * ledger only after the threads are joined. The other two use single runs to check what depends on
 * the platform: the file mode after a removal, and the status and effect of a program run under
 * the lock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/binary_run.h"
#include "tests/support/drop_files.h"

namespace tolvy::testing {
namespace {

// COMSPEC is left out because the door hands its swap commands to the interpreter it names;
// without it the built-in one does the swap.
std::vector<std::string> plainEnvironment() {
  return currentEnvironmentWithout({"COMSPEC", "NO87"});
}

RunResult runLedger(const TempDirectory& board, std::vector<std::string> arguments) {
  // The directory option goes in front, before the command word.
  arguments.insert(arguments.begin(), {"--dir", board.path()});
  return runBinary(TOLVY_LEDGER_BINARY, board.path(),
                   {.arguments = std::move(arguments),
                    .environment = plainEnvironment(),
                    .timeout = std::chrono::seconds(60)});
}

// Calls on many nodes at once, beside bulletins written and a user removed: every call is
// saved, the removed user stays gone, and a reader of the bulletin only ever finds it whole.
TEST(LedgerAtOnce, CallsBulletinsAndARemovalLoseNothing) {
  constexpr int kCalls = 24;
  constexpr int kBulletins = 6;
  const TempDirectory board;
  board.writeFile("tolvy.dat", "Gone  1  1  5  5\r\nKept  .5  2  1  2\r\n");
  for (int i = 0; i < kCalls; ++i) {
    // Calls are 4 for each caller and messages run from 1 to 24. With separate drop files, the
    // ledger is what the runs contend for.
    board.writeFile("D" + std::to_string(i) + ".SYS",
                    dropFileBytes(52, "Caller " + std::to_string(i), "4", std::to_string(i + 1)));
  }
  const std::string bulletin = board.pathOf("top.txt");
  // Written before the reader starts, so that from then on a missing bulletin counts as partial
  // too.
  runLedger(board, {"bulletin", bulletin});

  std::atomic<bool> writing{true};
  std::atomic<int> partial{0};
  std::atomic<int> reads{0};
  std::thread reader([&] {
    while (writing) {
      const std::optional<std::string> bytes = board.readFile("top.txt");
      ++reads;
      if (!bytes || bytes->rfind("  Top posters", 0) != 0 || !bytes->ends_with("\r\n")) ++partial;
    }
  });
  std::vector<std::thread> runs;
  // Sized before the threads start: each thread fills its own element, so the results need no lock
  // and nothing moves under them.
  std::vector<RunResult> calls(kCalls);
  std::vector<RunResult> bulletins(kBulletins);
  RunResult removed;
  runs.reserve(kCalls + kBulletins + 1);
  for (int i = 0; i < kCalls; ++i) {
    // The index is captured by value, as the loop goes on changing i while the thread runs.
    runs.emplace_back([&, i] {
      calls[static_cast<std::size_t>(i)] =
          runBinary(TOLVY_BINARY, board.path(),
                    {.arguments = {"D" + std::to_string(i) + ".SYS"},
                     .environment = plainEnvironment(),
                     .timeout = std::chrono::seconds(60)});
    });
  }
  for (int i = 0; i < kBulletins; ++i) {
    runs.emplace_back([&, i] {
      bulletins[static_cast<std::size_t>(i)] = runLedger(board, {"bulletin", bulletin});
    });
  }
  runs.emplace_back([&] { removed = runLedger(board, {"remove", "gone"}); });
  for (std::thread& run : runs) run.join();
  // Cleared only after the runs are joined, so the reader polls until the last of them is done;
  // joining it next makes partial and reads final.
  writing = false;
  reader.join();

  EXPECT_EQ(removed.exitCode, 0) << removed.standardError;
  for (const RunResult& run : bulletins) EXPECT_EQ(run.exitCode, 0) << run.standardError;
  for (const RunResult& run : calls) EXPECT_EQ(run.exitCode, 0);
  const std::string ledger = board.readFile("tolvy.dat").value_or("");
  for (int i = 0; i < kCalls; ++i) {
    // The blank after the number keeps "Caller 1" from being found in "Caller 10".
    EXPECT_NE(ledger.find("Caller " + std::to_string(i) + " "), std::string::npos)
        << "call " << i << " lost:\n"
        << ledger;
  }
  EXPECT_EQ(ledger.find("Gone"), std::string::npos) << ledger;
  EXPECT_NE(ledger.find("Kept  .5  2  1  2\r\n"), std::string::npos) << ledger;
  EXPECT_EQ(partial.load(), 0) << "of " << reads.load() << " reads";
  const RunResult check = runLedger(board, {"check"});
  EXPECT_EQ(check.exitCode, 0) << check.standardOutput;
  // Of the two first lines Gone has left, so Kept and the 24 callers make 25.
  EXPECT_EQ(check.standardOutput, "tolvy.dat: " + std::to_string(kCalls + 1) + " lines, sound\n");
}

TEST(LedgerAtOnce, KeepsTheLedgersModeThroughARemoval) {
  const TempDirectory board;
  board.writeFile("tolvy.dat", "Gone  1  1  5  5\r\nKept  .5  2  1  2\r\n");
  const std::string path = board.pathOf("tolvy.dat");
  // A removal swaps in a new file, which would get a default mode if the old one were not carried
  // over.
  std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_read);
  const RunResult removed = runLedger(board, {"remove", "GONE"});
  EXPECT_EQ(removed.exitCode, 0) << removed.standardError;
  EXPECT_EQ(removed.standardOutput, "removed 1 line of GONE\n");
  EXPECT_EQ(board.readFile("tolvy.dat"), "Kept  .5  2  1  2\r\n");
  EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::owner_write |
                                                             std::filesystem::perms::group_read);
  std::vector<std::string> names = board.names();
  std::erase(names, "tolvy.lck");  // the door's lock file, where its lock is one
  EXPECT_EQ(names, std::vector<std::string>{"tolvy.dat"});
}

TEST(LedgerAtOnce, LockRunsTheCommandWhileTheDoorWaits) {
  const TempDirectory board;
  board.writeFile("tolvy.dat", "Kept  .5  2  1  2\r\n");
  const RunResult status = runLedger(board, {"lock", "sh", "-c", "exit 7"});
  EXPECT_EQ(status.exitCode, 7);
  const RunResult missing = runLedger(board, {"lock", "no-such-program-anywhere"});
  EXPECT_EQ(missing.exitCode, 127);
  // A copy taken under the lock is the ledger whole.
  const RunResult copied = runLedger(board, {"lock", "cp", "tolvy.dat", "backup.dat"});
  EXPECT_EQ(copied.exitCode, 0);
  EXPECT_EQ(board.readFile("backup.dat"), board.readFile("tolvy.dat"));
}

}  // namespace
}  // namespace tolvy::testing
