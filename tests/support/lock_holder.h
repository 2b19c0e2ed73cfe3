#pragma once

// A process of the test's own that holds the ledger directory's lock, as another run, an
// older run, a file server's lock manager or a sysop's command would.

#include <string>

namespace tolvy {

enum class LockKind { openFileDescription, classic, directoryFlock };

// Another process holds the lock file's record lock until told to let go by the end of the
// pipe it waits on: with an open-file-description lock, as another run does, or with a
// classic record lock, as a file server's lock manager may; or the guard alone, flock on the
// directory, as an older run or a sysop's `flock DIR` takes it.
/// In the directory of `lockFile`. POSIX only.
class LockHolder {
 public:
  LockHolder(LockKind kind, const std::string& lockFile);
  ~LockHolder() { letGo(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  /// Whether it took the lock and holds it still.
  bool holding() const;
  /// Lets go and waits for the holder to end.
  void letGo();
  /// Ends the holder as a crash would.
  void kill();

 private:
  int child_ = -1;
  int letGo_ = -1;
  bool holding_ = false;
};

}  // namespace tolvy
