#pragma once

#include <map>
#include <string>

#include "host/host.h"

namespace tolvy::testing {

/// In-memory DOS files keyed by full path, with injectable errors and transfer counters.
class FakeFiles final : public host::FileStore, public host::Directory {
 public:
  std::map<std::string, std::string> files;  // full path -> bytes
  std::string currentDirectoryPath;          // DOS form without the leading backslash
  int reads = 0;
  int writes = 0;

  host::DosResult<host::Handle> open(std::string_view fullPath, host::Access access) override;
  host::DosResult<host::Handle> create(std::string_view fullPath) override;
  host::DosResult<std::size_t> read(host::Handle handle, std::span<char> buffer) override;
  host::DosResult<std::size_t> write(host::Handle handle, std::span<const char> bytes) override;
  host::DosError seekToEnd(host::Handle handle) override;
  host::DosError close(host::Handle handle) override;
  host::DosResult<bool> isCharacterDevice(host::Handle handle) override;
  host::DosError setRawMode(host::Handle handle) override;
  host::DosError extendedError() override;

  char currentDrive() override { return 'C'; }
  host::DosResult<std::string> currentDirectory(char drive) override;
  host::DosError remove(std::string_view fullPath) override;
  host::DosError rename(std::string_view fullPath, std::string_view newFullPath) override;
  bool lockCurrentDirectory() override { return locked = true; }
  void unlockCurrentDirectory() override { locked = false; }
  bool locked = false;
};

}  // namespace tolvy::testing
