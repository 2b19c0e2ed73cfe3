#include "host/posix/errno_map.h"

#include <cerrno>

namespace tolvy::host {

DosError dosErrorFromErrno(int error, HostCall call) {
  // A program that cannot be started is missing to DOS, whatever kept it from starting.
  if (call == HostCall::start) {
    if (error == ENOMEM) return DosError::notEnoughMemory;
    return error == ENOTDIR ? DosError::pathNotFound : DosError::fileNotFound;
  }
  // Another holds the lock; a file system that cannot lock says so in one of these.
  if (call == HostCall::lock) {
    if (error == EWOULDBLOCK) return DosError::lockViolation;
    if (error == ENOLCK || error == EINVAL || error == EOPNOTSUPP || error == ENOSYS) {
      return DosError::invalidFunction;
    }
  }
  switch (error) {
    case ENOENT:
      return call == HostCall::directoryLookup ? DosError::pathNotFound : DosError::fileNotFound;
    case ENOTDIR:
      return DosError::pathNotFound;
    case EMFILE:
    case ENFILE:
      return DosError::tooManyOpenFiles;
    case ENOMEM:
      return DosError::notEnoughMemory;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return call == HostCall::write ? DosError::none : DosError::accessDenied;
    case EIO:
      // DOS would have raised its critical-error interrupt here.
      return DosError::generalFailure;
    case EEXIST:
      return call == HostCall::rename ? DosError::fileExists : DosError::accessDenied;
    default:
      // EACCES, EPERM, EROFS, EISDIR, ETXTBSY, EBUSY and everything without a DOS name.
      return DosError::accessDenied;
  }
}

}  // namespace tolvy::host
