/*
 * Forks a child that takes the chosen lock and keeps it until its process ends. The constructor
 * blocks until the child reports one byte, 'y' or 'n', on the first pipe; closing the second
 * pipe's write end later releases the child.
 */
#include "tests/support/lock_holder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace tolvy {

LockHolder::LockHolder(LockKind kind, const std::string& lockFile) {
  const std::string parent = std::filesystem::path(lockFile).parent_path().string();
  const std::string directory = parent.empty() ? "." : parent;
  int held[2];
  int letGo[2];
  if (::pipe(held) != 0 || ::pipe(letGo) != 0) return;
  child_ = ::fork();
  if (child_ == 0) {
    ::close(held[0]);
    ::close(letGo[1]);
    bool locked = false;
    if (kind == LockKind::directoryFlock) {
      const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY);
      locked = fd >= 0 && ::flock(fd, LOCK_EX) == 0;
    } else {
      const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT, 0644);
      // With l_start and l_len left zero, the lock covers the whole file, however long it grows.
      struct flock whole {};
      whole.l_type = F_WRLCK;
      whole.l_whence = SEEK_SET;
      const int command = kind == LockKind::classic ? F_SETLKW : F_OFD_SETLKW;
      locked = fd >= 0 && ::fcntl(fd, command, &whole) == 0;
    }
    const char taken = locked ? 'y' : 'n';
    [[maybe_unused]] const ssize_t told = ::write(held[1], &taken, 1);
    char any = 0;
    // Returns 0 once the parent closes its end; the child closed its own copy, which would
    // otherwise keep the pipe open.
    [[maybe_unused]] const ssize_t read = ::read(letGo[0], &any, 1);
    ::_exit(0);
  }
  ::close(held[1]);
  ::close(letGo[0]);
  letGo_ = letGo[1];
  char taken = 0;
  holding_ = child_ > 0 && ::read(held[0], &taken, 1) == 1 && taken == 'y';
  ::close(held[0]);
}

bool LockHolder::holding() const {
  return holding_ && child_ > 0 && ::waitpid(child_, nullptr, WNOHANG) == 0;
}

void LockHolder::letGo() {
  // Must precede the wait, since the child exits only at the pipe's end.
  if (letGo_ >= 0) ::close(letGo_);
  letGo_ = -1;
  if (child_ > 0) ::waitpid(child_, nullptr, 0);
  child_ = -1;
}

void LockHolder::kill() {
  if (child_ > 0) ::kill(child_, SIGKILL);
  letGo();
}

}  // namespace tolvy
