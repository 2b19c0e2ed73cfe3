#include "host/posix/posix_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>
#include <vector>

#include "host/posix/errno_map.h"
#include "host/posix/host_path.h"
#include "text/dos_name.h"

namespace tolvy::host {
namespace {

constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY;
constexpr std::chrono::milliseconds kLongestLockPause{32};

// Never over an existing file. Where the file system cannot rename without replacing, a
// new link and the removal of the old one do the same; where it has no links either, a
// plain rename follows the caller's check that the name is free.
DosError renameWithoutReplacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return DosError::none;
  }
  if (errno != EINVAL && errno != ENOSYS) return dosErrorFromErrno(errno, HostCall::rename);
  if (::link(from.c_str(), to.c_str()) == 0) {
    if (::unlink(from.c_str()) == 0) return DosError::none;
    return dosErrorFromErrno(errno, HostCall::rename);
  }
  if (errno != EPERM && errno != EOPNOTSUPP) return dosErrorFromErrno(errno, HostCall::rename);
  if (::rename(from.c_str(), to.c_str()) == 0) return DosError::none;
  return dosErrorFromErrno(errno, HostCall::rename);
}

// What the working directory holds for the program: files, and directories that it refuses as
// DOS does. A link, a FIFO, a socket or a device there was put there by someone else.
bool isBoardEntry(mode_t mode) {
  return S_ISREG(mode) || S_ISDIR(mode);
}

bool isPlantedEntry(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && !isBoardEntry(status.st_mode);
}

}  // namespace

// A file system that cannot sync a directory says so; that is no failure of the rename.
DosError syncDirectory(const std::string& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return dosErrorFromErrno(errno, HostCall::rename);
  DosError error = DosError::none;
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
    error = dosErrorFromErrno(errno, HostCall::rename);
  }
  ::close(fd);
  return error;
}

PosixFiles::~PosixFiles() {
  unlockDirectory();
  for (const auto& [handle, open] : handles_) ::close(handle);
}

const DosResult<WorkingDirectory>& PosixFiles::workingDirectory() {
  if (!working_) working_.emplace(readWorkingDirectory());
  return *working_;
}

void PosixFiles::keepLookup(std::string_view fullPath, HostPath found, Call usedBy) {
  lookup_ = Lookup{std::string(fullPath), std::move(found), usedBy};
}

DosResult<HostPath> PosixFiles::resolve(std::string_view fullPath, Call call) {
  std::optional<Lookup> kept = std::exchange(lookup_, std::nullopt);
  if (kept && kept->usedBy == call && kept->fullPath == fullPath) return std::move(kept->found);
  const DosResult<WorkingDirectory>& working = workingDirectory();
  // Without a working directory every path is found from the root.
  return resolveHostPath(fullPath, working.ok() ? working.value : WorkingDirectory{});
}

DosResult<Handle> PosixFiles::openResolved(const HostPath& path, int flags) {
  // In the working directory the kernel refuses a link, so none can be planted between the
  // lookup and the open; and the open never waits, as it would on a FIFO without a writer:
  // what it opened is looked at before anything else.
  if (path.inWorkingDirectory) flags |= O_NOFOLLOW | O_NONBLOCK;
  int fd = -1;
  do {
    fd = ::open(path.path().c_str(), flags | kOpenFlags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    return dosErrorFromErrno(errno, (flags & O_CREAT) != 0 ? HostCall::create : HostCall::open);
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
    // A directory opens for reading on POSIX, never on DOS.
    ::close(fd);
    return DosError::accessDenied;
  }
  if (path.inWorkingDirectory) {
    if (!isBoardEntry(status.st_mode)) {
      ::close(fd);
      return DosError::accessDenied;
    }
    // A file's reads and writes wait as usual again.
    if (::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      const DosError error = dosErrorFromErrno(errno, HostCall::open);
      ::close(fd);
      return error;
    }
  }
  handles_[fd] = OpenHandle{.regularFile = S_ISREG(status.st_mode),
                            .characterDevice = S_ISCHR(status.st_mode)};
  return fd;
}

DosResult<Handle> PosixFiles::open(std::string_view fullPath, Access access) {
  const DosResult<HostPath> resolved = resolve(fullPath, Call::open);
  if (!resolved.ok()) return resolved.error;
  if (!resolved.value.exists) {
    keepLookup(fullPath, resolved.value, Call::create);
    return DosError::fileNotFound;
  }
  return openResolved(resolved.value, access == Access::read ? O_RDONLY : O_WRONLY);
}

DosResult<Handle> PosixFiles::create(std::string_view fullPath) {
  const DosResult<HostPath> resolved = resolve(fullPath, Call::create);
  if (!resolved.ok()) return resolved.error;
  const DosResult<Handle> created = openResolved(resolved.value, O_WRONLY | O_CREAT | O_TRUNC);
  if (created.ok()) {
    HostPath made = resolved.value;
    made.exists = true;
    keepLookup(fullPath, std::move(made), Call::open);
  }
  return created;
}

DosResult<std::size_t> PosixFiles::read(Handle handle, std::span<char> buffer) {
  if (!handles_.contains(handle)) return DosError::invalidHandle;
  for (;;) {
    const ssize_t got = ::read(handle, buffer.data(), buffer.size());
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return dosErrorFromErrno(errno, HostCall::read);
  }
}

DosResult<std::size_t> PosixFiles::write(Handle handle, std::span<const char> bytes) {
  const auto found = handles_.find(handle);
  if (found == handles_.end()) return DosError::invalidHandle;
  found->second.written = true;
  if (bytes.empty()) {
    if (!found->second.regularFile) return std::size_t{0};
    const off_t position = ::lseek(handle, 0, SEEK_CUR);
    if (position < 0 || ::ftruncate(handle, position) != 0) {
      const DosError error = dosErrorFromErrno(errno, HostCall::write);
      if (error != DosError::none) return error;
    }
    return std::size_t{0};
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(handle, bytes.data() + done, bytes.size() - done);
    if (put > 0) {
      done += static_cast<std::size_t>(put);
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) {
      const DosError error = dosErrorFromErrno(errno, HostCall::write);
      if (error != DosError::none) return error;
    }
    break;  // a full disk or a size limit: the write is short
  }
  return done;
}

DosResult<> PosixFiles::seekToEnd(Handle handle) {
  if (!handles_.contains(handle)) return DosError::invalidHandle;
  // A device or a pipe has no position; DOS moves nothing there either.
  if (::lseek(handle, 0, SEEK_END) < 0 && errno != ESPIPE) {
    return dosErrorFromErrno(errno, HostCall::seek);
  }
  return DosError::none;
}

DosResult<> PosixFiles::close(Handle handle) {
  const auto found = handles_.find(handle);
  if (found == handles_.end()) return DosError::invalidHandle;
  DosError error = DosError::none;
  if (found->second.written && found->second.regularFile) {
    int synced = 0;
    do {
      synced = ::fsync(handle);
    } while (synced != 0 && errno == EINTR);
    if (synced != 0) error = dosErrorFromErrno(errno, HostCall::close);
  }
  handles_.erase(found);
  // The descriptor is gone after close whatever it answers, so EINTR is not retried.
  if (::close(handle) != 0 && errno != EINTR && error == DosError::none) {
    error = dosErrorFromErrno(errno, HostCall::close);
  }
  return error;
}

DosResult<bool> PosixFiles::isCharacterDevice(Handle handle) {
  const auto found = handles_.find(handle);
  if (found == handles_.end()) return DosError::invalidHandle;
  return found->second.characterDevice;
}

// POSIX hands a device's bytes through as they are; there is no cooked mode to leave.
DosResult<> PosixFiles::setRawMode(Handle handle) {
  if (!handles_.contains(handle)) return DosError::invalidHandle;
  return DosError::none;
}

char PosixFiles::currentDrive() {
  return 'C';
}

DosResult<std::string> PosixFiles::currentDirectory(char drive) {
  if (drive != 'C') return DosError::invalidDrive;
  const DosResult<WorkingDirectory>& working = workingDirectory();
  if (!working.ok()) return working.error;
  return working.value.dosForm;
}

DosResult<std::uint8_t> PosixFiles::attributes(std::string_view fullPath) {
  const DosResult<HostPath> resolved = resolve(fullPath, Call::other);
  if (!resolved.ok()) return resolved.error;
  if (!resolved.value.exists) return DosError::fileNotFound;
  const std::string path = resolved.value.path();
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return dosErrorFromErrno(errno, HostCall::open);
  if (resolved.value.inWorkingDirectory && !isBoardEntry(status.st_mode)) {
    return DosError::accessDenied;
  }
  if (S_ISLNK(status.st_mode) && ::stat(path.c_str(), &status) != 0) {
    return dosErrorFromErrno(errno, HostCall::open);
  }
  keepLookup(fullPath, resolved.value, Call::open);
  if (S_ISDIR(status.st_mode)) return kDirectoryAttribute;
  return S_ISREG(status.st_mode) ? kArchiveAttribute : kDeviceAttribute;
}

DosError PosixFiles::remove(std::string_view fullPath) {
  const DosResult<HostPath> resolved = resolve(fullPath, Call::other);
  if (!resolved.ok()) return resolved.error;
  if (!resolved.value.exists) return DosError::fileNotFound;
  if (::unlink(resolved.value.path().c_str()) != 0) {
    return dosErrorFromErrno(errno, HostCall::remove);
  }
  return DosError::none;
}

DosError PosixFiles::rename(std::string_view fullPath, std::string_view newFullPath) {
  lookup_.reset();
  const DosResult<WorkingDirectory>& working = workingDirectory();
  const DosResult<ParentDirectory> parent =
      resolveParentDirectory(fullPath, working.ok() ? working.value : WorkingDirectory{});
  if (!parent.ok()) return parent.error;
  const std::string& directory = parent.value.directory;

  const std::string_view newName = text::lastComponent(newFullPath);
  if (newName.empty() || newName.find('\0') != std::string_view::npos) {
    return DosError::accessDenied;
  }
  // Both names in one look at the directory. The new name is taken when any entry answers
  // to it, not only one spelled alike.
  const std::string_view names[] = {parent.value.last, newName};
  const DosResult<std::vector<std::optional<std::string>>> found = findEntries(directory, names);
  if (!found.ok()) return found.error;
  const std::optional<std::string>& source = found.value[0];
  const std::optional<std::string>& taken = found.value[1];
  if (!source) return DosError::fileNotFound;
  if (taken) {
    const bool planted = parent.value.isWorkingDirectory &&
                         isPlantedEntry(HostPath{directory, *taken, true, true}.path());
    return planted ? DosError::accessDenied : DosError::fileExists;
  }

  const HostPath from{directory, *source, true, parent.value.isWorkingDirectory};
  const HostPath to{directory, text::lowerAscii(newName), false, parent.value.isWorkingDirectory};
  const DosError renamed = renameWithoutReplacing(from.path(), to.path());
  if (renamed != DosError::none) return renamed;
  // The rename is done whatever the sync answers; only whether it lasts is in doubt.
  return syncDirectory(directory) == DosError::none ? DosError::none : DosError::writeFault;
}

namespace {

// The descriptor of an open lock file when it is a regular file, closed when it is not.
DosResult<int> regularFileOnly(int fd) {
  struct stat status {};
  const bool looked = ::fstat(fd, &status) == 0;
  const DosError error = looked ? DosError::accessDenied : dosErrorFromErrno(errno, HostCall::open);
  if (looked && S_ISREG(status.st_mode)) return fd;
  ::close(fd);
  return error;
}

// The lock file, opened for writing as a write lock needs, never read or written. It is one
// of the working directory's own names: the open neither follows a link nor waits on a FIFO,
// and anything but a regular file is refused. Made when missing with the mode of the model
// file, umask or not, so that the users every node runs as can open it as they can the
// ledger; without a model, as any created file is made.
DosResult<int> openLockFile(const std::string& name, const std::string& model) {
  constexpr int kFlags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  for (;;) {
    int fd = ::open(name.c_str(), kFlags);
    if (fd < 0 && errno == ENOENT) {
      struct stat modelStatus {};
      const bool modelled =
          ::fstatat(AT_FDCWD, model.c_str(), &modelStatus, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISREG(modelStatus.st_mode);
      const mode_t mode = modelled ? (modelStatus.st_mode & 0666) : 0666;
      fd = ::open(name.c_str(), kFlags | O_CREAT | O_EXCL, mode);
      if (fd < 0 && errno == EEXIST) continue;  // another run made it first
      if (fd >= 0 && modelled && ::fchmod(fd, mode) != 0) {
        const DosError error = dosErrorFromErrno(errno, HostCall::create);
        ::close(fd);
        return error;
      }
    }
    if (fd < 0 && errno == EINTR) continue;
    if (fd < 0) return dosErrorFromErrno(errno, HostCall::open);
    return regularFileOnly(fd);
  }
}

// An open-file-description lock belongs to this open of the file alone, and is freed when
// it is closed; a kernel without them answers EINVAL, and a classic record lock of the
// process serves, as the process opens the lock file nowhere else. A classic lock held by
// another may answer EACCES, told as EAGAIN.
int setWriteLock(int fd, bool& classic) {
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  if (!classic) {
    if (::fcntl(fd, F_OFD_SETLK, &whole) == 0) return 0;
    if (errno != EINVAL) return -1;
    classic = true;
  }
  if (::fcntl(fd, F_SETLK, &whole) == 0) return 0;
  if (errno == EACCES) errno = EAGAIN;
  return -1;
}

using Deadline = std::chrono::steady_clock::time_point;

// Neither lock can wait for a time, so each is asked for again after short pauses while
// another holds it, until the deadline; the pauses grow, so a long wait costs few calls and a
// short one little time. 0, or -1 with errno (EWOULDBLOCK: still held at the deadline).
template <typename Attempt>
int lockByDeadline(Deadline deadline, Attempt attempt) {
  std::chrono::milliseconds pause{1};
  for (;;) {
    if (attempt() == 0) return 0;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return -1;
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return -1;
    std::this_thread::sleep_for(std::min(pause, left));
    pause = std::min(pause * 2, kLongestLockPause);
  }
}

// The guard on this machine: flock on the directory itself, which runs took before the lock
// file, and which sysops' `flock DIR` still takes. A file system that passes record locks on
// through one process of its own (FUSE file systems that forward locks) makes every run on
// one machine the same owner of the record lock, which then keeps none of them apart; flock
// does. A guard only: where the file system will not flock the directory (NFS, SMB), the
// record lock alone stands. -1 then; lockViolation when another holds it past the deadline.
DosResult<int> takeDirectoryGuard(Deadline deadline) {
  const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (lockByDeadline(deadline, [fd] { return ::flock(fd, LOCK_EX | LOCK_NB); }) == 0) return fd;
  const bool held = errno == EWOULDBLOCK;
  ::close(fd);
  if (held) return DosError::lockViolation;
  return -1;
}

}  // namespace

// The guard first, then the lock file's record lock, within one wait; given back in the
// reverse order, so that no other run on a machine whose record locks are all one owner's
// opens the lock file while this run's lock stands.
DosError PosixFiles::lockDirectory(std::string_view lockName, std::string_view modelName,
                                   std::chrono::milliseconds wait) {
  if (lockFd_ >= 0) return DosError::none;
  const Deadline deadline = std::chrono::steady_clock::now() + wait;
  const DosResult<int> guard = takeDirectoryGuard(deadline);
  if (!guard.ok()) return guard.error;
  guardFd_ = guard.value;
  const DosResult<int> opened = openLockFile(std::string(lockName), std::string(modelName));
  if (!opened.ok()) {
    unlockDirectory();
    return opened.error;
  }
  lockFd_ = opened.value;
  bool classic = false;
  if (lockByDeadline(deadline, [this, &classic] { return setWriteLock(lockFd_, classic); }) != 0) {
    const DosError error = dosErrorFromErrno(errno, HostCall::lock);
    unlockDirectory();
    return error;
  }
  return DosError::none;
}

// Closing the lock file's only descriptor frees its lock, of either kind, and closing the
// directory's frees the guard.
void PosixFiles::unlockDirectory() {
  if (lockFd_ >= 0) ::close(lockFd_);
  lockFd_ = -1;
  if (guardFd_ >= 0) ::close(guardFd_);
  guardFd_ = -1;
}

}  // namespace tolvy::host
