#include "host/posix/posix_files.h"

namespace tolvy::host {

DosResult<Handle> PosixFiles::open(std::string_view, Access) { return DosError::fileNotFound; }
DosResult<Handle> PosixFiles::create(std::string_view) { return DosError::accessDenied; }
DosResult<std::size_t> PosixFiles::read(Handle, std::span<char>) { return DosError::accessDenied; }
DosResult<std::size_t> PosixFiles::write(Handle, std::span<const char>) {
  return DosError::accessDenied;
}
DosError PosixFiles::seekToEnd(Handle) { return DosError::accessDenied; }
DosError PosixFiles::close(Handle) { return DosError::none; }
DosResult<bool> PosixFiles::isCharacterDevice(Handle) { return false; }
DosError PosixFiles::setRawMode(Handle) { return DosError::none; }
DosError PosixFiles::extendedError() { return lastError_; }
char PosixFiles::currentDrive() { return 'C'; }
DosResult<std::string> PosixFiles::currentDirectory(char) { return std::string(); }
DosError PosixFiles::remove(std::string_view) { return DosError::fileNotFound; }
DosError PosixFiles::rename(std::string_view, std::string_view) { return DosError::fileNotFound; }
bool PosixFiles::lockCurrentDirectory() { return false; }
void PosixFiles::unlockCurrentDirectory() {}

}  // namespace tolvy::host
