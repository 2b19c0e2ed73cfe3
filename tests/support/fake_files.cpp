#include "tests/support/fake_files.h"

namespace tolvy::testing {

using host::DosError;

host::DosResult<host::Handle> FakeFiles::open(std::string_view, host::Access) {
  return DosError::fileNotFound;
}
host::DosResult<host::Handle> FakeFiles::create(std::string_view) { return DosError::accessDenied; }
host::DosResult<std::size_t> FakeFiles::read(host::Handle, std::span<char>) {
  return DosError::accessDenied;
}
host::DosResult<std::size_t> FakeFiles::write(host::Handle, std::span<const char>) {
  return DosError::accessDenied;
}
DosError FakeFiles::seekToEnd(host::Handle) { return DosError::none; }
DosError FakeFiles::close(host::Handle) { return DosError::none; }
host::DosResult<bool> FakeFiles::isCharacterDevice(host::Handle) { return false; }
DosError FakeFiles::setRawMode(host::Handle) { return DosError::none; }
DosError FakeFiles::extendedError() { return DosError::none; }
host::DosResult<std::string> FakeFiles::currentDirectory(char drive) {
  if (drive != 'C') return DosError::invalidDrive;
  return currentDirectoryPath;
}
DosError FakeFiles::remove(std::string_view) { return DosError::fileNotFound; }
DosError FakeFiles::rename(std::string_view, std::string_view) { return DosError::fileNotFound; }

}  // namespace tolvy::testing
