#include "host/win32/win32_errors.h"

#include <windows.h>

namespace tolvy::host {
namespace {

// Newer than the headers mingw-w64 has.
constexpr std::uint32_t kDiskQuotaExceeded = 1295;

}  // namespace

DosError dosErrorFromWin32(std::uint32_t error, HostCall call) {
  // A program that cannot be started is missing to DOS, whatever kept it from starting.
  if (call == HostCall::start) {
    switch (error) {
      case ERROR_NOT_ENOUGH_MEMORY:
      case ERROR_OUTOFMEMORY:
      case ERROR_NO_SYSTEM_RESOURCES:
      case ERROR_COMMITMENT_LIMIT:
        return DosError::notEnoughMemory;
      case ERROR_PATH_NOT_FOUND:
      case ERROR_BAD_PATHNAME:
      case ERROR_DIRECTORY:
        return DosError::pathNotFound;
      default:
        return DosError::fileNotFound;
    }
  }
  // Another holds the lock; a file system that cannot lock says so in one of these.
  if (call == HostCall::lock && (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION)) {
    return DosError::invalidFunction;
  }
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return call == HostCall::directoryLookup ? DosError::pathNotFound : DosError::fileNotFound;
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE:
      return DosError::pathNotFound;
    case ERROR_OUTOFMEMORY:
    case ERROR_NO_SYSTEM_RESOURCES:
    case ERROR_COMMITMENT_LIMIT:
      return DosError::notEnoughMemory;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
    case ERROR_NOT_ENOUGH_QUOTA:
    case kDiskQuotaExceeded:
      return call == HostCall::write ? DosError::none : DosError::accessDenied;
    case ERROR_ALREADY_EXISTS:
      return DosError::fileExists;
    case ERROR_IO_DEVICE:
    case ERROR_FILE_CORRUPT:
    case ERROR_DISK_CORRUPT:
      // DOS would have raised its critical-error interrupt here.
      return DosError::generalFailure;
    default:
      if (error >= 1 && error <= 89) return static_cast<DosError>(error);
      return DosError::accessDenied;
  }
}

}  // namespace tolvy::host
