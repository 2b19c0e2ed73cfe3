#pragma once

#include <map>
#include <string>

#include "host/host.h"
#include "host/posix/host_path.h"

namespace tolvy::host {

/// DOS files and directories on a POSIX file system: drive C: is "/", names are found
/// case-insensitively and by their DOS short form, and a path that begins with the current
/// directory's DOS form is found from the working directory itself.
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
  DosError seekToEnd(Handle handle) override;
  DosError close(Handle handle) override;
  DosResult<bool> isCharacterDevice(Handle handle) override;
  DosError setRawMode(Handle handle) override;
  DosError extendedError() override;

  char currentDrive() override;
  DosResult<std::string> currentDirectory(char drive) override;
  DosError remove(std::string_view fullPath) override;
  DosError rename(std::string_view fullPath, std::string_view newFullPath) override;
  bool lockLedgerUpdates() override;
  void unlockLedgerUpdates() override;

 private:
  struct OpenHandle {
    bool regularFile = false;
    bool written = false;  // only then is there anything for close to sync
  };

  DosError fail(DosError error);
  /// The host path of a full path, from the working directory as it is now.
  DosResult<HostPath> resolve(std::string_view fullPath);
  DosResult<Handle> openResolved(const std::string& path, int flags);

  std::map<Handle, OpenHandle> handles_;
  DosError lastError_ = DosError::none;
  int lockFd_ = -1;
};

}  // namespace tolvy::host
