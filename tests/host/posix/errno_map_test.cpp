/*
 * Checks how a host errno becomes a DosError. The error number alone does not decide it: the
 * failing call is passed too, since one errno can need different DOS errors, as ENOENT is file not
 * found on an open but path not found on a directory lookup. A second test carries the result for
 * EIO on through the critical error functions to an ErrorNumber.
 */
#include "host/posix/errno_map.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "runtime/files/dos_failures.h"

namespace tolvy::host {
namespace {

// Many rows set one errno against several calls, and the contrast is what they pin down: EEXIST is
// fileExists on a rename but accessDenied on a create, EINVAL is invalidFunction on a lock but
// accessDenied on a read, and EACCES is accessDenied on an open but fileNotFound on a start.
TEST(ErrnoMap, GivesEachHostFailureItsDosError) {
  struct Case {
    int error;
    HostCall call;
    DosError dos;
  } cases[] = {
      {ENOENT, HostCall::open, DosError::fileNotFound},
      {ENOENT, HostCall::remove, DosError::fileNotFound},
      {ENOENT, HostCall::directoryLookup, DosError::pathNotFound},
      {ENOTDIR, HostCall::open, DosError::pathNotFound},
      {ENOTDIR, HostCall::directoryLookup, DosError::pathNotFound},
      {EACCES, HostCall::open, DosError::accessDenied},
      {EACCES, HostCall::directoryLookup, DosError::accessDenied},
      {EPERM, HostCall::create, DosError::accessDenied},
      {EROFS, HostCall::create, DosError::accessDenied},
      {EISDIR, HostCall::open, DosError::accessDenied},
      {ETXTBSY, HostCall::open, DosError::accessDenied},
      {EBUSY, HostCall::remove, DosError::accessDenied},
      {EMFILE, HostCall::open, DosError::tooManyOpenFiles},
      {ENFILE, HostCall::create, DosError::tooManyOpenFiles},
      {ENOMEM, HostCall::open, DosError::notEnoughMemory},
      // a full disk or a size limit makes a write short; elsewhere it is access denied
      {ENOSPC, HostCall::write, DosError::none},
      {EDQUOT, HostCall::write, DosError::none},
      {EFBIG, HostCall::write, DosError::none},
      {ENOSPC, HostCall::create, DosError::accessDenied},
      {EDQUOT, HostCall::close, DosError::accessDenied},
      {EFBIG, HostCall::open, DosError::accessDenied},
      {EIO, HostCall::read, DosError::generalFailure},
      {EIO, HostCall::write, DosError::generalFailure},
      {EIO, HostCall::close, DosError::generalFailure},
      {EIO, HostCall::directoryLookup, DosError::generalFailure},
      {EEXIST, HostCall::rename, DosError::fileExists},
      {EEXIST, HostCall::create, DosError::accessDenied},
      // anything else
      {EINVAL, HostCall::read, DosError::accessDenied},
      {ELOOP, HostCall::open, DosError::accessDenied},
      {ENAMETOOLONG, HostCall::create, DosError::accessDenied},
      {EXDEV, HostCall::rename, DosError::accessDenied},
      {EBADF, HostCall::close, DosError::accessDenied},
      {ESPIPE, HostCall::seek, DosError::accessDenied},
      // locking the directory: another holds it, or the file system cannot lock
      {EWOULDBLOCK, HostCall::lock, DosError::lockViolation},
      {ENOLCK, HostCall::lock, DosError::invalidFunction},
      {EINVAL, HostCall::lock, DosError::invalidFunction},
      {EOPNOTSUPP, HostCall::lock, DosError::invalidFunction},
      {EACCES, HostCall::lock, DosError::accessDenied},
      {EWOULDBLOCK, HostCall::read, DosError::accessDenied},
      // starting a program
      {ENOMEM, HostCall::start, DosError::notEnoughMemory},
      {ENOENT, HostCall::start, DosError::fileNotFound},
      {ENOTDIR, HostCall::start, DosError::pathNotFound},
      {EACCES, HostCall::start, DosError::fileNotFound},
      {ENOEXEC, HostCall::start, DosError::fileNotFound},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch. The message names the
  // errno and the call because the source line is the same for each row.
  for (const Case& c : cases) {
    EXPECT_EQ(dosErrorFromErrno(c.error, c.call), c.dos)
        << "errno " << c.error << " on call " << static_cast<int>(c.call);
  }
}

TEST(ErrnoMap, MakesAnInputOutputErrorTheCriticalErrorThatReportsDeviceIoError) {
  // The mapping takes the call into account, so the calls are tried one by one: EIO must come out
  // as a critical error whichever of them failed.
  for (const HostCall call : {HostCall::open, HostCall::read, HostCall::write, HostCall::close}) {
    const DosError error = dosErrorFromErrno(EIO, call);
    EXPECT_TRUE(isCriticalError(error));
    EXPECT_EQ(criticalErrorNumber(error, false), ErrorNumber::deviceIoError);
  }
}

}  // namespace
}  // namespace tolvy::host
