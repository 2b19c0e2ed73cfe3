#include "runtime/files/dos_failures.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tolvy {
namespace {

using host::DosError;
using E = ErrorNumber;

// Every DOS error the critical-error interrupt can stand for, on a disk and on a character
// device; the two sharing rows come first in the rule and win over the rest.
TEST(CriticalErrorNumber, MapsEveryCriticalErrorOnDiskAndDevice) {
  struct Case {
    DosError error;
    ErrorNumber onDisk;
    ErrorNumber onDevice;
  };
  const Case cases[] = {
      {DosError::writeProtected, E::permissionDenied, E::permissionDenied},
      {DosError::unknownUnit, E::deviceUnavailable, E::deviceUnavailable},
      {DosError::driveNotReady, E::diskNotReady, E::deviceTimeout},
      {DosError::unknownCommand, E::deviceIoError, E::deviceIoError},
      {DosError::dataError, E::deviceIoError, E::deviceIoError},
      {static_cast<DosError>(0x18), E::deviceIoError, E::deviceIoError},  // bad request length
      {DosError::seekError, E::deviceIoError, E::deviceIoError},
      {DosError::unknownMedia, E::diskMediaError, E::deviceIoError},
      {DosError::sectorNotFound, E::deviceIoError, E::deviceIoError},
      {DosError::printerOutOfPaper, E::outOfPaper, E::outOfPaper},
      {DosError::writeFault, E::deviceFault, E::deviceFault},
      {DosError::readFault, E::deviceIoError, E::deviceIoError},
      {DosError::generalFailure, E::deviceIoError, E::deviceIoError},
      {DosError::sharingViolation, E::permissionDenied, E::permissionDenied},
      {DosError::lockViolation, E::permissionDenied, E::permissionDenied},
  };
  for (const Case& c : cases) {
    const int code = static_cast<int>(c.error);
    ASSERT_TRUE(host::isCriticalError(c.error)) << std::hex << code;
    EXPECT_EQ(criticalErrorNumber(c.error, false), c.onDisk) << std::hex << code;
    EXPECT_EQ(criticalErrorNumber(c.error, true), c.onDevice) << std::hex << code;
  }
}

// A critical error ends the statement that met it, with its own number at that statement's
// place; the errors a file call answers every day are left to the call's own rules.
TEST(RaiseIfCriticalError, EndsTheStatementOnlyForACriticalError) {
  const FailurePlace place{9, 4};
  const DosError ordinary[] = {
      DosError::none,          DosError::invalidFunction,          DosError::fileNotFound,
      DosError::pathNotFound,  DosError::tooManyOpenFiles,         DosError::accessDenied,
      DosError::invalidHandle, DosError::notEnoughMemory,          DosError::invalidDrive,
      DosError::fileExists,    DosError::cannotMakeDirectoryEntry,
  };
  for (const DosError error : ordinary) {
    EXPECT_NO_THROW(raiseIfCriticalError(error, false, place)) << static_cast<int>(error);
  }
  const struct {
    DosError error;
    ErrorNumber number;
  } critical[] = {
      {DosError::writeProtected, E::permissionDenied},
      {DosError::driveNotReady, E::diskNotReady},
      {DosError::generalFailure, E::deviceIoError},
      {DosError::lockViolation, E::permissionDenied},
  };
  for (const auto& c : critical) {
    SCOPED_TRACE(static_cast<int>(c.error));
    try {
      raiseIfCriticalError(c.error, false, place);
      ADD_FAILURE() << "no run-time error";
    } catch (const RunTimeError& error) {
      EXPECT_EQ(error.number(), c.number);
      EXPECT_EQ(error.place(), place);
    }
  }
}

}  // namespace
}  // namespace tolvy
