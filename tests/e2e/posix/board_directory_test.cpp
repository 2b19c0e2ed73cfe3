// A board directory that someone else could write to, or that holds what a board layout left:
// links planted in it, node directories alike in their first eight characters, a caller's
// name as long as a line can be, a ledger the host will not let go.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <span>

#include "tests/support/binary_run.h"
#include "tests/support/drop_files.h"

namespace tolvy::testing {
namespace {

namespace fs = std::filesystem;

// Ann's 20 calls and 20 messages give 1 for both figures.
constexpr std::string_view kReport = " 1             1 \r\n";
constexpr std::string_view kLedger = "Bob  1  1  2  2\r\n";
// Order matters: records already in the ledger keep their place and the caller's is added at the
// end.
constexpr std::string_view kUpdated = "Bob  1  1  2  2\r\nAnn  1  1  20  20\r\n";

// Puts the report line in front, so it suits failures that come after the report is printed, at
// 0008 and 0009 in these tests. A failure on the drop file, at 0004, comes before the report, and
// the tests concerned write its text out in full.
std::string failure(std::string_view message, std::string_view address) {
  return std::string(kReport) + "\r\n" + std::string(message) + " in module TOLVY10  at address " +
         std::string(address) + "\r\n";
}

// COMSPEC is taken out so that the built-in interpreter does the swap, whatever the tester's own
// environment names.
RunResult runTolvy(const TempDirectory& board, std::vector<std::string> arguments) {
  return runBinary(TOLVY_BINARY, board.path(),
                   {.arguments = std::move(arguments),
                    .environment = currentEnvironmentWithout({"COMSPEC", "NO87"})});
}

// Entries with the file a link points at, which lies outside the board directory.
struct Places {
  // Both directories must outlive this object; runCases makes them first, in the same pass of its
  // loop.
  const TempDirectory& board;
  const TempDirectory& elsewhere;
  // The target need not exist, which is how a dangling link is made. The name must be free,
  // though: create_symlink throws when the entry is already there, so a set-up removes the
  // ordinary file first.
  void link(const fs::path& target, std::string_view name) const {
    fs::create_symlink(target, board.pathOf(name));
  }
};

// One board layout and what a run on it must show and leave. setUp is called once the ordinary
// door.sys and tolvy.dat are in place, so it changes a board that would otherwise work. check may
// stay null.
struct Case {
  std::string title;
  std::function<void(const Places&)> setUp;
  std::vector<std::string> arguments;
  std::string shown;                  // after the banner
  std::optional<std::string> ledger;  // nothing: the ledger is a link, and stays one
  std::function<void(const Places&)> check = nullptr;
};

// "none" is the target of the dangling links; it would come into being if a run created a file
// through one of them.
void secretUntouched(const Places& places) {
  EXPECT_EQ(places.elsewhere.readFile("secret"), "root's own\n");
  EXPECT_FALSE(places.elsewhere.exists("none"));
  // No work file was written, through a link or beside it.
  EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(places.board.pathOf("tolvy.tmp"))));
}

// Runs each case on a board of its own, with a secret file elsewhere that no run may touch;
// every link planted stays a link.
void runCases(std::span<const Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const TempDirectory board;
    const TempDirectory elsewhere;
    elsewhere.writeFile("secret", "root's own\n");
    ASSERT_EQ(::chmod(elsewhere.pathOf("secret").c_str(), 0600), 0);
    board.writeFile("door.sys", dropFileBytes(52, "Ann", "20", "20"));
    board.writeFile("tolvy.dat", kLedger);
    const Places places{board, elsewhere};
    c.setUp(places);
    // The links are gathered after the set-up and before the run, under the names found on disk,
    // so that TOLVY.TMP is watched as well as tolvy.tmp.
    const std::vector<std::string> links = [&] {
      std::vector<std::string> found;
      for (const std::string& name : board.names()) {
        if (fs::is_symlink(board.pathOf(name))) found.push_back(name);
      }
      return found;
    }();
    EXPECT_EQ(afterBanner(runTolvy(board, c.arguments).standardOutput), c.shown);
    // Reading a linked tolvy.dat would give the target's bytes, so there is no ledger text to
    // compare in those cases.
    if (c.ledger) {
      EXPECT_EQ(board.readFile("tolvy.dat"), *c.ledger);
    }
    // A run that put a regular file in a link's place could still print the right text; this is
    // where it would show.
    for (const std::string& link : links) EXPECT_TRUE(fs::is_symlink(board.pathOf(link))) << link;
    if (c.check) c.check(places);
  }
}

TEST(BoardDirectory, RefusesALinkPlantedAsTheLedgerOrTheWorkFile) {
  // Returns a set-up that holds its own copy of the target, since it is called long after this
  // call has ended.
  const auto ledgerLinkedTo = [](const std::string& target) {
    return [target](const Places& places) {
      fs::remove(places.board.pathOf("tolvy.dat"));
      // A target starting with "/" is used as it stands (a device); another is taken inside the
      // second directory, so "." is that directory itself.
      places.link(target.starts_with('/') ? target : places.elsewhere.pathOf(target), "tolvy.dat");
    };
  };
  // Nothing has to be removed first, because runCases writes no work file.
  const auto workFileLinkedTo = [](const std::string& target,
                                   const std::string& name = "tolvy.tmp") {
    return [target, name](const Places& places) {
      places.link(target.starts_with('/') ? target : places.elsewhere.pathOf(target), name);
    };
  };
  // The two addresses tell which file was refused: 0009:0001 for the ledger, 0009:0002 for the
  // work file.
  const std::string workFileRefused = failure("Path/File access error", "0009:0002");
  const std::string ledgerRefused = failure("Path/File access error", "0009:0001");
  const Case cases[] = {
      {"work file linked to a file elsewhere",
       workFileLinkedTo("secret"),
       {"door.sys"},
       workFileRefused,
       std::string(kLedger),
       secretUntouched},
      {"work file linked, upper case",
       workFileLinkedTo("secret", "TOLVY.TMP"),
       {"door.sys"},
       workFileRefused,
       std::string(kLedger),
       secretUntouched},
      {"work file dangling",
       workFileLinkedTo("none"),
       {"door.sys"},
       workFileRefused,
       std::string(kLedger),
       secretUntouched},
      {"work file linked to a directory",
       workFileLinkedTo("."),
       {"door.sys"},
       workFileRefused,
       std::string(kLedger)},
      {"work file linked to a device",
       workFileLinkedTo("/dev/null"),
       {"door.sys"},
       workFileRefused,
       std::string(kLedger)},
      {"ledger linked to a file elsewhere",
       ledgerLinkedTo("secret"),
       {"door.sys"},
       ledgerRefused,
       std::nullopt,
       secretUntouched},
      {"ledger linked, upper case",
       [](const Places& places) {
         // The lower-case ledger has to go, or the run could find that one instead of the link.
         fs::remove(places.board.pathOf("tolvy.dat"));
         places.link(places.elsewhere.pathOf("secret"), "TOLVY.DAT");
       },
       {"door.sys"},
       ledgerRefused,
       std::nullopt,
       secretUntouched},
      {"ledger dangling",
       ledgerLinkedTo("none"),
       {"door.sys"},
       ledgerRefused,
       std::nullopt,
       secretUntouched},
      {"ledger linked to a device",
       ledgerLinkedTo("/dev/null"),
       {"door.sys"},
       ledgerRefused,
       std::nullopt,
       secretUntouched},
  };
  runCases(cases);
}

// A drop file is the board's to place: linked into a node directory it is followed, but not
// as an entry of the board directory itself.
TEST(BoardDirectory, FollowsALinkedDropFileOnlyOutsideTheBoardDirectory) {
  const Case cases[] = {
      {"drop file linked in the board directory",
       [](const Places& places) {
         // The target is a valid drop file, so the refusal can come from nothing but the link. The
         // ledger must stay as it was, since the run ends before its report.
         places.elsewhere.writeFile("door.sys", dropFileBytes(52, "Ann", "20", "20"));
         fs::remove(places.board.pathOf("door.sys"));
         places.link(places.elsewhere.pathOf("door.sys"), "door.sys");
       },
       {"door.sys"},
       "\r\nPath/File access error in module TOLVY10  at address 0004:0001\r\n",
       std::string(kLedger)},
      {"drop file linked in a node directory, followed",
       [](const Places& places) {
         // The same target linked one level down, in node1: this time the run reads it and adds
         // Ann's record.
         places.elsewhere.writeFile("door.sys", dropFileBytes(52, "Ann", "20", "20"));
         fs::create_directory(places.board.pathOf("node1"));
         places.link(places.elsewhere.pathOf("door.sys"), "node1/door.sys");
       },
       {"node1/door.sys"},
       std::string(kReport),
       std::string(kUpdated)},
  };
  runCases(cases);
}

TEST(BoardDirectory, TakesNoNodeDirectoryForAnotherWithTheSameShortForm) {
  const Case cases[] = {
      {"node directories alike in their first eight characters",
       [](const Places& places) {
         // Both names begin with "dropfile". The run is given the second, and a match on eight
         // characters alone could reach the first.
         for (const char* node : {"dropfiles-node1", "dropfiles-node2"}) {
           fs::create_directory(places.board.pathOf(node));
         }
         // The two callers differ so that a wrong choice would show: Cy's record in the ledger
         // would mean that node1 was read. The run is to refuse the path rather than choose.
         places.board.writeFile("dropfiles-node1/DOOR.SYS", dropFileBytes(52, "Cy", "20", "20"));
         places.board.writeFile("dropfiles-node2/DOOR.SYS", dropFileBytes(52, "Ann", "20", "20"));
       },
       {"dropfiles-node2/DOOR.SYS"},
       "\r\nPath not found in module TOLVY10  at address 0004:0001\r\n",
       std::string(kLedger)},
  };
  runCases(cases);
}

TEST(BoardDirectory, RefusesASpecialFilePlantedAsTheLedgerOrTheWorkFileWithoutWaiting) {
  // Opening a FIFO normally waits until its other end is opened too, so a run that opened one
  // plainly could hang; the timedOut check below is there for that.
  const auto plantFifo = [](const std::string& path) { return ::mkfifo(path.c_str(), 0666) == 0; };
  const auto plantSocket = [](const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must leave room for its closing zero byte, hence >= and not >. The address was
    // zeroed above, so the bytes after the copied path are that zero.
    if (fd < 0 || path.size() >= sizeof address.sun_path) return false;
    path.copy(address.sun_path, path.size());
    // bind is what makes the entry in the directory, and the entry stays there after the socket is
    // closed.
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
  };
  struct Special {
    const char* what;
    std::function<bool(const std::string&)> plant;
  };
  const Special specials[] = {{"FIFO", plantFifo}, {"socket", plantSocket}};
  for (const Special& special : specials) {
    for (const bool asLedger : {false, true}) {
      const std::string name = asLedger ? "tolvy.dat" : "tolvy.tmp";
      SCOPED_TRACE(std::string(special.what) + " as " + name);
      const TempDirectory board;
      board.writeFile("door.sys", dropFileBytes(52, "Ann", "20", "20"));
      // As the ledger, the special file needs the name free: mkfifo and bind both fail on an
      // existing entry.
      if (!asLedger) board.writeFile("tolvy.dat", kLedger);
      ASSERT_TRUE(special.plant(board.pathOf(name)));
      // The type is noted before the run and compared afterwards, so that a run which removed the
      // entry or wrote a regular file over it would be caught.
      const fs::file_type planted = fs::symlink_status(board.pathOf(name)).type();
      const RunResult result = runTolvy(board, {"door.sys"});
      EXPECT_FALSE(result.timedOut);
      EXPECT_EQ(afterBanner(result.standardOutput),
                failure("Path/File access error", asLedger ? "0009:0001" : "0009:0002"));
      EXPECT_EQ(fs::symlink_status(board.pathOf(name)).type(), planted);
      if (!asLedger) {
        EXPECT_EQ(board.readFile("tolvy.dat"), kLedger);
      }
    }
  }
}

TEST(BoardDirectory, KeepsARecordOnlyWhenItsLineCanBeReadBack) {
  // Four figures of " 1" or " 20" and their blanks take 14 bytes after the name.
  for (const std::size_t length : {32766u, 32767u}) {
    SCOPED_TRACE(length);
    // "  1  1" takes 6 bytes and "  20  20" takes 8, so a line of 32766 bytes has a name of 32752
    // and a line of 32767 a name of 32753. The first is the longest that is kept.
    const std::string name(length - 14, 'n');
    TempDirectory board;
    board.writeFile("tolvy.dat", kLedger);
    board.writeFile("door.sys", dropFileBytes(52, name, "20", "20"));
    const std::string shown = afterBanner(runTolvy(board, {"door.sys"}).standardOutput);
    if (length == 32767) {
      // The record is refused at 0008, before the ledger is opened at 0009, so no work file
      // appears and the board holds the same two files as before.
      EXPECT_EQ(shown, failure("Illegal function call", "0008:0001"));
      EXPECT_EQ(board.names(), (std::vector<std::string>{"door.sys", "tolvy.dat"}));
      continue;
    }
    EXPECT_EQ(shown, kReport);
    // The next caller's run reads the long line back and carries it.
    board.writeFile("door.sys", dropFileBytes(52, "Ann", "20", "20"));
    EXPECT_EQ(afterBanner(runTolvy(board, {"door.sys"}).standardOutput), kReport);
    // The long record must come through the second run unchanged, between Bob's line and Ann's.
    EXPECT_EQ(board.readFile("tolvy.dat"),
              std::string(kLedger) + name + "  1  1  20  20\r\nAnn  1  1  20  20\r\n");
  }
}

// As root only the immutable flag keeps a file from being removed; for anyone else, a
// directory they cannot write to.
bool makeUnremovable(const TempDirectory& board, std::string_view name) {
  // Removing a file needs write permission on its directory, not on the file, so 0555 is enough.
  // Files already in it can still be written, which lets the run fill an existing work file. Root
  // passes over such permission bits.
  if (::geteuid() != 0) return ::chmod(board.path().c_str(), 0555) == 0;
  const int fd = ::open(board.pathOf(name).c_str(), O_RDONLY);
  int flags = 0;
  // Reads the flags, adds the one bit and writes them back, so the file's other flags are kept.
  // The && chain stops at the first step that fails, and the comma yields the result of the second
  // ioctl.
  const bool made = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                    (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
  if (fd >= 0) ::close(fd);
  return made;
}

// Undoes both ways of makeUnremovable without asking which was used. It has to come before the
// temporary directory is cleaned up, as the file could not be deleted until then.
void makeRemovable(const TempDirectory& board, std::string_view name) {
  ::chmod(board.path().c_str(), 0755);
  const int fd = ::open(board.pathOf(name).c_str(), O_RDONLY);
  int flags = 0;
  if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
    // Clears the one bit and keeps the rest of the flags.
    flags &= ~FS_IMMUTABLE_FL;
    ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
  }
  if (fd >= 0) ::close(fd);
}

TEST(BoardDirectory, ALedgerTheHostWillNotRemoveIsDeniedNotMissing) {
  TempDirectory board;
  board.writeFile("door.sys", dropFileBytes(52, "Ann", "20", "20"));
  board.writeFile("tolvy.dat", kLedger);
  board.writeFile("tolvy.tmp", "");  // so that the run needs no new entry
  if (!makeUnremovable(board, "tolvy.dat")) GTEST_SKIP() << "no way to keep a file here";
  const RunResult result = runTolvy(board, {"door.sys"});
  makeRemovable(board, "tolvy.dat");
  // Two messages from two commands: "del" is denied, and "ren" then finds tolvy.dat still there.
  // No run-time error is reported, because the commands did run.
  EXPECT_EQ(afterBanner(result.standardOutput),
            std::string(kReport) + "Access denied\r\nDuplicate file name or file not found\r\n");
  EXPECT_EQ(board.readFile("tolvy.dat"), kLedger);
  // The update is not lost: the work file still holds the complete new ledger beside the old one.
  EXPECT_EQ(board.readFile("tolvy.tmp"), kUpdated);
}

// What a launcher sees of a run, the outcome included; started by a shell after its own set-up,
// under `unshare -m` when the set-up mounts anything, so that nothing of it outlives the run.
RunResult runForOutcome(const TempDirectory& board, const std::string& setUp, bool ownMounts,
                        std::vector<std::string> environment) {
  // setUp is either empty or ends in "&& ", so that the program starts only if the set-up worked.
  // exec puts the program in the shell's place, so its exit code is what the caller gets.
  std::vector<std::string> arguments{"-c",
                                     setUp + "exec " + shellQuoted(TOLVY_BINARY) + " door.sys"};
  // The arguments become "-m /bin/sh -c ...", which makes unshare start the shell inside its own
  // set of mounts.
  if (ownMounts) arguments.insert(arguments.begin(), {"-m", "/bin/sh"});
  return runBinary(
      ownMounts ? "unshare" : "/bin/sh", board.path(),
      {.arguments = arguments, .environment = std::move(environment), .askOutcome = true});
}

std::vector<std::string> withoutInterpreter() {
  return currentEnvironmentWithout({"COMSPEC", "NO87"});
}

// An interpreter of its own for the swap, as a board's COMSPEC could name one.
std::vector<std::string> withShellInterpreter(const TempDirectory& board) {
  // The script acts on its second argument, the command text, and knows just the two commands of
  // the swap. Another command does nothing and counts as a success.
  board.writeFile("shell.sh",
                  "#!/bin/sh\n"
                  "case \"$2\" in\n"
                  "  'del tolvy.dat') rm -f tolvy.dat ;;\n"
                  "  'ren tolvy.tmp tolvy.dat') mv tolvy.tmp tolvy.dat ;;\n"
                  "esac\n");
  ::chmod(board.pathOf("shell.sh").c_str(), 0755);
  std::vector<std::string> environment = withoutInterpreter();
  // The relative path works because the run is started in the board's directory, where the script
  // was written.
  environment.push_back("COMSPEC=./shell.sh");
  return environment;
}

// A run whose ledger is immutable, with the built-in interpreter or one named by COMSPEC;
// nothing where the ledger cannot be made immutable here.
std::optional<RunResult> runOnAnImmutableLedger(const TempDirectory& board, bool external) {
  board.writeFile("door.sys", dropFileBytes(52, "Ann", "20", "20"));
  board.writeFile("tolvy.dat", kLedger);
  const std::vector<std::string> environment =
      external ? withShellInterpreter(board) : withoutInterpreter();
  // The user is checked first: for anyone but root makeUnremovable would close the directory
  // instead, and the run could not create its work file there.
  if (::geteuid() != 0 || !makeUnremovable(board, "tolvy.dat")) return std::nullopt;
  RunResult run = runForOutcome(board, "", false, environment);
  // Lifted before the result is handed back, so that callers can compare and then drop the board
  // without further steps.
  makeRemovable(board, "tolvy.dat");
  return run;
}

constexpr const char* kNoImmutableFile =
    "making tolvy.dat immutable needs root and a file system with the flag";

TEST(RefusedSwap, AnImmutableLedgerStays) {
  for (const bool external : {false, true}) {
    SCOPED_TRACE(external ? "an interpreter named by COMSPEC" : "the built-in interpreter");
    TempDirectory board;
    const std::optional<RunResult> run = runOnAnImmutableLedger(board, external);
    if (!run) GTEST_SKIP() << kNoImmutableFile;
    // With the script it is rm and mv that complain, in words of their own, so the text is
    // compared for the built-in interpreter alone. The files must come out the same either way.
    if (!external) {
      EXPECT_EQ(
          afterBanner(run->standardOutput),
          std::string(kReport) + "Access denied\r\nDuplicate file name or file not found\r\n");
    }
    EXPECT_EQ(board.readFile("tolvy.dat"), kLedger);
    EXPECT_EQ(board.readFile("tolvy.tmp"), kUpdated);
  }
}

TEST(RefusedSwap, TheOutcomeSaysAnImmutableLedgerIsUnchanged) {
  for (const bool external : {false, true}) {
    SCOPED_TRACE(external ? "an interpreter named by COMSPEC" : "the built-in interpreter");
    TempDirectory board;
    const std::optional<RunResult> run = runOnAnImmutableLedger(board, external);
    if (!run) GTEST_SKIP() << kNoImmutableFile;
    // The figures are carried without the blanks of the printed report, and the last word tells a
    // launcher what became of the ledger, which the report line does not.
    EXPECT_EQ(run->outcome, "report 1 1 ledger=unchanged\n");
  }
}

// Tries the very thing the mount tests need, a file bind-mounted on itself inside its own mounts.
// It fails where the user or the host does not permit that, and the tests are then skipped.
bool ownMountsWork() {
  const TempDirectory probe;
  probe.writeFile("f", "");
  return runBinary("unshare", probe.path(),
                   {.arguments = {"-m", "/bin/sh", "-c", "mount --bind f f"},
                    .environment = withoutInterpreter()})
             .exitCode == 0;
}

// A file that is a mount point can be neither removed nor renamed: a read-only bind mount of
// the ledger keeps "del" from it, a bind mount of the work file keeps "ren" from it.
struct MountCase {
  const char* what;
  // Ends in "&& ", as runForOutcome needs it to.
  std::string setUp;
  std::string shown;  // after the report
  std::string outcome;
  // Nothing means that the ledger must be gone, since readFile gives an empty optional for a
  // missing file.
  std::optional<std::string> ledger;
};

// In the first case "del" fails, and "ren" fails after it because the old ledger is still there.
// In the second "del" succeeds and "ren" fails, so the one message is that of "ren" and the ledger
// is missing. Read-only takes a second mount command because a plain bind keeps the options of the
// file system it comes from.
const MountCase kMountCases[] = {
    {"the ledger mounted read-only",
     "mount --bind tolvy.dat tolvy.dat && mount -o remount,ro,bind tolvy.dat && ",
     "Access denied\r\nDuplicate file name or file not found\r\n", "report 1 1 ledger=unchanged\n",
     std::string(kLedger)},
    {"the work file mounted", "mount --bind tolvy.tmp tolvy.tmp && ",
     "Duplicate file name or file not found\r\n", "report 1 1 ledger=missing\n", std::nullopt},
};

RunResult runWithAMount(const TempDirectory& board, const MountCase& c) {
  board.writeFile("door.sys", dropFileBytes(52, "Ann", "20", "20"));
  board.writeFile("tolvy.dat", kLedger);
  // The work file must exist beforehand, as a bind mount needs an entry to be mounted on.
  board.writeFile("tolvy.tmp", "");
  return runForOutcome(board, c.setUp, true, withoutInterpreter());
}

TEST(RefusedSwap, ABindMountedLedgerOrWorkFileStays) {
  if (!ownMountsWork()) GTEST_SKIP() << "unshare -m and mount --bind do not work here";
  for (const MountCase& c : kMountCases) {
    SCOPED_TRACE(c.what);
    TempDirectory board;
    const RunResult run = runWithAMount(board, c);
    EXPECT_EQ(afterBanner(run.standardOutput), std::string(kReport) + c.shown);
    // The mounts ended with the run, so this reads the board's own entries.
    EXPECT_EQ(board.readFile("tolvy.dat"), c.ledger);
    // Both cases leave the complete update here, written through the mount in the second one.
    EXPECT_EQ(board.readFile("tolvy.tmp"), kUpdated);
  }
}

TEST(RefusedSwap, TheOutcomeSaysWhatABindMountLeft) {
  if (!ownMountsWork()) GTEST_SKIP() << "unshare -m and mount --bind do not work here";
  for (const MountCase& c : kMountCases) {
    SCOPED_TRACE(c.what);
    TempDirectory board;
    // A fresh board is used for each case, because the second one deletes its ledger.
    EXPECT_EQ(runWithAMount(board, c).outcome, c.outcome);
  }
}

}  // namespace
}  // namespace tolvy::testing
