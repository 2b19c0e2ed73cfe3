// Nodes on several machines that share the board directory, each machine a mount of its own:
// two bindfs mounts of one directory that forward locks to it, with the kernel's caching of
// entries and attributes off, as a network file system with its lock manager is set up.

#include <gtest/gtest.h>
#include <unistd.h>

#include <future>
#include <string>
#include <vector>

#include "tests/support/binary_run.h"
#include "tests/support/drop_files.h"

namespace tolvy::testing {
namespace {

std::vector<std::string> plainEnvironment() {
  return currentEnvironmentWithout({"COMSPEC", "NO87"});
}

bool succeeds(const std::string& program, std::vector<std::string> arguments) {
  try {
    return runBinary(program, "/",
                     {.arguments = std::move(arguments), .environment = plainEnvironment()})
               .exitCode == 0;
  } catch (const std::exception&) {
    return false;
  }
}

// One board directory seen through two mounts, each standing for one machine; unmounted
// whatever the test's end.
class TwoMachines {
 public:
  TwoMachines() {
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
      why_ = "/dev/fuse is missing or may not be opened here";
      return;
    }
    for (const TempDirectory* machine : {&first, &second}) {
      if (!succeeds("bindfs", {"--multithreaded", "--enable-lock-forwarding", "-o",
                               "attr_timeout=0,entry_timeout=0,negative_timeout=0", board.path(),
                               machine->path()})) {
        why_ =
            "bindfs (with fuse3) is missing or cannot mount here; scripts/install-deps "
            "installs it";
        return;
      }
      mounted_.push_back(machine->path());
    }
  }
  ~TwoMachines() {
    for (const std::string& path : mounted_) {
      if (!succeeds("fusermount3", {"-u", path})) {
        static_cast<void>(succeeds("fusermount3", {"-u", "-z", path}));
      }
    }
  }
  TwoMachines(const TwoMachines&) = delete;
  TwoMachines& operator=(const TwoMachines&) = delete;

  /// Why the mounts are not there; empty when they are.
  const std::string& whyNot() const { return why_; }

  TempDirectory board;
  TempDirectory first;
  TempDirectory second;

 private:
  std::string why_;
  std::vector<std::string> mounted_;
};

// A caller's run on one machine, with a drop file of the caller's own.
std::future<RunResult> callerRuns(const TempDirectory& board, const TempDirectory& machine,
                                  const std::string& user) {
  const std::string dropFile = "D" + user + ".SYS";
  board.writeFile(dropFile, dropFileBytes(52, "User " + user, "20", "20"));
  return std::async(std::launch::async, [&machine, dropFile] {
    return runBinary(TOLVY_BINARY, machine.path(),
                     {.arguments = {dropFile},
                      .environment = plainEnvironment(),
                      .timeout = std::chrono::seconds(60)});
  });
}

std::size_t records(const TempDirectory& board) {
  const std::string ledger = board.readFile("tolvy.dat").value_or("");
  std::size_t lines = 0;
  for (std::size_t at = 0; (at = ledger.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
  return lines;
}

TEST(NodesOnTwoMachines, OneCallerOnEachAtOnceLosesNoRecord) {
  TwoMachines machines;
  if (!machines.whyNot().empty()) GTEST_SKIP() << machines.whyNot();
  machines.board.writeFile("tolvy.dat", "");
  for (int round = 1; round <= 20; ++round) {
    SCOPED_TRACE(round);
    std::future<RunResult> first =
        callerRuns(machines.board, machines.first, "A" + std::to_string(round));
    std::future<RunResult> second =
        callerRuns(machines.board, machines.second, "B" + std::to_string(round));
    EXPECT_EQ(first.get().exitCode, 0);
    EXPECT_EQ(second.get().exitCode, 0);
    ASSERT_TRUE(machines.board.exists("tolvy.dat"));
    ASSERT_EQ(records(machines.board), static_cast<std::size_t>(2 * round));
  }
  EXPECT_FALSE(machines.board.exists("tolvy.tmp"));
}

// bindfs takes every record lock that reaches one mount on a descriptor of its own process,
// as one owner's, so the record lock alone does not keep runs on one mount apart; the guard
// of each machine, flock on the directory, does. Many nodes on each machine, all at once.
TEST(NodesOnTwoMachines, ManyNodesOnEachMachineAtOnceLoseNoRecord) {
  TwoMachines machines;
  if (!machines.whyNot().empty()) GTEST_SKIP() << machines.whyNot();
  machines.board.writeFile("tolvy.dat", "");
  constexpr int kRunsEach = 20;
  constexpr int kRounds = 2;
  for (int round = 1; round <= kRounds; ++round) {
    SCOPED_TRACE(round);
    std::vector<std::future<RunResult>> runs;
    for (int run = 1; run <= kRunsEach; ++run) {
      const std::string user = std::to_string(round) + "N" + std::to_string(run);
      runs.push_back(callerRuns(machines.board, machines.first, "A" + user));
      runs.push_back(callerRuns(machines.board, machines.second, "B" + user));
    }
    int failed = 0;
    for (std::future<RunResult>& run : runs) failed += run.get().exitCode == 0 ? 0 : 1;
    EXPECT_EQ(failed, 0);
    ASSERT_TRUE(machines.board.exists("tolvy.dat"));
    EXPECT_EQ(records(machines.board), static_cast<std::size_t>(2 * kRunsEach * round));
    EXPECT_FALSE(machines.board.exists("tolvy.tmp"));
  }
}

}  // namespace
}  // namespace tolvy::testing
