/*
 * Turns DOS critical errors into run-time errors: the raising function filters with
 * isCriticalError, then lets the switch choose the number.
 */
#include "runtime/files/critical_error.h"

namespace tolvy {

using host::DosError;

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
    // The same DOS error means different things by what was being used: driveNotReady gives
    // deviceTimeout for a character device and diskNotReady for a disk.
    case DosError::driveNotReady:
      return characterDevice ? ErrorNumber::deviceTimeout : ErrorNumber::diskNotReady;
    case DosError::unknownMedia:
      return characterDevice ? ErrorNumber::deviceIoError : ErrorNumber::diskMediaError;
    // Any error without a case of its own ends here, so the function always has a number to give.
    default:
      return ErrorNumber::deviceIoError;
  }
}

void raiseIfCriticalError(DosError error, bool characterDevice, FailurePlace at) {
  if (host::isCriticalError(error))
    raiseRunTimeError(criticalErrorNumber(error, characterDevice), at);
}

}  // namespace tolvy
