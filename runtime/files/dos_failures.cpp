/*
 * Chooses the run-time error for a failed open, create or transfer from the DOS error and, for
 * access denied, the extended error behind it. Open and create failures are raised here and never
 * return to the caller; a transfer failure only gives back its number, which leaves the raising to
 * the caller. Critical errors are sorted out first on each of these paths, so the tests after them
 * see only the other DOS errors.
 */
#include "runtime/files/dos_failures.h"

namespace tolvy {

using host::DosError;

namespace {

// Access denied means a sharing or lock violation only when the extended error says so.
ErrorNumber accessDeniedNumber(const host::DosResult<>& failed) {
  // Looks at the extended error alone, so a caller may pass a failure whose main error is
  // something else; without a sharing or lock violation there it becomes pathFileAccessError.
  if (failed.extended == DosError::sharingViolation || failed.extended == DosError::lockViolation) {
    return ErrorNumber::permissionDenied;
  }
  return ErrorNumber::pathFileAccessError;
}

}  // namespace

ErrorNumber criticalErrorNumber(DosError error, bool characterDevice) {
  switch (error) {
    case DosError::sharingViolation:
    case DosError::lockViolation:
    case DosError::writeProtected:
      return ErrorNumber::permissionDenied;
    case DosError::unknownUnit:
      return ErrorNumber::deviceUnavailable;
    case DosError::printerOutOfPaper:
      return ErrorNumber::outOfPaper;
    case DosError::writeFault:
      return ErrorNumber::deviceFault;
    case DosError::driveNotReady:
      return characterDevice ? ErrorNumber::deviceTimeout : ErrorNumber::diskNotReady;
    case DosError::unknownMedia:
      return characterDevice ? ErrorNumber::deviceIoError : ErrorNumber::diskMediaError;
    default:
      return ErrorNumber::deviceIoError;
  }
}

void raiseIfCriticalError(DosError error, bool characterDevice, FailurePlace at) {
  if (host::isCriticalError(error))
    raiseRunTimeError(criticalErrorNumber(error, characterDevice), at);
}

void raiseOpenFailure(const host::DosResult<>& failed, bool afterCreate, FileMode mode,
                      FailurePlace at) {
  const DosError error = failed.error;
  // Passes false because a failure here is reported as a disk's: driveNotReady comes out as
  // diskNotReady, not deviceTimeout.
  raiseIfCriticalError(error, false, at);
  if (error == DosError::accessDenied) raiseRunTimeError(accessDeniedNumber(failed), at);
  // Input has just two outcomes left: a missing path is named as such, and whatever else remains
  // counts as a missing file.
  if (mode == FileMode::input) {
    if (error == DosError::pathNotFound) raiseRunTimeError(ErrorNumber::pathNotFound, at);
    raiseRunTimeError(ErrorNumber::fileNotFound, at);
  }
  // Once the create has succeeded, pathNotFound no longer tells of a missing path: with
  // afterCreate true it falls through both tests to tooManyFiles, with afterCreate false it raises
  // pathNotFound.
  if (error == DosError::pathNotFound && !afterCreate) {
    raiseRunTimeError(ErrorNumber::pathNotFound, at);
  }
  if (error == DosError::fileNotFound) raiseRunTimeError(ErrorNumber::fileNotFound, at);
  raiseRunTimeError(ErrorNumber::tooManyFiles, at);
}

void raiseCreateFailure(const host::DosResult<>& failed, FailurePlace at) {
  const DosError error = failed.error;
  raiseIfCriticalError(error, false, at);
  // Here the extended error separates a directory that can take no further entry, raised as
  // tooManyFiles, from a plain refusal of access.
  if (error == DosError::accessDenied) {
    raiseRunTimeError(failed.extended == DosError::cannotMakeDirectoryEntry
                          ? ErrorNumber::tooManyFiles
                          : ErrorNumber::pathFileAccessError,
                      at);
  }
  if (error == DosError::fileNotFound) raiseRunTimeError(ErrorNumber::fileNotFound, at);
  raiseRunTimeError(ErrorNumber::tooManyFiles, at);
}

ErrorNumber transferFailureNumber(const host::DosResult<>& failed, bool device) {
  // Unlike open and create, a transfer passes on whether a device is at work, so driveNotReady can
  // become deviceTimeout.
  if (host::isCriticalError(failed.error)) return criticalErrorNumber(failed.error, device);
  return accessDeniedNumber(failed);
}

}  // namespace tolvy
