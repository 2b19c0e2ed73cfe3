// The directory's lock on its lock file, tolvy.lck: a record lock that other processes, and
// through a network file system other machines, meet; taken after a guard of this machine,
// flock on the directory itself.

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "host/posix/posix_files.h"
#include "tests/host/temp_working_directory.h"
#include "tests/support/lock_holder.h"

namespace tolvy {
namespace {

using host::DosError;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kLockFile = "tolvy.lck";
constexpr const char* kLedger = "tolvy.dat";

// Whether a lock of another open of the lock file would be refused now.
bool lockedForOthers() {
  // Without O_CREAT a missing lock file gives no descriptor, so it counts as not locked and the
  // probe leaves no file behind.
  const int fd = ::open(kLockFile, O_RDWR);
  // The zeroed start and length mean from offset 0 to the end of the file however long it is, so
  // even the empty lock file is covered. F_OFD_SETLK also needs l_pid to be zero.
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  // An open-file-description lock belongs to this open, not to the process, so it collides even
  // with a lock that the same test process holds through another descriptor. A classic F_SETLK
  // would not see that one. If the probe succeeds, closing the descriptor drops the lock again.
  const bool refused = fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &whole) != 0 && errno == EAGAIN;
  if (fd >= 0) ::close(fd);
  return refused;
}

// Whether another's flock on the directory would be refused now.
bool directoryFlockedForOthers() {
  const int fd = ::open(".", O_RDONLY | O_DIRECTORY);
  // flock also belongs to the open, so a fresh open of the directory is refused even when the
  // holder is this very process.
  const bool refused = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  if (fd >= 0) ::close(fd);
  return refused;
}

// From here on, every flock of this process fails with `error`, as on a file system that
// will not flock a directory (NFS answers EBADF for a directory opened for reading).
bool refuseFlock(int error) {
  // The program loads the system call's number. On SYS_flock it goes on to the next instruction,
  // which returns the error; on another number it skips one and allows the call.
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_flock, 0, 1),
      BPF_STMT(BPF_RET | BPF_K,
               SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  // An unprivileged process may install a filter only after giving up new privileges. A filter
  // cannot be taken off again, so this belongs in a process about to end.
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

mode_t modeOf(const char* name) {
  struct stat status {};
  // Uses lstat, so a link planted at the name would give its own mode. A missing file gives 0.
  return ::lstat(name, &status) == 0 ? status.st_mode & 07777 : 0;
}

class LockFileTest : public ::testing::Test {
 protected:
  DosError lock(std::chrono::milliseconds wait) {
    return posix.lockDirectory(kLockFile, kLedger, wait);
  }

  testing::TempWorkingDirectory temp;
  host::PosixFiles posix;
};

TEST_F(LockFileTest, LocksTheWholeLockFileAndGivesItBack) {
  ASSERT_EQ(lock(0ms), DosError::none);
  // A second call by the holder succeeds without waiting and does not nest: the single effective
  // unlock below is enough to free the file.
  EXPECT_EQ(lock(0ms), DosError::none);  // held already
  EXPECT_TRUE(lockedForOthers());
  posix.unlockDirectory();
  posix.unlockDirectory();  // harmless when not held
  EXPECT_FALSE(lockedForOthers());
  // Made once, never removed, never written.
  EXPECT_EQ(fs::file_size(kLockFile), 0u);
  // Locks again over the file left by the first round, to show that an existing lock file is
  // reused and stays empty.
  ASSERT_EQ(lock(0ms), DosError::none);
  posix.unlockDirectory();
  EXPECT_EQ(fs::file_size(kLockFile), 0u);
}

TEST_F(LockFileTest, MakesTheLockFileWithTheLedgersMode) {
  // Under 022 a plain create would cut 0660 to 0640 and 0666 to 0644. The expected modes of the
  // first two cases are thus reached only if the ledger's mode is applied in spite of the umask.
  const mode_t umask = ::umask(022);
  struct Case {
    const char* what;
    mode_t ledger;  // 0: no ledger
    mode_t made;
  } cases[] = {
      {"a ledger the nodes' group may write", 0660, 0660},
      {"a ledger for all", 0666, 0666},
      {"a ledger for its owner alone", 0600, 0600},
      {"no ledger: as a created file, under the umask", 0, 0644},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both files go, because an existing lock file would keep the mode of the case before.
    fs::remove(kLockFile);
    fs::remove(kLedger);
    if (c.ledger != 0) {
      testing::writeHostFile(kLedger, "Ann  1  1  2  2\r\n");
      ASSERT_EQ(::chmod(kLedger, c.ledger | S_IXUSR), 0);  // no execute bit is copied
    }
    host::PosixFiles files;
    ASSERT_EQ(files.lockDirectory(kLockFile, kLedger, 0ms), DosError::none);
    EXPECT_EQ(modeOf(kLockFile), c.made);
    files.unlockDirectory();
  }
  // A lock file that is there keeps its own mode.
  ASSERT_EQ(::chmod(kLockFile, 0640), 0);
  ASSERT_EQ(lock(0ms), DosError::none);
  EXPECT_EQ(modeOf(kLockFile), 0640u);
  ::umask(umask);
}

TEST_F(LockFileTest, RefusesAnythingButARegularFileInItsPlaceWithoutWaiting) {
  testing::writeHostFile("elsewhere", "precious");
  const auto makeSocket = [] {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, kLockFile);
    // Binding creates the socket's name in the directory. The name stays after the descriptor is
    // closed, which is what the case needs.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
  };
  struct Case {
    const char* what;
    std::function<bool()> plant;
  } cases[] = {
      {"a link to a file", [] { return ::symlink("elsewhere", kLockFile) == 0; }},
      {"a dangling link", [] { return ::symlink("nowhere", kLockFile) == 0; }},
      {"a link to a device", [] { return ::symlink("/dev/null", kLockFile) == 0; }},
      {"a FIFO", [] { return ::mkfifo(kLockFile, 0666) == 0; }},
      {"a socket", makeSocket},
      {"a directory", [] { return ::mkdir(kLockFile, 0777) == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.plant());
    const fs::file_type planted = fs::symlink_status(kLockFile).type();
    const auto start = std::chrono::steady_clock::now();
    // The long wait makes the difference visible: retrying until the deadline would take 30
    // seconds, while a refusal at once stays under the 10 allowed below.
    EXPECT_EQ(lock(30s), DosError::accessDenied);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);  // nothing waited on it
    // symlink_status looks at the entry itself, so a link that had been replaced by a regular file
    // would show here.
    EXPECT_EQ(fs::symlink_status(kLockFile).type(), planted);
    fs::remove(kLockFile);
  }
  EXPECT_EQ(testing::readHostFile("elsewhere"), "precious");
  EXPECT_FALSE(fs::exists("nowhere"));
}

TEST_F(LockFileTest, GivesUpALockThatAnotherProcessHoldsAtTheEndOfTheWait) {
  // The lock must respect both kinds of record lock, since another program may use the classic,
  // per-process kind.
  for (const LockKind kind : {LockKind::openFileDescription, LockKind::classic}) {
    SCOPED_TRACE(kind == LockKind::classic ? "a classic record lock" : "another run's lock");
    LockHolder other(kind, kLockFile);
    ASSERT_TRUE(other.holding());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(lock(300ms), DosError::lockViolation);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
    posix.unlockDirectory();  // nothing was taken
    other.letGo();
    // Succeeds only if the failed attempt left nothing half taken and the other holder's release
    // is noticed.
    EXPECT_EQ(lock(300ms), DosError::none);
    posix.unlockDirectory();
  }
}

TEST_F(LockFileTest, WaitsForAnotherHoldingTheDirectoryGuardFirst) {
  LockHolder older(LockKind::directoryFlock, kLockFile);
  ASSERT_TRUE(older.holding());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(lock(300ms), DosError::lockViolation);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
  EXPECT_FALSE(fs::exists(kLockFile));  // the guard comes before the lock file
  older.letGo();
  ASSERT_EQ(lock(0ms), DosError::none);
  EXPECT_TRUE(directoryFlockedForOthers());
  EXPECT_TRUE(lockedForOthers());
  posix.unlockDirectory();
  EXPECT_FALSE(directoryFlockedForOthers());
  EXPECT_FALSE(lockedForOthers());
}

TEST_F(LockFileTest, TakesTheRecordLockAloneWhereTheDirectoryCannotBeFlocked) {
  for (const int error : {EBADF, ENOLCK, EINVAL, ENOMEM, EIO}) {
    SCOPED_TRACE(::strerrorname_np(error));
    // The child sends its result through the first pipe. The second has no data: the parent closes
    // its end when the child may let go.
    int answer[2];
    int letGo[2];
    ASSERT_EQ(::pipe(answer), 0);
    ASSERT_EQ(::pipe(letGo), 0);
    // The filter stays for the life of a process, so a child takes it and each error gets a new
    // one. The parent can still use flock for its own probe.
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(answer[0]);
      ::close(letGo[1]);
      // This value reaches the parent unchanged if the filter could not be set, and makes it skip
      // the test.
      char said = 'x';  // no filter here
      host::PosixFiles files;
      if (refuseFlock(error))
        said = static_cast<char>(files.lockDirectory(kLockFile, kLedger, 30s));
      [[maybe_unused]] const ssize_t told = ::write(answer[1], &said, 1);
      char any = 0;
      // Blocks until the parent closes the other end, which keeps the record lock held while the
      // parent probes it.
      [[maybe_unused]] const ssize_t read = ::read(letGo[0], &any, 1);
      ::_exit(0);
    }
    ::close(answer[1]);
    ::close(letGo[0]);
    char said = 0;
    // Waiting for the answer orders the two processes: the probes below run only after the child's
    // attempt is over.
    ASSERT_EQ(::read(answer[0], &said, 1), 1);
    ::close(answer[0]);
    if (said == 'x') {
      ::close(letGo[1]);
      ::waitpid(child, nullptr, 0);
      GTEST_SKIP() << "a seccomp filter may not be set here; it stands for a file system that "
                      "will not flock a directory";
    }
    EXPECT_EQ(static_cast<DosError>(said), DosError::none);
    EXPECT_TRUE(lockedForOthers());
    // The guard is free although the record lock is held, so the child did go on without it.
    EXPECT_FALSE(directoryFlockedForOthers());
    ::close(letGo[1]);
    ::waitpid(child, nullptr, 0);
    // The child has ended by now without unlocking; the kernel freed its lock when it closed the
    // descriptors.
    EXPECT_FALSE(lockedForOthers());
  }
}

TEST_F(LockFileTest, TakesTheLockWhenAnotherProcessLetsGoDuringTheWait) {
  LockHolder other(LockKind::openFileDescription, kLockFile);
  ASSERT_TRUE(other.holding());
  std::thread letGo([&] {
    std::this_thread::sleep_for(100ms);  // well inside the wait
    other.letGo();
  });
  // The wait is far longer than the holder's 100 ms, so a slow machine does not turn this into a
  // timeout.
  EXPECT_EQ(lock(30s), DosError::none);
  letGo.join();
}

TEST_F(LockFileTest, TheLockOfAKilledHolderIsFreed) {
  LockHolder other(LockKind::openFileDescription, kLockFile);
  ASSERT_TRUE(other.holding());
  // The holder gets no chance to unlock, so the lock must go with the process and the file left
  // behind must not count as held.
  other.kill();
  EXPECT_EQ(lock(30s), DosError::none);
}

}  // namespace
}  // namespace tolvy
