#pragma once

#include <map>
#include <string>

#include "host/host.h"
#include "host/win32/win32_path.h"

namespace tolvy::host {

/// DOS files and directories on Windows' own drives: names are found in listings, by name
/// and by short form, and a path that begins with the current directory's DOS form is found
/// from the working directory itself. Files are written with WriteFile, byte for byte.
class Win32Files final : public FileStore, public Directory {
 public:
  Win32Files() = default;
  Win32Files(const Win32Files&) = delete;
  Win32Files& operator=(const Win32Files&) = delete;
  ~Win32Files() override;

  DosResult<Handle> open(std::string_view fullPath, Access access) override;
  DosResult<Handle> create(std::string_view fullPath) override;
  DosResult<std::size_t> read(Handle handle, std::span<char> buffer) override;
  DosResult<std::size_t> write(Handle handle, std::span<const char> bytes) override;
  DosResult<> seekToEnd(Handle handle) override;
  DosResult<> close(Handle handle) override;
  DosResult<bool> isCharacterDevice(Handle handle) override;
  DosResult<> setRawMode(Handle handle) override;

  char currentDrive() override;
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
    void* handle = nullptr;
    bool diskFile = false;
    bool written = false;  // only then is there anything for close to flush
  };

  /// What a call reaches: the entry a link leads to, or the link itself.
  enum class Through { entry, link };

  /// The host path of a full path, from the working directory as it is now.
  DosResult<Win32Path> resolve(std::string_view fullPath, Through through);
  DosResult<Handle> openResolved(const Win32Path& path, Access access, bool create);
  OpenHandle* find(Handle handle);

  std::map<Handle, OpenHandle> handles_;
  Handle nextHandle_ = 5;     // 0 to 4 are DOS's standard handles
  void* lockFile_ = nullptr;  // the lock file's handle while its lock is held
};

}  // namespace tolvy::host
