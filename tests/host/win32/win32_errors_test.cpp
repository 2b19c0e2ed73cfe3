#include "host/win32/win32_errors.h"

#include <gtest/gtest.h>

namespace tolvy::host {
namespace {

TEST(DosErrorFromWin32, KeepsDosCodesAndTakesTheRestByMeaning) {
  struct Case {
    std::uint32_t error;
    Win32Call call;
    DosError expected;
  } cases[] = {
      {2, Win32Call::open, DosError::fileNotFound},
      {2, Win32Call::directoryLookup, DosError::pathNotFound},
      {3, Win32Call::open, DosError::pathNotFound},
      {4, Win32Call::create, DosError::tooManyOpenFiles},
      {5, Win32Call::open, DosError::accessDenied},
      {8, Win32Call::read, DosError::notEnoughMemory},
      {14, Win32Call::read, DosError::notEnoughMemory},  // out of memory
      {19, Win32Call::write, DosError::writeProtected},  // critical errors as DOS has them
      {21, Win32Call::read, DosError::driveNotReady},
      {31, Win32Call::write, DosError::generalFailure},
      {32, Win32Call::open, DosError::sharingViolation},
      {33, Win32Call::read, DosError::lockViolation},
      {80, Win32Call::rename, DosError::fileExists},
      {183, Win32Call::rename, DosError::fileExists},    // already exists
      {123, Win32Call::create, DosError::fileNotFound},  // a name Windows refuses
      {123, Win32Call::directoryLookup, DosError::pathNotFound},
      {161, Win32Call::open, DosError::pathNotFound},             // bad path name
      {206, Win32Call::open, DosError::pathNotFound},             // name too long
      {267, Win32Call::directoryLookup, DosError::pathNotFound},  // not a directory
      {39, Win32Call::write, DosError::none},                     // disk full: a short write
      {112, Win32Call::write, DosError::none},
      {1295, Win32Call::write, DosError::none},  // quota exceeded
      {112, Win32Call::create, DosError::accessDenied},
      {1117, Win32Call::read, DosError::generalFailure},   // device I/O error
      {1455, Win32Call::open, DosError::notEnoughMemory},  // paging file full
      {1920, Win32Call::open, DosError::accessDenied},     // anything else
      {0x80070005u, Win32Call::close, DosError::accessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(dosErrorFromWin32(c.error, c.call), c.expected);
  }
}

TEST(DosErrorFromWin32, AProgramThatCannotStartIsMissingUnlessMemoryRanOut) {
  struct Case {
    std::uint32_t error;
    DosError expected;
  } cases[] = {
      {2, DosError::fileNotFound},       {3, DosError::pathNotFound},
      {5, DosError::fileNotFound},       {193, DosError::fileNotFound},  // not a program
      {267, DosError::pathNotFound},     {8, DosError::notEnoughMemory},
      {1455, DosError::notEnoughMemory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(dosErrorFromWin32(c.error, Win32Call::start), c.expected);
  }
}

}  // namespace
}  // namespace tolvy::host
