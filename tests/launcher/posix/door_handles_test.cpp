// What tolvy is handed and what it is spared: only its own descriptors, a ledger directory
// it can use, and no private copy left behind by a launcher that dies of a fault.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <filesystem>
#include <map>
#include <sstream>

#include "host/posix/door/private_copy.h"
#include "tests/launcher/posix/door_board.h"
#include "tests/support/drop_files.h"
#include "tests/support/socket_board.h"

namespace tolvy::testing {
namespace {

constexpr uid_t kNobody = 65534;
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// An interpreter for --comspec that lists, while tolvy waits for it, its own descriptors
// and tolvy's (its parent's) into the working directory, then does the swap's two commands.
// The lists are written by a child of its own, so that the shell opens nothing for them.
constexpr std::string_view kListingInterpreter =
    "#!/bin/sh\n"
    "find /proc/$$/fd -mindepth 1 -fprintf interpreter.fds '%f %l\\n'\n"
    "find /proc/$PPID/fd -mindepth 1 -fprintf tolvy.fds '%f %l\\n'\n"
    "shift; set -- $*\n"
    "case \"$1\" in del) rm -f \"$2\";; ren) mv \"$2\" \"$3\";; esac\n";

// Descriptor number to what it is open on, as listed.
std::map<int, std::string> descriptorsIn(const std::string& listing) {
  std::map<int, std::string> descriptors;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t blank = line.find(' ');
    descriptors[std::stoi(line.substr(0, blank))] = line.substr(blank + 1);
  }
  return descriptors;
}

// The board leaks descriptor 9, a file of its own, to its door; on a socket launch the
// caller's socket is descriptor 5. Neither reaches tolvy or its interpreter: tolvy holds
// its standard handles, the outcome pipe as descriptor 3 and what it opens itself in the
// ledger directory; the interpreter its standard handles and its own script.
TEST(DoorHandles, TolvyAndItsInterpreterHoldOnlyTheirOwnDescriptors) {
  for (const bool onSocket : {true, false}) {
    SCOPED_TRACE(onSocket ? "socket" : "standard handles");
    DoorBoard board;
    board.writeDropFile("node1/DOOR.SYS", dropFileBytes(52, "Ann", "20", "10"));
    board.writeDropFile("leaked.txt", "the board's own file\n");
    board.writeDropFile("bin/comspec", kListingInterpreter);
    ::chmod(board.pathOf("bin/comspec").c_str(), 0755);
    std::string command = "exec 9<" + shellQuoted(board.pathOf("leaked.txt")) + "; exec " +
                          shellQuoted(TOLVY_DOOR_BINARY);
    for (const std::string& option : board.boardOptions()) command += " " + shellQuoted(option);
    command += " --pause 0 --comspec " + shellQuoted(board.pathOf("bin/comspec"));
    if (onSocket) command += " --socket " + std::to_string(SocketCaller::kDoorDescriptor);
    command += " " + shellQuoted(board.pathOf("node1/DOOR.SYS"));
    if (onSocket) {
      SocketCaller caller;
      DoorProcess door("/bin/sh", board.pathOf(""), {"-c", command}, board.environment(),
                       caller.boardEnd());
      caller.closeBoardEnd();
      caller.receiveToEnd();
      EXPECT_EQ(door.waitForExit(), 0) << door.standardError();
    } else {
      const RunResult result =
          runBinary("/bin/sh", board.pathOf(""),
                    {.arguments = {"-c", command}, .environment = board.environment()});
      EXPECT_EQ(result.exitCode, 0) << result.standardError;
    }
    EXPECT_EQ(board.ledger().readFile("tolvy.dat"), "Ann  .5  2  10  20\r\n");

    const std::map<int, std::string> tolvy =
        descriptorsIn(board.ledger().readFile("tolvy.fds").value_or(""));
    ASSERT_GE(tolvy.size(), 4u);
    // Under the launcher tolvy reads no key: its input is the null device.
    EXPECT_EQ(tolvy.at(0), "/dev/null");
    for (int fd = 1; fd <= 2; ++fd) {
      EXPECT_TRUE(onSocket ? tolvy.at(fd).starts_with("/dev/pts/") : tolvy.count(fd) == 1) << fd;
    }
    EXPECT_TRUE(tolvy.at(3).starts_with("pipe:")) << tolvy.at(3);
    for (const auto& [fd, target] : tolvy) {
      if (fd > 3) {
        EXPECT_TRUE(target.starts_with(board.ledger().path())) << fd << " " << target;
      }
    }
    const std::map<int, std::string> interpreter =
        descriptorsIn(board.ledger().readFile("interpreter.fds").value_or(""));
    ASSERT_GE(interpreter.size(), 3u);
    for (const auto& [fd, target] : interpreter) {
      if (fd > 2) {
        EXPECT_EQ(target, board.pathOf("bin/comspec")) << fd;
      }
    }
    for (const auto& listing : {tolvy, interpreter}) {
      for (const auto& [fd, target] : listing) {
        EXPECT_NE(target, board.pathOf("leaked.txt")) << fd;
        EXPECT_FALSE(target.starts_with("socket:")) << fd;
      }
    }
  }
}

// A directory path of exactly `length` characters under `base`, made of parts of at most
// eight characters, so that its DOS form is as long.
std::string directoryOfLength(const std::string& base, std::size_t length) {
  std::string path = base;
  while (length - path.size() > 18) path += "/AAAAAAAA";
  if (length - path.size() > 9) path += "/" + std::string((length - path.size() - 2) / 2, 'C');
  path += "/" + std::string(length - path.size() - 1, 'B');
  std::filesystem::create_directories(path);
  return path;
}

// tolvy reaches its ledger as C: and the directory and \TOLVY.DAT, at most 129 characters:
// 117 is the longest directory that works, and a longer one is refused before tolvy starts.
TEST(DoorHandles, RefusesALedgerDirectoryLongerThanTolvysPathsReach) {
  DoorBoard board;
  board.writeDropFile("node1/DOOR.SYS", dropFileBytes(52, "Ann", "20", "10"));
  std::string base = std::filesystem::canonical(board.ledger().path()).string();
  for (const std::size_t length : {117u, 118u, 140u}) {
    SCOPED_TRACE(length);
    const std::string directory = directoryOfLength(base, length);
    ASSERT_EQ(directory.size(), length);
    board.ledger().writeFile(directory.substr(base.size() + 1) + "/tolvy.dat", "");
    const RunResult result =
        runBinary(TOLVY_DOOR_BINARY, board.pathOf(""),
                  {.arguments = {"--dir", directory, "--log", board.logPath(), "--pause", "0",
                                 board.pathOf("node1/DOOR.SYS")},
                   .environment = board.environment()});
    const std::string ledger =
        board.ledger().readFile(directory.substr(base.size() + 1) + "/tolvy.dat").value_or("?");
    if (length == 117) {
      EXPECT_EQ(result.exitCode, 0) << result.standardError;
      EXPECT_EQ(ledger, "Ann  .5  2  10  20\r\n");
    } else {
      EXPECT_EQ(result.exitCode, 2);
      EXPECT_NE(result.standardError.find(
                    "characters long (links resolved), over the 117 that tolvy's DOS paths reach"),
                std::string::npos)
          << result.standardError;
      EXPECT_NE(result.standardError.find(std::to_string(length) + " characters long"),
                std::string::npos)
          << result.standardError;
      EXPECT_EQ(ledger, "");
    }
    EXPECT_EQ(board.copiesLeft(), std::vector<std::string>{});
  }
}

// A ledger directory its user cannot enter and write in is named as such, with its mode,
// not as a program that could not start. As root the launcher is run as nobody.
TEST(DoorHandles, SaysWhyALedgerDirectoryThisUserCannotUseIsRefused) {
  const bool root = ::geteuid() == 0;
  if (root && ::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs setpriv as root";
  for (const mode_t mode : {0000, 0500}) {
    SCOPED_TRACE(mode);
    DoorBoard board;
    board.writeDropFile("node1/DOOR.SYS", dropFileBytes(52, "Ann", "20", "10"));
    const std::string ledger = board.ledger().pathOf("ledger");
    std::filesystem::create_directory(ledger);
    for (const std::string& path :
         {board.ledger().path(), board.pathOf(""), board.pathOf("node1")}) {
      ::chmod(path.c_str(), 0755);
    }
    ::chmod(board.pathOf("node1/DOOR.SYS").c_str(), 0644);
    if (root) ::chown(ledger.c_str(), 0, 0);
    ::chmod(ledger.c_str(), mode);
    std::vector<std::string> arguments{"--dir", ledger, "--pause", "0",
                                       board.pathOf("node1/DOOR.SYS")};
    std::string program = TOLVY_DOOR_BINARY;
    if (root) {
      arguments.insert(arguments.begin(),
                       {"--reuid=65534", "--regid=65534", "--clear-groups", program});
      program = "/usr/bin/setpriv";
    }
    const RunResult result = runBinary(
        program, "/", {.arguments = arguments, .environment = doorEnvironment({"TMPDIR=/tmp"})});
    char octal[8];
    std::snprintf(octal, sizeof octal, "%03o", static_cast<unsigned>(mode));
    const uid_t user = root ? kNobody : ::geteuid();
    EXPECT_EQ(result.exitCode, 2);
    // The message may shorten the long path of the test's directory, never its reason.
    EXPECT_TRUE(result.standardError.starts_with("tolvy-door: cannot use the ledger directory /"))
        << result.standardError;
    EXPECT_TRUE(result.standardError.ends_with(
        "/ledger: this user (uid " + std::to_string(user) +
        ") cannot enter it and write in it, as tolvy must (mode " + octal + ", owner uid " +
        std::to_string(root ? 0 : ::geteuid()) + ")\n"))
        << result.standardError;
    EXPECT_EQ(result.standardError.find("cannot start"), std::string::npos);
    ::chmod(ledger.c_str(), 0755);
  }
}

// A launcher that dies of a fault, an abort or std::terminate removes its copy on the way,
// and still dies of the same signal.
TEST(DoorHandles, APrivateCopyIsGoneAfterAFatalSignal) {
  struct Case {
    std::string what;
    int signal;
    void (*die)();
  } cases[] = {
      {"a write to a read-only page", SIGSEGV,
       [] {
         void* page = ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
         *static_cast<volatile char*>(page) = 1;
       }},
      {"std::terminate", SIGABRT, [] { std::terminate(); }},
      {"SIGBUS sent", SIGBUS, [] { ::raise(SIGBUS); }},
      {"SIGFPE sent", SIGFPE, [] { ::raise(SIGFPE); }},
      {"SIGILL sent", SIGILL, [] { ::raise(SIGILL); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DoorBoard board;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::signal(SIGABRT, SIG_DFL);
      host::PrivateCopy copy;
      if (!copy.make(board.copyArea(), "drop file\r\n").ok()) ::_exit(3);
      if (board.copiesLeft().size() != 2) ::_exit(4);
      c.die();
      ::_exit(5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Under the sanitizer its own handler, put back, takes a fault, SIGBUS and SIGFPE over
    // and exits.
    if (!kSanitized) {
      ASSERT_TRUE(WIFSIGNALED(status)) << status;
      EXPECT_EQ(WTERMSIG(status), c.signal);
    }
    EXPECT_EQ(board.copiesLeft(), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace tolvy::testing
