// What a local user, a hostile board directory or a board's odd start cannot do to a run:
// each case on the real launcher.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "launcher/run_log.h"
#include "tests/launcher/posix/door_board.h"
#include "tests/support/drop_files.h"
#include "tests/support/socket_board.h"
#include "tests/support/wait_until.h"

namespace tolvy::testing {
namespace {

using namespace std::chrono_literals;

constexpr uid_t kOtherUser = 12345;

bool runsAsRoot() {
  return ::geteuid() == 0;
}

// A copy of tolvy-door with a stand-in tolvy beside it, which notes in its working
// directory what it was given (the private copy's path, its signal mask and the signals it
// ignores), then does what it is told.
class StandInTolvy {
 public:
  explicit StandInTolvy(std::string_view then = "") {
    std::filesystem::copy_file(TOLVY_DOOR_BINARY, programs_.pathOf("tolvy-door"));
    programs_.writeFile("tolvy",
                        "#!/bin/sh\n"
                        // Read by the shell's own built-ins: a shell blocks signals
                        // around each program it starts, which a reader it started would see.
                        "{ echo \"$1\"; while read -r key value; do case \"$key\" in\n"
                        "  SigBlk:|SigIgn:) printf '%s\\t%s\\n' \"$key\" \"$value\" ;; esac\n"
                        "done < /proc/$$/status; } > noted.new\n"
                        "mv noted.new noted\n" +
                            std::string(then) + "\n");
    ::chmod(programs_.pathOf("tolvy").c_str(), 0755);
  }
  std::string launcher() const { return programs_.pathOf("tolvy-door"); }

 private:
  TempDirectory programs_;
};

RunResult runLauncher(const std::string& launcher, const DoorBoard& board,
                      std::vector<std::string> arguments,
                      const std::vector<std::string>& environment, RunOptions options = {}) {
  std::vector<std::string> all = board.boardOptions();
  all.insert(all.end(), arguments.begin(), arguments.end());
  options.arguments = all;
  options.environment = environment;
  return runBinary(launcher, board.pathOf(""), options);
}

// BASE/TVxxxxxx.xxx/DOOR.SYS, each x a digit or a capital letter.
bool isPrivateCopyUnder(const std::string& base, const std::string& path) {
  constexpr std::string_view kForm = "/TVxxxxxx.xxx/DOOR.SYS";
  if (!path.starts_with(base) || path.size() != base.size() + kForm.size()) return false;
  for (std::size_t i = 0; i < kForm.size(); ++i) {
    const char c = path[base.size() + i];
    const bool symbol = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
    if (kForm[i] == 'x' ? !symbol : c != kForm[i]) return false;
  }
  return true;
}

std::string lastLogLine(const DoorBoard& board) {
  const std::vector<std::string> lines = board.logLines();
  return lines.empty() ? "" : withoutTime(lines.back());
}

TEST(DoorHardening, RefusesADropFileNoBoardWritesWithoutReadingIt) {
  DoorBoard board;
  const std::string big = board.pathOf("node1/big.sys");
  board.writeDropFile("node1/big.sys", "");
  ASSERT_EQ(::truncate(big.c_str(), off_t{100} * 1024 * 1024), 0);
  board.writeDropFile("node1/edge.sys", std::string(std::size_t{64} * 1024 + 1, 'x'));
  ASSERT_EQ(::mkfifo(board.pathOf("node1/fifo.sys").c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::string reason;
  } cases[] = {
      {big, "larger than 64 KiB, which no drop file is"},
      {board.pathOf("node1/edge.sys"), "larger than 64 KiB, which no drop file is"},
      {board.pathOf("node1/fifo.sys"), "not a regular file"},
      {"/dev/zero", "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto start = std::chrono::steady_clock::now();
    const RunResult result = board.run({c.path});
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    const std::string message = "cannot read the drop file " + c.path + ": " + c.reason;
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.standardError, "tolvy-door: " + message + "\n");
    EXPECT_EQ(
        lastLogLine(board),
        "drop=\"" + c.path + "\" user=\"\" calls=\"\" messages=\"\" error=\"" + message + "\"");
  }
  EXPECT_EQ(board.ledger().readFile("tolvy.dat"), "");
}

// As root a drop file could be any file of the system: one reached through a link, or not
// its directory's owner's, is not read, and nothing of it reaches the log or the ledger.
TEST(DoorHardening, AsRootRefusesADropFileThroughALinkOrOfAnotherUser) {
  if (!runsAsRoot()) GTEST_SKIP() << "needs root";
  DoorBoard board;
  board.writeDropFile("secret/shadow", dropFileBytes(52, "root:secret", "20", "10"));
  ::chmod(board.pathOf("secret/shadow").c_str(), 0600);
  board.writeDropFile("node1/keep", "");
  std::filesystem::create_symlink(board.pathOf("secret/shadow"), board.pathOf("node1/DOOR.SYS"));
  std::filesystem::create_directory_symlink(board.pathOf("secret"), board.pathOf("node2"));
  board.writeDropFile("node3/DOOR.SYS", dropFileBytes(52, "Someone Else", "20", "10"));
  ASSERT_EQ(::chown(board.pathOf("node3/DOOR.SYS").c_str(), kOtherUser, kOtherUser), 0);
  struct Case {
    std::string path;
    std::string reason;
  } cases[] = {
      {board.pathOf("node1/DOOR.SYS"),
       "reached through a symbolic link, which is refused when run as root"},
      {board.pathOf("node2/shadow"),
       "reached through a symbolic link, which is refused when run as root"},
      {board.pathOf("node3/DOOR.SYS"),
       "owned by another user than its directory, which is refused when run as root"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const RunResult result = board.run({c.path});
    EXPECT_EQ(result.exitCode, 2);
    const std::string message =
        launcher::launchMessage("cannot read the drop file", c.path, c.reason);
    EXPECT_EQ(result.standardError, "tolvy-door: " + message + "\n");
    EXPECT_EQ(
        lastLogLine(board),
        "drop=\"" + c.path + "\" user=\"\" calls=\"\" messages=\"\" error=\"" + message + "\"");
  }
  EXPECT_EQ(board.ledger().readFile("tolvy.dat"), "");
}

TEST(DoorHardening, CutsEveryLogFieldAndMarksItCut) {
  DoorBoard board;
  board.writeDropFile("node1/DOOR.SYS",
                      dropFileBytes(52, std::string(1000, 'A'), "20", std::string(300, '1')));
  board.run({"--pause", "0", board.pathOf("node1/DOOR.SYS")});
  const std::string line = lastLogLine(board);
  EXPECT_NE(line.find(" user=\"" + std::string(256, 'A') + "\"... calls=\"20\" messages=\"" +
                      std::string(256, '1') + "\"... "),
            std::string::npos)
      << line;
  EXPECT_LT(line.size(), 1000u);
}

// The log is opened without blocking and never through a link: a FIFO, a device or a link
// is a warning, and the run goes on without a log.
TEST(DoorHardening, ALogThatIsNoRegularFileIsAWarningAndTheRunGoesOn) {
  DoorBoard board;
  board.writeDropFile("node1/DOOR.SYS", dropFileBytes(52, "Ann", "20", "10"));
  ASSERT_EQ(::mkfifo(board.ledger().pathOf("fifo.log").c_str(), 0600), 0);
  board.ledger().writeFile("target.log", "kept\n");
  std::filesystem::create_symlink(board.ledger().pathOf("target.log"),
                                  board.ledger().pathOf("link.log"));
  struct Case {
    std::string log;
    std::string reason;
  } cases[] = {
      {"fifo.log", "not a regular file"},
      {"/dev/null", "not a regular file"},
      {"link.log", "a symbolic link, never followed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    const auto start = std::chrono::steady_clock::now();
    const RunResult result = runBinary(TOLVY_DOOR_BINARY, board.pathOf(""),
                                       {.arguments = {"--dir", board.ledger().path(), "--log",
                                                      c.log, board.pathOf("node1/DOOR.SYS")},
                                        .environment = board.environment()});
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_EQ(result.exitCode, 0);
    const std::string shown = c.log.starts_with('/') ? c.log : board.ledger().pathOf(c.log);
    EXPECT_EQ(result.standardError, "tolvy-door: warning: cannot open the log " + shown + ": " +
                                        c.reason + "; the run goes on without it\n");
  }
  EXPECT_EQ(board.ledger().readFile("target.log"), "kept\n");
  EXPECT_EQ(board.ledger().readFile("tolvy.dat"), "Ann  .5  2  10  20\r\n");
}

// With standard error closed, a file the launcher opens could take its number: the
// launcher's messages never land in the log, only its escaped line does.
TEST(DoorHardening, WithStandardErrorClosedOnlyTheLogLineReachesTheLog) {
  DoorBoard board;
  const std::string missing = board.pathOf("node1/\nforged=\"line\"");
  std::string command = "exec 2>&-; exec " + shellQuoted(TOLVY_DOOR_BINARY);
  for (const std::string& option : board.boardOptions()) command += " " + shellQuoted(option);
  command += " " + shellQuoted(missing);
  const RunResult result =
      runBinary("/bin/sh", board.pathOf(""),
                {.arguments = {"-c", command}, .environment = board.environment()});
  EXPECT_EQ(result.exitCode, 2);
  const std::vector<std::string> lines = board.logLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(
      withoutTime(lines[0]).starts_with("drop=\"" + board.pathOf("node1/\\x0Aforged=\\\"line\\\"")))
      << lines[0];
}

TEST(DoorHardening, WarnsOfALedgerDirectoryOthersCanWrite) {
  for (const mode_t mode : {0775, 0757, 01777}) {
    SCOPED_TRACE(mode);
    DoorBoard board;
    board.writeDropFile("node1/DOOR.SYS", dropFileBytes(52, "Ann", "20", "10"));
    ASSERT_EQ(::chmod(board.ledger().path().c_str(), mode), 0);
    const RunResult result = board.run({board.pathOf("node1/DOOR.SYS")});
    EXPECT_EQ(result.exitCode, 0);
    const std::string warning = "the ledger directory " + board.ledger().path() +
                                ": writable by its group or by others, who can replace the ledger";
    EXPECT_EQ(result.standardError, "tolvy-door: warning: " + warning + "\n");
    EXPECT_EQ(lastLogLine(board), "drop=\"" + board.pathOf("node1/DOOR.SYS") +
                                      "\" user=\"Ann\" calls=\"20\" messages=\"10\" warning=\"" +
                                      warning + "\" report=\".5 2\"");
  }
}

// Whatever the board ignores or blocks, tolvy starts with every signal at its default.
TEST(DoorHardening, StartsTolvyWithDefaultSignals) {
  DoorBoard board;
  board.writeDropFile("node1/DOOR.SYS", dropFileBytes(52, "Ann", "20", "10"));
  const StandInTolvy tolvy;
  std::string command = "trap '' PIPE USR1 HUP INT; exec " + shellQuoted(tolvy.launcher());
  for (const std::string& option : board.boardOptions()) command += " " + shellQuoted(option);
  command += " " + shellQuoted(board.pathOf("node1/DOOR.SYS"));
  runBinary("/bin/sh", board.pathOf(""),
            {.arguments = {"-c", command},
             .environment = board.environment(),
             .blockedSignals = {SIGTERM, SIGUSR2, SIGALRM}});
  const std::string noted = board.ledger().readFile("noted").value_or("");
  const auto mask = [&](std::string_view name) {
    const std::size_t at = noted.find(std::string(name) + ":\t");
    return at == std::string::npos ? ~0ull
                                   : std::stoull(noted.substr(at + name.size() + 2), nullptr, 16);
  };
  EXPECT_EQ(mask("SigBlk"), 0u) << noted;
  // The two real-time signals the C library keeps for itself (32 and 33) among them.
  EXPECT_EQ(mask("SigIgn"), 0u) << noted;
}

// The private copy's directory: nine random characters of 36 (no user can take every
// name), only in a TMPDIR no one else can change, and gone after the run.
TEST(DoorHardening, MakesThePrivateCopyOnlyWhereNoOneElseCanChangeIt) {
  DoorBoard board;
  board.writeDropFile("node1/DOOR.SYS", dropFileBytes(52, "Ann", "20", "10"));
  const StandInTolvy tolvy;
  // DOS names as they stand, so that only their modes and owners make them unfit.
  const std::string id = std::to_string(::getpid() % 100000);
  const std::string open = "/tmp/TVO" + id;
  const std::string sticky = "/tmp/TVS" + id;
  const std::string foreign = "/tmp/TVF" + id;
  // Names that are no DOS name as they stand: nine characters, and twelve whose short form
  // is as long (TVL12345.-DI), and one that is, in small letters.
  const std::string nine = "/tmp/tvn" + std::string(6 - id.size(), '0') + id;
  const std::string twelve = "/tmp/TVL" + std::string(5 - id.size(), '0') + id + "-dir";
  const std::string small = "/tmp/tvd" + id + ".dir";
  for (const std::string& path : {open, sticky, foreign, nine, twelve, small}) {
    std::filesystem::create_directory(path);
    ::chmod(path.c_str(), 0700);
  }
  ::chmod(open.c_str(), 0777);
  ::chmod(sticky.c_str(), 01777);
  const bool root = runsAsRoot();
  if (root) ::chown(foreign.c_str(), kOtherUser, kOtherUser);
  struct Case {
    std::string tmpdir;
    std::string base;  // where the copy must be made
  } cases[] = {
      {board.copyArea(), board.copyArea()},
      {open, "/tmp"},
      {sticky, sticky},
      {"relative", "/tmp"},
      {"/tmp/not-a-dos-name", "/tmp"},
      {root ? "/" : board.copyArea(), root ? "" : board.copyArea()},
      {root ? foreign : open, "/tmp"},
      {nine, "/tmp"},
      {twelve, "/tmp"},
      {small, small},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tmpdir);
    runLauncher(tolvy.launcher(), board, {board.pathOf("node1/DOOR.SYS")},
                doorEnvironment({"TMPDIR=" + c.tmpdir}));
    const std::string noted = board.ledger().readFile("noted").value_or("");
    const std::string copy = noted.substr(0, noted.find('\n'));
    EXPECT_TRUE(isPrivateCopyUnder(c.base, copy)) << copy;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(copy).parent_path()));
    board.ledger().writeFile("noted", "");
  }
  for (const std::string& path : {open, sticky, foreign, nine, twelve, small}) {
    std::filesystem::remove_all(path);
  }
}

// Every signal that would end the launcher from outside ends tolvy first, and the launcher
// after it by the same signal, with its copy gone and its log line written.
TEST(DoorHardening, EverySignalThatEndsTheLauncherRemovesTheCopyAndLeavesTheLogLine) {
  const StandInTolvy tolvy("exec sleep 30");
  for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM}) {
    SCOPED_TRACE(signal);
    DoorBoard board;
    board.writeDropFile("node1/DOOR.SYS", dropFileBytes(52, "Ann", "20", "10"));
    std::vector<std::string> arguments = board.boardOptions();
    arguments.push_back(board.pathOf("node1/DOOR.SYS"));
    DoorProcess door(tolvy.launcher(), board.pathOf(""), arguments, board.environment(),
                     std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return board.ledger().exists("noted"); }, 10s));
    ASSERT_EQ(::kill(door.pid(), signal), 0);
    EXPECT_EQ(door.waitForExit(), 128 + signal);
    EXPECT_EQ(board.copiesLeft(), std::vector<std::string>{});
    const std::string line = lastLogLine(board);
    EXPECT_TRUE(line.ends_with(" messages=\"10\" signal=\"" + std::string("SIG") +
                               ::sigabbrev_np(signal) + "\""))
        << line;
  }
}

// A signal that comes as tolvy is ending reaches it too late to end it; the launcher ends by it
// after its log line, as a board that sent it asks, and holds no screen. Ctrl-C (SIGINT), which
// tolvy ignores for the whole run as DOS does, goes no further than tolvy.
TEST(DoorHardening, ASignalTolvyOutlivesEndsTheLauncherUnlessItIsCtrlC) {
  struct Case {
    int signal;
    int exitStatus;
    std::string logged;  // what the log line ends with
  } cases[] = {
      {SIGTERM, 128 + SIGTERM, " report=\".5 2\" signal=\"SIGTERM\""},
      {SIGHUP, 128 + SIGHUP, " report=\".5 2\" signal=\"SIGHUP\""},
      {SIGINT, 0, " report=\".5 2\""},
  };
  for (const Case& c : cases) {
    const std::string name = std::string("SIG") + ::sigabbrev_np(c.signal);
    SCOPED_TRACE(name);
    // Outlives the signal it sends its launcher, as a tolvy that is past its last statement.
    const StandInTolvy tolvy("trap '' " + name.substr(3) +
                             "; echo 'report .5 2 ledger=replaced' >&\"$TOLVY_OUTCOME_FD\"; "
                             "kill -" +
                             name.substr(3) + " $PPID; sleep 0.2");
    DoorBoard board;
    board.writeDropFile("node1/DOOR.SYS", dropFileBytes(52, "Ann", "20", "10"));
    const RunResult result = runLauncher(tolvy.launcher(), board, {board.pathOf("node1/DOOR.SYS")},
                                         board.environment(), {.standardInput = ""});
    if (c.exitStatus > 128) {
      EXPECT_EQ(result.signal, c.exitStatus - 128);
    } else {
      EXPECT_EQ(result.exitCode, c.exitStatus);
    }
    EXPECT_EQ(board.copiesLeft(), std::vector<std::string>{});
    const std::string line = lastLogLine(board);
    EXPECT_TRUE(line.ends_with(c.logged)) << line;
  }
}

}  // namespace
}  // namespace tolvy::testing
