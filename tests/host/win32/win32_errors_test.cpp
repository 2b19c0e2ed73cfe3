/*
 * Holds the mapping from Windows error numbers to DOS errors in two tables, one for calls on files
 * and directories and one for starting a program. The call is part of the key, because the same
 * number can need a different answer in another call.
 */
#include "host/win32/win32_errors.h"

#include <gtest/gtest.h>

namespace tolvy::host {
namespace {

TEST(DosErrorFromWin32, GivesEachWindowsErrorItsDosError) {
  struct Case {
    std::uint32_t error;
    // Decides where the number alone cannot: 2 gives fileNotFound for open but pathNotFound for
    // directoryLookup, and 112 gives none for write but accessDenied for create.
    HostCall call;
    DosError expected;
  } cases[] = {
      {2, HostCall::open, DosError::fileNotFound},
      {2, HostCall::directoryLookup, DosError::pathNotFound},
      {3, HostCall::open, DosError::pathNotFound},
      {4, HostCall::create, DosError::tooManyOpenFiles},
      {5, HostCall::open, DosError::accessDenied},
      {8, HostCall::read, DosError::notEnoughMemory},
      {14, HostCall::read, DosError::notEnoughMemory},  // out of memory
      {19, HostCall::write, DosError::writeProtected},  // critical errors as DOS has them
      {21, HostCall::read, DosError::driveNotReady},
      {31, HostCall::write, DosError::generalFailure},
      {32, HostCall::open, DosError::sharingViolation},
      {33, HostCall::read, DosError::lockViolation},
      {80, HostCall::rename, DosError::fileExists},
      {183, HostCall::rename, DosError::fileExists},    // already exists
      {123, HostCall::create, DosError::fileNotFound},  // a name Windows refuses
      {123, HostCall::directoryLookup, DosError::pathNotFound},
      {161, HostCall::open, DosError::pathNotFound},             // bad path name
      {206, HostCall::open, DosError::pathNotFound},             // name too long
      {267, HostCall::directoryLookup, DosError::pathNotFound},  // not a directory
      {39, HostCall::write, DosError::none},                     // disk full: a short write
      {112, HostCall::write, DosError::none},
      {1295, HostCall::write, DosError::none},  // quota exceeded
      {112, HostCall::create, DosError::accessDenied},
      {1117, HostCall::read, DosError::generalFailure},   // device I/O error
      {1455, HostCall::open, DosError::notEnoughMemory},  // paging file full
      {1920, HostCall::open, DosError::accessDenied},     // anything else
      {0x80070005u, HostCall::close, DosError::accessDenied},
  };
  for (const Case& c : cases) {
    // Names a failing row by its number only; 2, 112 and 123 occur twice, so tell those rows apart
    // by the expected value.
    SCOPED_TRACE(c.error);
    EXPECT_EQ(dosErrorFromWin32(c.error, c.call), c.expected);
  }
}

// Starting a program has answers of its own: 5 is accessDenied for open but fileNotFound here. A
// missing directory, 3 or 267, stays pathNotFound, and 8 and 1455 stay notEnoughMemory, so a
// memory shortage is not reported as a missing program.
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
    EXPECT_EQ(dosErrorFromWin32(c.error, HostCall::start), c.expected);
  }
}

}  // namespace
}  // namespace tolvy::host
