#include "runtime/files/dos_failures.h"

namespace tolvy {

using host::DosError;

namespace {

// Access denied means a sharing or lock violation only when the extended error says so.
ErrorNumber accessDeniedNumber(host::FileStore& store) {
  const DosError extended = store.extendedError();
  if (extended == DosError::sharingViolation || extended == DosError::lockViolation) {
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

void raiseOpenFailure(host::FileStore& store, DosError error, bool afterCreate, FileMode mode,
                      FailurePlace at) {
  raiseIfCriticalError(error, false, at);
  if (error == DosError::accessDenied) raiseRunTimeError(accessDeniedNumber(store), at);
  if (mode == FileMode::input) {
    if (error == DosError::pathNotFound) raiseRunTimeError(ErrorNumber::pathNotFound, at);
    raiseRunTimeError(ErrorNumber::fileNotFound, at);
  }
  if (error == DosError::pathNotFound && !afterCreate) {
    raiseRunTimeError(ErrorNumber::pathNotFound, at);
  }
  if (error == DosError::fileNotFound) raiseRunTimeError(ErrorNumber::fileNotFound, at);
  raiseRunTimeError(ErrorNumber::tooManyFiles, at);
}

void raiseCreateFailure(host::FileStore& store, DosError error, FailurePlace at) {
  raiseIfCriticalError(error, false, at);
  if (error == DosError::accessDenied) {
    raiseRunTimeError(store.extendedError() == DosError::cannotMakeDirectoryEntry
                          ? ErrorNumber::tooManyFiles
                          : ErrorNumber::pathFileAccessError,
                      at);
  }
  if (error == DosError::fileNotFound) raiseRunTimeError(ErrorNumber::fileNotFound, at);
  raiseRunTimeError(ErrorNumber::tooManyFiles, at);
}

ErrorNumber transferFailureNumber(host::FileStore& store, DosError error, bool device) {
  if (host::isCriticalError(error)) return criticalErrorNumber(error, device);
  return accessDeniedNumber(store);
}

}  // namespace tolvy
