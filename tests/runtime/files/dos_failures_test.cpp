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

TEST(CriticalErrorNumber, LetsOnlyTheCriticalRangeThrough) {
  for (int code = 0; code <= 0xFF; ++code) {
    const auto error = static_cast<DosError>(static_cast<std::uint8_t>(code));
    EXPECT_EQ(host::isCriticalError(error), code >= 0x13 && code <= 0x21) << std::hex << code;
    if (!host::isCriticalError(error)) {
      EXPECT_NO_THROW(raiseIfCriticalError(error, false, FailurePlace{9, 1})) << std::hex << code;
    }
  }
}

}  // namespace
}  // namespace tolvy
