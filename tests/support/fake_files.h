#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/host.h"

namespace tolvy::testing {

/// One injected failure: the call of its kind that comes after `after` successful ones
/// gives `error`, once, with `extended` as its extended error (none: the error itself).
struct InjectedError {
  host::DosError error = host::DosError::none;
  int after = 0;
  host::DosError extended = host::DosError::none;
};

/// In-memory DOS files keyed by full path, with injectable errors and transfer counters.
///
///   fake.files["C:\\BBS\\DOOR.SYS"] = bytes;   // the directory C:\BBS exists with it
///   fake.currentDirectoryPath = "BBS";         // "door.sys" is now C:\BBS\DOOR.SYS
///
/// Keys use backslashes; a path given with slashes or in lower case finds the same file.
/// A directory exists when it is the root or the current directory, is listed in
/// directories, or holds a file.
class FakeFiles final : public host::FileStore, public host::Directory {
 public:
  std::map<std::string, std::string> files;  // full path -> bytes
  std::set<std::string> directories;         // full paths of directories, e.g. "C:\\EMPTY"
  std::set<std::string> characterDevices;    // full paths that open as character devices;
                                             // reads take from, writes append to files[path]
  std::string currentDirectoryPath;          // DOS form without the leading backslash

  int reads = 0;                   // read calls
  int writes = 0;                  // write calls with bytes
  int cuts = 0;                    // write calls with a count of zero
  std::vector<std::string> calls;  // "open C:\X read", "create C:\X", "read 5", "close 5"...

  InjectedError openError;
  InjectedError openAfterCreateError;  // the open that follows a create of the same path
  InjectedError createError;
  InjectedError readError;
  InjectedError writeError;  // counts cuts and writes alike
  InjectedError seekError;
  InjectedError closeError;
  InjectedError rawModeError;
  InjectedError attributesError;
  InjectedError removeError;
  InjectedError renameError;  // writeFault: given after the rename is done
  /// A disk file cannot grow beyond this many bytes; a write that would is short.
  std::optional<std::size_t> fileSizeLimit;
  /// How lockDirectory answers: none takes the lock, lockViolation is another's lock (or a
  /// host's guard of this machine) held through the whole wait, invalidFunction a file system that
  /// cannot lock at all, any other error a lock that could not be taken (a lock file refused, no
  /// memory, an I/O error).
  host::DosError lockAnswer = host::DosError::none;
  std::chrono::milliseconds lockWait{};  // the wait the last lockDirectory was given
  std::string lockName;                  // and the lock file it was asked for
  std::string lockModelName;             // and the file whose mode a new one takes
  bool locked = false;
  std::optional<std::size_t> openHandlesAtUnlock;  // at the last unlockDirectory of a lock held

  /// Handles opened or created and not yet closed.
  std::size_t openHandleCount() const { return handles_.size(); }
  /// The bytes of a file, or nothing when there is no such file.
  std::optional<std::string> fileBytes(std::string_view fullPath) const;

  host::DosResult<host::Handle> open(std::string_view fullPath, host::Access access) override;
  host::DosResult<host::Handle> create(std::string_view fullPath) override;
  host::DosResult<std::size_t> read(host::Handle handle, std::span<char> buffer) override;
  host::DosResult<std::size_t> write(host::Handle handle, std::span<const char> bytes) override;
  host::DosResult<> seekToEnd(host::Handle handle) override;
  host::DosResult<> close(host::Handle handle) override;
  host::DosResult<bool> isCharacterDevice(host::Handle handle) override;
  host::DosResult<> setRawMode(host::Handle handle) override;

  char currentDrive() override { return 'C'; }
  host::DosResult<std::string> currentDirectory(char drive) override;
  host::DosResult<std::uint8_t> attributes(std::string_view fullPath) override;
  host::DosError remove(std::string_view fullPath) override;
  host::DosError rename(std::string_view fullPath, std::string_view newFullPath) override;
  host::DosError lockDirectory(std::string_view name, std::string_view modelName,
                               std::chrono::milliseconds wait) override;
  void unlockDirectory() override;

 private:
  struct OpenHandle {
    std::string key;
    host::Access access = host::Access::read;
    std::size_t position = 0;
    bool device = false;
  };

  // The key of an existing file or device, or the error that DOS would give for it.
  host::DosResult<std::string> findFile(std::string_view fullPath) const;
  bool directoryExists(const std::string& key) const;
  OpenHandle* handle(host::Handle handle);
  host::Handle addHandle(OpenHandle open);

  std::map<host::Handle, OpenHandle> handles_;
  host::Handle nextHandle_ = 5;
  std::string justCreated_;
};

}  // namespace tolvy::testing
