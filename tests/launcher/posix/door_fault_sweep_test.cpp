// The launcher's system calls refused one at a time, under strace's fault injection, on a
// caller's socket (the run that opens a pseudo-terminal): whichever call fails, the launcher
// ends by itself without a crash, leaves no private copy, and the ledger is the old one or
// the new one.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>

#include "tests/launcher/posix/door_board.h"
#include "tests/support/drop_files.h"
#include "tests/support/socket_board.h"

namespace tolvy::testing {
namespace {

constexpr std::string_view kStrace = "/usr/bin/strace";
constexpr std::string_view kOldLedger = "Bob  1  1  1  1\r\n";
constexpr std::string_view kNewLedger = "Bob  1  1  1  1\r\nAnn  .5  2  10  20\r\n";

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Each call of the run's terminal, files, pipe, signals and waits, with an error it can give.
const std::map<std::string, std::string> kRefusals = {
    {"ioctl", "EIO"},         {"openat", "EACCES"},    {"mkdir", "ENOSPC"},  {"write", "EIO"},
    {"close", "EIO"},         {"unlink", "EIO"},       {"rmdir", "EBUSY"},   {"pipe2", "EMFILE"},
    {"fcntl", "EBADF"},       {"read", "EIO"},         {"poll", "ENOMEM"},   {"wait4", "ECHILD"},
    {"waitid", "ECHILD"},     {"signalfd4", "ENOMEM"}, {"clone3", "EAGAIN"}, {"faccessat2", "EIO"},
    {"newfstatat", "EACCES"},
};

struct Launch {
  std::optional<int> status;  // 128 plus the signal when one ended it; nothing: it hung
  std::string standardError;
};

// One socket launch of the launcher under strace with the given options of strace's.
Launch launchUnderStrace(const DoorBoard& board, const std::vector<std::string>& straceOptions) {
  std::vector<std::string> arguments = straceOptions;
  arguments.push_back(TOLVY_DOOR_BINARY);
  for (const std::string& option : board.boardOptions()) arguments.push_back(option);
  for (const std::string& option :
       {std::string("--pause"), std::string("0"), std::string("--socket"),
        std::to_string(SocketCaller::kDoorDescriptor), board.pathOf("node1/DOOR.SYS")}) {
    arguments.push_back(option);
  }
  SocketCaller caller;
  DoorProcess door(std::string(kStrace), board.pathOf(""), arguments, board.environment(),
                   caller.boardEnd());
  caller.closeBoardEnd();
  caller.receiveToEnd();
  Launch launch{door.waitForExit(), ""};
  launch.standardError = door.standardError();
  return launch;
}

std::string skipReason() {
  if (kSanitized) return "the sanitizer's own start-up calls would be refused too";
  if (::access(std::string(kStrace).c_str(), X_OK) != 0) return "strace is not installed";
  DoorBoard board;
  board.writeDropFile("node1/DOOR.SYS", dropFileBytes(52, "Ann", "20", "10"));
  if (launchUnderStrace(board, {"-qq", "-o", "/dev/null"}).status != 0) {
    return "strace cannot trace here";
  }
  return "";
}

// How many times the reference run made each call.
std::map<std::string, int> callCounts(const DoorBoard& board) {
  const std::string trace = board.ledger().pathOf("reference.trace");
  std::string calls;
  for (const auto& [call, error] : kRefusals) calls += (calls.empty() ? "" : ",") + call;
  launchUnderStrace(board, {"-qq", "-o", trace, "-e", "trace=" + calls});
  std::map<std::string, int> counts;
  std::ifstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t open = line.find('(');
    if (open != std::string::npos) ++counts[line.substr(0, open)];
  }
  return counts;
}

TEST(DoorFaultSweep, EveryRefusedCallEndsTheRunCleanly) {
  if (const std::string reason = skipReason(); !reason.empty()) GTEST_SKIP() << reason;
  DoorBoard board;
  board.writeDropFile("node1/DOOR.SYS", dropFileBytes(52, "Ann", "20", "10"));
  board.ledger().writeFile("tolvy.dat", kOldLedger);
  const std::map<std::string, int> counts = callCounts(board);
  ASSERT_GE(counts.count("ioctl"), 1u);
  int runs = 0;
  for (const auto& [call, count] : counts) {
    for (int n = 1; n <= count; ++n) {
      SCOPED_TRACE(call + " #" + std::to_string(n));
      board.ledger().writeFile("tolvy.dat", kOldLedger);
      const Launch launch = launchUnderStrace(
          board,
          {"-qq", "-o", "/dev/null", "-e", "trace=" + call, "-e",
           "inject=" + call + ":error=" + kRefusals.at(call) + ":when=" + std::to_string(n)});
      ++runs;
      ASSERT_TRUE(launch.status.has_value()) << "still running";
      // A refused write to the caller is a caller gone: tolvy is hung up on and the launcher
      // ends by the same SIGHUP, as on a real hang-up.
      EXPECT_TRUE(*launch.status < 128 || *launch.status == 128 + SIGHUP)
          << *launch.status << " " << launch.standardError;
      EXPECT_EQ(board.copiesLeft(), std::vector<std::string>{});
      const std::string ledger = board.ledger().readFile("tolvy.dat").value_or("");
      EXPECT_TRUE(ledger == kOldLedger || ledger == kNewLedger) << ledger;
    }
  }
  EXPECT_GT(runs, 50);
}

// Where ptsname found the terminal's name refused, the launcher crashed: now the run ends
// with the reason, logged, before tolvy starts.
TEST(DoorFaultSweep, ARefusedTerminalNameIsAFailureOfTheRun) {
  if (const std::string reason = skipReason(); !reason.empty()) GTEST_SKIP() << reason;
  DoorBoard board;
  board.writeDropFile("node1/DOOR.SYS", dropFileBytes(52, "Ann", "20", "10"));
  board.ledger().writeFile("tolvy.dat", kOldLedger);
  const std::string trace = board.ledger().pathOf("ioctl.trace");
  launchUnderStrace(board, {"-qq", "-o", trace, "-e", "trace=ioctl"});
  std::ifstream lines(trace);
  int n = 0;
  int nameAt = 0;
  for (std::string line; std::getline(lines, line);) {
    ++n;
    if (line.find("TIOCGPTN") != std::string::npos) nameAt = n;  // the last: the launcher's own
  }
  ASSERT_GT(nameAt, 0);
  board.ledger().writeFile("tolvy.dat", kOldLedger);
  const std::size_t logLines = board.logLines().size();
  const Launch launch =
      launchUnderStrace(board, {"-qq", "-o", "/dev/null", "-e", "trace=ioctl", "-e",
                                "inject=ioctl:error=EIO:when=" + std::to_string(nameAt)});
  EXPECT_EQ(launch.status, 2);
  const std::string message = "cannot start a pseudo-terminal: Input/output error";
  EXPECT_EQ(launch.standardError, "tolvy-door: " + message + "\n");
  ASSERT_EQ(board.logLines().size(), logLines + 1);
  EXPECT_TRUE(board.logLines().back().ends_with(" error=\"" + message + "\""))
      << board.logLines().back();
  EXPECT_EQ(board.copiesLeft(), std::vector<std::string>{});
  EXPECT_EQ(board.ledger().readFile("tolvy.dat"), kOldLedger);
}

}  // namespace
}  // namespace tolvy::testing
