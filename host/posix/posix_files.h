#pragma once

#include <map>
#include <optional>
#include <string>

#include "host/host.h"
#include "host/posix/host_path.h"

namespace tolvy::host {

/// Brings a directory's entries to the disk, after a rename in it; none where the file
/// system cannot sync a directory at all.
DosError syncDirectory(const std::string& directory);

/// DOS files and directories on a POSIX file system: drive C: is "/", names are found
/// case-insensitively and by their DOS short form, and a path that begins with the current
/// directory's DOS form is found from the working directory itself. The working directory's
/// own entries are never reached through a symbolic link, and one that is a FIFO, a socket or
/// a device is refused without ever being waited on.
class PosixFiles final : public FileStore, public Directory {
 public:
  PosixFiles() = default;
  PosixFiles(const PosixFiles&) = delete;
  PosixFiles& operator=(const PosixFiles&) = delete;
  ~PosixFiles() override;

  DosResult<Handle> open(std::string_view fullPath, Access access) override;
  DosResult<Handle> create(std::string_view fullPath) override;
  DosResult<std::size_t> read(Handle handle, std::span<char> buffer) override;
  DosResult<std::size_t> write(Handle handle, std::span<const char> bytes) override;
  DosResult<> seekToEnd(Handle handle) override;
  DosResult<> close(Handle handle) override;
  DosResult<bool> isCharacterDevice(Handle handle) override;
  DosResult<> setRawMode(Handle handle) override;

  char currentDrive() override;
  /// Read from the process at the first question and kept: nothing in a run changes it.
  DosResult<std::string> currentDirectory(char drive) override;
  DosResult<std::uint8_t> attributes(std::string_view fullPath) override;
  DosError remove(std::string_view fullPath) override;
  DosError rename(std::string_view fullPath, std::string_view newFullPath) override;
  /// The lock file is found in the working directory by its name as it stands.
  DosError lockDirectory(std::string_view lockName, std::string_view modelName,
                         std::chrono::milliseconds wait) override;
  void unlockDirectory() override;

 private:
  struct OpenHandle {
    bool regularFile = false;
    bool characterDevice = false;
    bool written = false;  // only then is there anything for close to sync
  };

  // A name just looked up and not yet opened, kept for the one call that comes next in the
  // same step, as host.h allows: the create after an open that found nothing, the open after a
  // create or after asking for the attributes. Each saves a directory listing.
  enum class Call { open, create, other };
  struct Lookup {
    std::string fullPath;
    HostPath found;
    Call usedBy = Call::open;
  };

  const DosResult<WorkingDirectory>& workingDirectory();
  /// The host path of a full path: the lookup kept for this call, or a new resolution.
  DosResult<HostPath> resolve(std::string_view fullPath, Call call);
  void keepLookup(std::string_view fullPath, HostPath found, Call usedBy);
  DosResult<Handle> openResolved(const HostPath& path, int flags);

  std::map<Handle, OpenHandle> handles_;
  int guardFd_ = -1;  // the directory, flocked, while the lock is held
  int lockFd_ = -1;   // the lock file, record-locked
  std::optional<DosResult<WorkingDirectory>> working_;
  std::optional<Lookup> lookup_;
};

}  // namespace tolvy::host
